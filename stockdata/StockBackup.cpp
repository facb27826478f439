#include "stockdata/StockBackup.h"

#include <cstdint>
#include <string>

#include "platform/Path.h"
#include "platform/PercentEncoding.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

constexpr int kStockFields = 9;
constexpr std::string_view kStockDelimiters = "\n\r\t ";
constexpr std::string_view kBowDelimiters = "\",\n\t";
constexpr int kBowHeadingLines = 2;
constexpr int kCategories = 16;
constexpr char kEscape = '%';

// Every byte but those a line could be split at and the one that starts an encoding.
bool StaysInTheLine(unsigned char byte) { return byte > ' ' && byte != 0x7F && byte != kEscape; }

std::string EncodedSymbol(std::string_view symbol) {
  return platform::PercentEncoded(symbol, StaysInTheLine);
}

// A "%" without two hex digits after it stands for itself, as older files wrote it; so does
// "%00", which no writer makes and which would end the symbol.
std::string DecodedSymbol(std::string_view field) {
  std::string symbol;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == kEscape && i + 2 < field.size() && platform::HexDigitValue(field[i + 1]) >= 0 &&
        platform::HexDigitValue(field[i + 2]) >= 0 &&
        platform::HexDigitValue(field[i + 1]) + platform::HexDigitValue(field[i + 2]) > 0) {
      symbol += static_cast<char>(platform::HexDigitValue(field[i + 1]) * 16 +
                                  platform::HexDigitValue(field[i + 2]));
      i += 2;
    } else {
      symbol += field[i];
    }
  }
  return symbol;
}

// True when the bytes could be a line of text: no control bytes but the line's own ends and tabs.
bool IsTextLine(std::string_view line) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < ' ' && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F) return false;
  }
  return true;
}

// A field where a number belongs starts as one: a sign at most, then a digit. What follows the
// digits is read past, as it always was.
bool StartsAsNumber(std::string_view field) {
  if (!field.empty() && (field.front() == '-' || field.front() == '+')) field.remove_prefix(1);
  return !field.empty() && field.front() >= '0' && field.front() <= '9';
}

// A line that could be the writer's, or a blank one: text, a symbol that fits an entry (the
// writer never writes a longer one), numbers where numbers belong. Fields after the ninth are
// not looked at.
bool IsStockLine(const std::string& text) {
  if (!IsTextLine(text)) return false;
  FieldSplitter fields(text);
  const auto symbol = fields.Next(kStockDelimiters);
  if (!symbol) return true;
  if (DecodedSymbol(*symbol).size() >= sizeof(Symbol{}.text)) return false;
  for (int field = 2; field <= kStockFields; ++field) {
    const auto value = fields.Next(kStockDelimiters);
    if (!value) break;
    if (!StartsAsNumber(*value)) return false;
  }
  return true;
}

// One stocks.txt line; missing fields count as 0.
struct StockLine {
  std::string_view symbol;
  std::int32_t number[kStockFields + 1] = {};  // fields 2 to 9, by field number
};

bool ParseStockLine(const std::string& text, StockLine& line) {
  FieldSplitter fields(text);
  const auto symbol = fields.Next(kStockDelimiters);
  if (!symbol) return false;
  line.symbol = *symbol;
  for (int field = 2; field <= kStockFields; ++field) {
    const auto value = fields.Next(kStockDelimiters);
    if (!value) break;
    line.number[field] = ParseInteger(*value);
  }
  return true;
}

// The handheld-owned values shared by the daily and the weekly entry of a line.
void ApplyHandheldValues(const StockLine& line, std::uint16_t valueBits, std::uint32_t settingB,
                         StockEntry& entry) {
  const std::int32_t category = line.number[2];
  entry.category = category >= 0 && category < kCategories ? category : 0;
  entry.dateAdded = static_cast<PackedDate>(line.number[3]);
  entry.kindFlags = static_cast<std::uint16_t>((entry.kindFlags & ~kHandheldValueBits) | valueBits);
  entry.settingB = settingB;
  entry.settingC = static_cast<std::uint32_t>(line.number[6]);
  entry.settingD = static_cast<std::uint32_t>(line.number[7]);
  entry.settingA = static_cast<std::uint32_t>(line.number[9]);
}

void AppendBackupLine(const StockLine& line, StockList& dailyList, StockList* weeklyList) {
  const Symbol symbol(DecodedSymbol(line.symbol));
  // Only the handheld's bits 8-13 are ever written; other bits of a hand-edited file would turn
  // the entry into something else (a weekly entry, a price scale) and are dropped.
  const auto flags = static_cast<std::uint16_t>(line.number[5] & kHandheldBits);
  std::uint16_t valueBits = flags & kHandheldValueBits;
  std::uint32_t settingB = static_cast<std::uint32_t>(line.number[8]);
  if (valueBits == 0 && settingB == 0) {
    valueBits = kHandheldValueDefault;
    settingB = kSettingBDefault;
  }

  StockEntry daily(symbol.view(), flags, static_cast<std::uint32_t>(line.number[4]), 0);
  ApplyHandheldValues(line, valueBits, settingB, daily);
  StockEntry weekly(symbol.view(), kWeeklyKind, 0, 0);
  ApplyHandheldValues(line, valueBits, settingB, weekly);
  AppendStock(dailyList, weeklyList, daily, weekly);
}

void MergeBowLine(const std::string& text, StockList& dailyList, StockList* weeklyList,
                  bool& endOfTable) {
  FieldSplitter fields(text);
  const auto first = fields.Next(kBowDelimiters);
  if (!first) {
    endOfTable = true;
    return;
  }
  const Symbol symbol(*first);
  int index = dailyList.FindBySymbol(symbol.view());
  if (index < 0) {
    AppendStock(dailyList, weeklyList, StockEntry(symbol.view(), kDailyKind, 0, 1),
                StockEntry(symbol.view(), kWeeklyKind, 0, 1));
    index = dailyList.FindBySymbol(symbol.view());
    if (index < 0) return;
  }

  Fundamentals& fundamentals = dailyList[index].fundamentals;
  int number = 1;
  for (auto field = fields.Next(kBowDelimiters); field; field = fields.Next(kBowDelimiters)) {
    switch (++number) {
      case 5:
        fundamentals.bowByteC = static_cast<std::uint8_t>(ParseInteger(*field));
        break;
      case 10:
        fundamentals.bowValueA =
            static_cast<std::int16_t>(RoundHalfAway(ParseDecimal(*field) * 100));
        break;
      case 11:
        fundamentals.bowValueB =
            static_cast<std::int16_t>(RoundHalfAway(ParseDecimal(*field) * 100));
        break;
      case 15:
        fundamentals.industry.Assign(*field);
        break;
      case 16:
        fundamentals.bowByteA = static_cast<std::uint8_t>(ParseInteger(*field));
        break;
      case 18:
        fundamentals.bowByteB = static_cast<std::uint8_t>(ParseInteger(*field));
        return;
      default:
        break;
    }
  }
}

void MergeBowFile(const char* bowPath, const platform::FileOwners& owners, StockList& dailyList,
                  StockList* weeklyList) {
  platform::TextReader bow;
  // Only a regular file is read: a device such as /dev/zero never ends. The path comes from the
  // user's prefs.txt, so the file must be that user's own.
  if (!bow.Open(bowPath, platform::Links::kRefuse, owners)) return;
  // Lines are read whole: a long line read in pieces would have its tail taken for a stock.
  std::string line;
  for (int heading = 0; heading < kBowHeadingLines; ++heading) {
    if (!bow.ReadWholeLine(line)) return;
  }
  bool endOfTable = false;
  while (!endOfTable && bow.ReadWholeLine(line))
    MergeBowLine(line, dailyList, weeklyList, endOfTable);
}

}  // namespace

BackupRead ReadStockBackup(std::string_view directory, const char* bowPath, StockList& dailyList,
                           StockList* weeklyList) {
  platform::TextReader backup;
  // Read on the user's behalf, perhaps by another account's Kestrun: only the folder owner's
  // file, never what a link in its place points to.
  const platform::FileOwners owners = UserFileOwners(directory);
  if (!backup.Open(platform::JoinPath(directory, "stocks.txt").str(), platform::Links::kRefuse,
                   owners)) {
    return backup.IsMissing() ? BackupRead::kMissing : BackupRead::kUnreadable;
  }
  std::string text;
  bool readAny = false;
  bool ended = true;
  bool damaged = false;
  const std::int32_t dailyBefore = dailyList.Size();
  const std::int32_t weeklyBefore = weeklyList != nullptr ? weeklyList->Size() : 0;
  while (backup.ReadWholeLine(text)) {
    readAny = true;
    // Every line the writer writes is ended; a file whose last stock line is not was cut short.
    ended = text.ends_with('\n') || FieldSplitter(text).Next(kStockDelimiters) == std::nullopt;
    if (!IsStockLine(text)) {
      damaged = true;
      break;
    }
    StockLine line;
    if (ParseStockLine(text, line)) AppendBackupLine(line, dailyList, weeklyList);
  }
  const auto dropRead = [&] {
    dailyList.RemoveAt(dailyBefore, dailyList.Size() - dailyBefore);
    if (weeklyList != nullptr)
      weeklyList->RemoveAt(weeklyBefore, weeklyList->Size() - weeklyBefore);
  };
  // A list cut short by a failed read is not the user's list.
  if (backup.Error() != 0) {
    dropRead();
    return BackupRead::kUnreadable;
  }
  backup.Close();
  if (!readAny) return BackupRead::kEmpty;
  if (damaged || !ended || dailyList.Size() == dailyBefore) {
    dropRead();
    return BackupRead::kDamaged;
  }
  if (bowPath != nullptr) MergeBowFile(bowPath, owners, dailyList, weeklyList);
  return BackupRead::kRead;
}

bool WriteStockLine(platform::TextWriter& out, const StockEntry& dailyEntry) {
  return out.Print("%s %d %d %d %d %d %d %d %d\n", EncodedSymbol(dailyEntry.symbol.view()).c_str(),
                   dailyEntry.category, static_cast<unsigned>(dailyEntry.dateAdded),
                   static_cast<std::int32_t>(dailyEntry.recordId),
                   dailyEntry.kindFlags & kHandheldBits,
                   static_cast<std::int32_t>(dailyEntry.settingC),
                   static_cast<std::int32_t>(dailyEntry.settingD),
                   static_cast<std::int32_t>(dailyEntry.settingB),
                   static_cast<std::int32_t>(dailyEntry.settingA));
}

}  // namespace stockdata
