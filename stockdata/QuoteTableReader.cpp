#include "stockdata/QuoteTableReader.h"

#include <optional>
#include <string_view>

#include "stockdata/QuoteDate.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

constexpr PackedDate kAllButYear = 0x01FF;  // bits 8-0: month and day stay as they are
constexpr std::string_view kTableHeaderStart = "Date,";
constexpr std::size_t kDateReadLimit = 63;
constexpr std::size_t kCloseReadLimit = 127;

// The first `limit` characters of the line at `line`, up to its line end (or the NUL NextLine
// left there) and never past the response.
std::string_view LineStart(const char* line, const char* end, std::size_t limit) {
  std::size_t size = 0;
  while (size < limit && line + size < end && line[size] != '\0' && line[size] != '\r' &&
         line[size] != '\n') {
    ++size;
  }
  return std::string_view(line, size);
}

}  // namespace

void QuoteTableReader::Get(const char* url) {
  cursor = nullptr;
  seeked_ = false;
  tableFound_ = false;
  firstDataLine_ = nullptr;
  newestDate = static_cast<PackedDate>(newestDate & kAllButYear);
  HttpClient::Get(url);
}

void QuoteTableReader::SeekData() {
  if (seeked_) return;
  seeked_ = true;
  cursor = nullptr;
  bool found = false;
  while (const char* line = PageReader::NextLine()) {
    if (std::string_view(line).starts_with(kTableHeaderStart)) {
      found = true;
      break;
    }
  }
  if (found && cursor != nullptr && cursor < data + length) firstDataLine_ = cursor;
  tableFound_ = found;
}

char* QuoteTableReader::NextLine() {
  SeekData();
  return PageReader::NextLine();
}

bool QuoteTableReader::HasTable() {
  SeekData();
  return tableFound_;
}

PackedDate QuoteTableReader::NewestDate() {
  SeekData();
  if (YearField(newestDate) == 0 && firstDataLine_ != nullptr) {
    const std::string_view line = LineStart(firstDataLine_, data + length, kDateReadLimit);
    const PackedDate parsed = ParseQuoteDate(line.substr(0, line.find(',')));
    if (YearField(parsed) != 0) newestDate = parsed;
  }
  return newestDate;
}

void QuoteTableReader::NewestClose(CloseText& close) {
  close.Clear();
  if (YearField(NewestDate()) == 0) return;
  FieldSplitter fields(LineStart(firstDataLine_, data + length, kCloseReadLimit));
  std::optional<std::string_view> field;
  for (int k = 0; k < kCloseField; ++k) {
    field = fields.Next(",");
    if (!field) return;
  }
  close.Assign(*field);
}

bool QuoteTableReader::IsOlderThan(QuoteTableReader& other) {
  SeekData();
  // This reader's own date is taken as cached; the field order makes the numbers compare by
  // year, then month, then day.
  return newestDate < other.NewestDate();
}

bool QuoteTableReader::EndsBefore(const std::tm& date) {
  const PackedDate newest = NewestDate();
  const int year = kPackedYearBase + static_cast<int>(YearField(newest));
  const int month = static_cast<int>(MonthOf(newest));
  const int day = static_cast<int>(DayOf(newest));
  const int otherYear = date.tm_year + 1900;
  const int otherMonth = date.tm_mon + 1;
  if (year != otherYear) return year < otherYear;
  if (month != otherMonth) return month < otherMonth;
  return day < date.tm_mday;
}

}  // namespace stockdata
