#include "stockdata/FundamentalsFile.h"

#include <cstdint>

#include "platform/StringFormat.h"
#include "platform/SymbolFileName.h"
#include "platform/TextFile.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

constexpr std::string_view kFieldDelimiters = ";\n";

// "month/day/year" with a four-digit year; a zero date reads 0/0/1904.
std::string DateText(PackedDate date) {
  return platform::StringPrintf("%u/%u/%u", MonthOf(date), DayOf(date),
                                YearField(date) + kPackedYearBase);
}

// "M/D/Y" sets the date; a field without two "/" leaves it as it was.
void ReadDate(std::string_view field, PackedDate& date) {
  const std::size_t first = field.find('/');
  if (first == std::string_view::npos) return;
  const std::size_t second = field.find('/', first + 1);
  if (second == std::string_view::npos) return;
  const auto month = static_cast<std::uint32_t>(ParseInteger(field));
  const auto day = static_cast<std::uint32_t>(ParseInteger(field.substr(first + 1)));
  const auto year = static_cast<std::uint32_t>(ParseInteger(field.substr(second + 1)));
  // (Y + 16) modulo 128 is Y - 1904 for the years 1904 to 2031.
  date = MakePackedDate((year + 16) % 128, month, day);
}

class FieldReader {
 public:
  explicit FieldReader(std::string_view line) : fields_(line) {}

  // Each reader answers false once the line has run out of fields.
  template <class Integer>
  bool Number(Integer& target) {
    const auto field = fields_.Next(kFieldDelimiters);
    if (!field) return false;
    target = static_cast<Integer>(ParseInteger(*field));
    return true;
  }

  bool Date(PackedDate& target) {
    const auto field = fields_.Next(kFieldDelimiters);
    if (!field) return false;
    ReadDate(*field, target);
    return true;
  }

  template <std::size_t N>
  bool Text(platform::FixedText<N>& target) {
    const auto field = fields_.Next(kFieldDelimiters);
    if (!field) return false;
    target.Assign(*field);
    return true;
  }

 private:
  FieldSplitter fields_;
};

void ParseFundamentalsLine(std::string_view line, Fundamentals& f) {
  FieldReader in(line);
  if (!(in.Number(f.bowValueA) && in.Number(f.bowValueB) && in.Number(f.bowByteC) &&
        in.Number(f.reservedA) && in.Number(f.reservedB) && in.Number(f.debtToEquity) &&
        in.Number(f.returnOnEquity) && in.Number(f.totalPositions) &&
        in.Number(f.netPositionChange) && in.Number(f.bowByteA) && in.Number(f.bowByteB))) {
    return;
  }
  for (int k = 0; k < kQuarterDates; ++k) {
    if (!(in.Date(f.quarterDates[k]) && in.Number(f.quarterEps[k]) &&
          in.Number(f.quarterEps[k + 4]) && in.Number(f.quarterSales[k]) &&
          in.Number(f.quarterSales[k + 4]))) {
      return;
    }
  }
  for (int k = 0; k < kYears; ++k) {
    if (!(in.Date(f.annualDates[k]) && in.Number(f.annualEps[k]) && in.Number(f.annualSales[k]) &&
          in.Number(f.annualMargin[k]))) {
      return;
    }
  }
  if (in.Text(f.industry)) in.Text(f.companyName);
}

}  // namespace

namespace {

// A text field as the file can hold it: a ";" would end the field early and shift every later
// one, a line end would end the line; each becomes the nearest harmless character.
std::string FieldText(std::string_view text) {
  std::string field(text);
  for (char& c : field) {
    if (c == ';') c = ',';
    if (c == '\r' || c == '\n') c = ' ';
  }
  return field;
}

}  // namespace

platform::PathText FundamentalsFileName(std::string_view cacheFolder, StockEntry& entry) {
  entry.barCount = static_cast<std::uint16_t>(entry.bars.Size() - entry.FirstUploadIndex());
  const std::string cacheFolderText(cacheFolder);
  return ResolveCacheFile(
      platform::FormatPath("%s_%sf.txt", cacheFolderText.c_str(),
                           platform::SymbolFileName(entry.symbol.view()).c_str())
          .str());
}

bool WriteFundamentalsFile(const std::string& fileName, const Fundamentals& f) {
  std::string line;
  line += platform::StringPrintf("%d;%d;%d;%d;%d;", f.bowValueA, f.bowValueB, f.bowByteC,
                                 f.reservedA, f.reservedB);
  line += platform::StringPrintf("%d;%d;%d;%d;%d;%d;", f.debtToEquity, f.returnOnEquity,
                                 f.totalPositions, f.netPositionChange, f.bowByteA, f.bowByteB);
  for (int k = 0; k < kQuarterDates; ++k) {
    line += platform::StringPrintf("%s;%d;%d;%d;%d;", DateText(f.quarterDates[k]).c_str(),
                                   f.quarterEps[k], f.quarterEps[k + 4], f.quarterSales[k],
                                   f.quarterSales[k + 4]);
  }
  for (int k = 0; k < kYears; ++k) {
    line += platform::StringPrintf("%s;%d;%d;%d;", DateText(f.annualDates[k]).c_str(),
                                   f.annualEps[k], f.annualSales[k], f.annualMargin[k]);
  }
  line += FieldText(f.industry.view()) + ";" + FieldText(f.companyName.view());

  platform::TextWriter file;
  return file.Create(fileName) && file.Write(line) && file.Commit(kCacheFolderSync);
}

bool LoadFundamentalsFile(const std::string& fileName, Fundamentals& fundamentals) {
  platform::TextReader file;
  // The cache folder is shared by every local user: a symbolic link there is not followed.
  if (!file.Open(fileName, platform::Links::kRefuse, CacheFileOwners(fileName))) return false;
  // The line is read whole: its writer can write more than 511 characters.
  std::string line;
  if (!file.ReadWholeLine(line)) return false;
  fundamentals.loaded = 1;
  ParseFundamentalsLine(line, fundamentals);
  return true;
}

}  // namespace stockdata
