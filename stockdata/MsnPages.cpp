#include "stockdata/MsnPages.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/FixedText.h"
#include "stockdata/GroupedNumbers.h"
#include "stockdata/HtmlTags.h"
#include "stockdata/SymbolQueryText.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

constexpr double kAmountScale = 100.0;
constexpr double kRatioScale = 10000.0;
constexpr int kMonthsInQuarter = 3;
constexpr int kTenYearRows = 5;
constexpr int kThousand = 1000;
// "99" in "FY (12/99)" is 1999: two-digit years above this are of the last century.
constexpr int kLastCenturyAbove = 31;
constexpr int kCentury = 100;
constexpr int kBaseYear = 2000;

// The length of each month, February always 28; months 0 and 13 to 15 (all four bits can be
// set) have none.
unsigned DaysInMonth(unsigned month) {
  static constexpr unsigned kDays[16] = {0,  31, 28, 31, 30, 31, 30, 31,
                                         31, 30, 31, 30, 31, 0,  0,  0};
  return kDays[month & 0xFu];
}

// A date being built: the packed fields, the year as a field that may run below 0 or past 127
// while it is worked on.
struct DateParts {
  long long yearField = 0;
  unsigned month = 0;

  static DateParts Of(PackedDate date) { return {YearField(date), MonthOf(date)}; }
  PackedDate Packed() const {
    return MakePackedDate(static_cast<unsigned>(yearField & 0x7F), month, DaysInMonth(month));
  }
  // The end of the quarter before.
  DateParts QuarterBefore() const {
    if (month >= kMonthsInQuarter + 1) return {yearField, month - kMonthsInQuarter};
    return {yearField - 1, month + 12 - kMonthsInQuarter};
  }
};

// The year field of a two-digit year after a "/": 2000 + y, or 1900 + y above 31.
long long YearFieldAfterSlash(const char* slash) {
  long long year = ParseInteger(slash + 1);
  if (year > kLastCenturyAbove) year -= kCentury;
  return kBaseYear + year - kPackedYearBase;
}

// Takes lines until one contains the heading; null at the end of the page (where the cursor then
// stays, so every later search of the page finds nothing too).
char* FindLine(PageReader& page, const char* heading) {
  while (char* line = page.NextLine()) {
    if (std::strstr(line, heading) != nullptr) return line;
  }
  return nullptr;
}

// From `from` on, the run of characters of `skip` is passed over and the text up to the next of
// them is the piece; empty when there is none.
std::string_view PieceAfter(const char* from, const char* skip) {
  from += std::strspn(from, skip);
  return std::string_view(from, std::strcspn(from, skip));
}

// The figure on the line after the heading: from the line's first ">" (the next one when a tag
// follows at once, when secondTag), past the run of `skip` characters.
void FigureAfter(PageReader& page, const char* heading, bool secondTag, const char* skip,
                 double scale, std::int32_t& field) {
  if (FindLine(page, heading) == nullptr) return;
  const char* line = page.NextLine();
  if (line == nullptr) return;
  const char* at = std::strchr(line, '>');
  if (at == nullptr) return;
  if (secondTag && at[1] == '<') {
    at = std::strchr(at + 1, '>');
    if (at == nullptr) return;
  }
  const std::string_view piece = PieceAfter(at, skip);
  if (piece.empty()) return;
  field = RoundHalfAway(ParseDecimal(piece) * scale);
}

// A text of the block, as the page shows it: at most 47 characters.
void StoreText(platform::FixedText<48>& field, std::string_view text) {
  field.Assign(DecodeCharacterReferences(text));
}

// The first "-" of a cell's text, its tags included; null when the cell, which ends at its
// closing td tag, has none. The next cell's sign is not this one's.
const char* MinusInCell(const char* cell) {
  for (const char* at = cell; *at != '\0'; ++at) {
    if (*at == '-') return at;
    if (strncasecmp(at, "</td", 4) == 0) return nullptr;
  }
  return nullptr;
}

// One quarter cell: a number in a <span> is negative and follows its "-", "NA" is no value.
std::int32_t QuarterValue(const char* cell) {
  bool negative = false;
  if (strncasecmp(cell, "<span", 5) == 0) {
    negative = true;
    cell = MinusInCell(cell);
    if (cell == nullptr) return kNoValue;
    ++cell;
  }
  if (strncasecmp(cell, "NA", 2) == 0) return kNoValue;
  if (*cell == '$') ++cell;
  const std::int32_t value = RoundHalfAway(ParseGroupedReal(cell) * kAmountScale);
  // Negated as a 32-bit value would be: the lowest number stays what it is.
  return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
}

// The fiscal-year columns of a heading line: for each "FY (MM/YY)" the four quarter ends of that
// year, newest first.
void ReadFiscalYearDates(const char* heading, PackedDate* dates) {
  const char* at = heading;
  for (int k = 0; k < 3; ++k) {
    const char* column = std::strstr(at, "FY (");
    if (column == nullptr) return;
    DateParts date = DateParts::Of(dates[4 * k]);
    date.month = static_cast<unsigned>(ParseInteger(column + 4)) & 0xFu;
    const char* slash = std::strchr(column, '/');
    if (slash != nullptr) date.yearField = YearFieldAfterSlash(slash);
    for (int q = 0; q < 4; ++q) {
      dates[4 * k + q] = date.Packed();
      date = date.QuarterBefore();
    }
    if (slash == nullptr) return;
    at = slash + 1;
  }
}

// Moves a quarter table into the block: quarters not available among the newest fiscal year's
// four are dropped and the older ones move up.
void Compact(const std::int32_t (&values)[kQuarterCells], const PackedDate* dates,
             std::int32_t (&out)[kQuarters], PackedDate* outDates) {
  int skipped = 0;
  for (int i = 0; i < kQuarterCells; ++i) {
    const int p = i - skipped;
    if (p < kQuarters) out[p] = values[i];
    if (p < kQuarterDates && outDates != nullptr) outDates[p] = dates[i];
    if (values[i] == kNoValue && i < 4) ++skipped;
  }
}

// The text of a cell up to its next tag.
std::string_view CellText(const char* cell) {
  return std::string_view(cell, std::strcspn(cell, "<"));
}

}  // namespace

void FetchMsnPage(PageReader& page, const MarketHosts& hosts, const char* path,
                  const char* msnSymbol) {
  // The symbol goes in encoded where it could change the request. The URL is not cut to fit:
  // a cut one could name another stock, so the client refuses one that is too long.
  std::string target = path;
  target.replace(target.find("%s"), 2, SymbolQueryText(msnSymbol));
  const std::string url = "http://" + hosts.fundamentalsHost.str() + target;
  page.Get(url.c_str());
}

void ReadHighlightsPage(PageReader& page, const MarketHosts& hosts, const char* msnSymbol,
                        Fundamentals& f) {
  FetchMsnPage(page, hosts, kHighlightsPath, msnSymbol);

  if (const char* line = FindLine(page, ": Highlights")) {
    if (const char* at = std::strchr(line, '>')) {
      const std::string_view name = PieceAfter(at, ">:");
      if (!name.empty()) StoreText(f.companyName, name);
    }
  }
  FigureAfter(page, "Net Profit Margin", true, "<>%", kAmountScale, f.annualMargin[0]);
  FigureAfter(page, "Return on Equity", true, "<>%", kAmountScale, f.returnOnEquity);
  FigureAfter(page, "Debt/Equity Ratio", false, "<>", kRatioScale, f.debtToEquity);

  std::int32_t values[kQuarterCells] = {};
  PackedDate dates[kQuarterCells] = {};
  const char* revenue = FindLine(page, "Revenue - Quarterly Results");
  if (revenue == nullptr) return;
  ReadQuarterTable(page, values, revenue, dates);
  Compact(values, dates, f.quarterSales, f.quarterDates);

  std::fill(std::begin(values), std::end(values), 0);
  if (FindLine(page, "Earnings Per Share - Quarterly Results") == nullptr) return;
  ReadQuarterTable(page, values, nullptr, nullptr);
  Compact(values, dates, f.quarterEps, nullptr);
}

void ReadQuarterTable(PageReader& page, std::int32_t (&values)[kQuarterCells],
                      const char* headingLine, PackedDate* dates) {
  if (headingLine != nullptr && dates != nullptr) ReadFiscalYearDates(headingLine, dates);
  for (int r = 0; r < 4; ++r) {
    const char* cells[3];
    for (int j = 0; j < 3; ++j) {
      cells[j] = SeekCell(page, nullptr, {{"tr", r}, {"td", j + 1}});
      if (cells[j] == nullptr) return;
    }
    for (int j = 0; j < 3; ++j) values[4 * j + 3 - r] = QuarterValue(cells[j]);
  }
}

void ReadTenYearPage(PageReader& page, const MarketHosts& hosts, const char* msnSymbol,
                     Fundamentals& f) {
  FetchMsnPage(page, hosts, kTenYearPath, msnSymbol);
  if (FindLine(page, "Income Statement - 10 Year Summary") == nullptr) return;
  for (int i = 1; i <= kTenYearRows; ++i) {
    const int k = i - 1;
    if (const char* cell = SeekCell(page, nullptr, {{"tr", i}, {"td", 0}})) {
      DateParts date = DateParts::Of(f.annualDates[k]);
      date.month = static_cast<unsigned>(ParseInteger(cell)) & 0xFu;
      if (date.month == 0) {
        f.annualDates[k] = MakePackedDate(YearField(f.annualDates[k]), 0, DayOf(f.annualDates[k]));
        return;
      }
      const std::string_view text = CellText(cell);
      if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        date.yearField = YearFieldAfterSlash(cell + slash);
      }
      f.annualDates[k] = date.Packed();
    }
    // Figures may carry thousands separators ("91,424.0"): they are read whole.
    double sales = 0;
    if (const char* cell = SeekCell(page, nullptr, {{"tr", i}, {"td", 1}})) {
      sales = ParseGroupedReal(cell);
      f.annualSales[k] = RoundHalfAway(sales * kAmountScale);
    }
    double income = 0;
    if (const char* cell = SeekCell(page, nullptr, {{"tr", i}, {"td", 4}})) {
      income = ParseGroupedReal(cell);
    }
    if (sales != 0) f.annualMargin[k] = RoundHalfAway(income / sales * kRatioScale);
    if (const char* cell = SeekCell(page, nullptr, {{"tr", i}, {"td", 5}})) {
      f.annualEps[k] = RoundHalfAway(ParseGroupedReal(cell) * kAmountScale);
    }
  }
}

void ReadOwnershipPage(PageReader& page, const MarketHosts& hosts, const char* msnSymbol,
                       Fundamentals& f) {
  FetchMsnPage(page, hosts, kOwnershipPath, msnSymbol);
  f.totalPositions = 0;
  f.netPositionChange = 0;
  if (const char* line = FindLine(page, "Total Positions")) {
    if (const char* cell = SeekCell(page, line, {{"tr", 0}, {"td", 3}})) {
      f.totalPositions = static_cast<std::uint16_t>(ParseGroupedInt(cell));
    }
  }
  if (const char* line = FindLine(page, "Net Position Change")) {
    if (const char* cell = SeekCell(page, line, {{"tr", 0}, {"td", 5}})) {
      // In thousands of shares: read whole first, so billions are not cut to 32 bits.
      const std::int64_t thousands = ParseGroupedInt64(cell) / kThousand;
      f.netPositionChange =
          static_cast<std::int32_t>(std::clamp<std::int64_t>(thousands, INT32_MIN, INT32_MAX));
    }
  }
}

void ReadProfilePage(PageReader& page, const MarketHosts& hosts, const char* msnSymbol,
                     Fundamentals& f) {
  if (f.industry.view().substr(0, 1) != "-") return;
  FetchMsnPage(page, hosts, kProfilePath, msnSymbol);
  if (const char* line = FindLine(page, "<B>Industry</B>")) {
    StoreText(f.industry, std::strrchr(line, '>') + 1);
  }
}

}  // namespace stockdata
