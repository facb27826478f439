/*
 * Writes three JSON documents from descriptions of companies: a list of tickers, a company's
 * filings and its reported facts. The last two each build a FilingBook, which places the described
 * periods in the fiscal calendar, sorts each period's entries by filing day, files them as reports
 * and, if asked, repeats them as comparisons a year later. Facts refer to their Filing by pointer,
 * so accession numbers can be given once all filings are known. CompanyFactsAnswer then groups the
 * facts by concept and sorts them by period.
 */
#include "tools/sec/SecAnswers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <tuple>

#include "platform/HandheldText.h"
#include "platform/IsoDate.h"
#include "platform/StringFormat.h"

namespace sec {

namespace {

using Json = nlohmann::ordered_json;
using std::chrono::sys_days;

constexpr int kDaysToFile = 45;

// One report of the company: a 10-Q or 10-K, or an amendment of one.
struct Filing {
  Date filed;
  std::string form;
  int fiscalYear = 0;
  std::string fiscalPeriod;  // "Q1", "Q2", "Q3", "FY"
  Date reportDate;           // the end of the period it reports on
  std::string accession;

  using KeyType = std::tuple<Date, std::string, int, std::string>;
  // Reports with the same key are one report. The filing day comes first, so a map with this key
  // runs in the order filed.
  KeyType Key() const { return KeyType{filed, form, fiscalYear, fiscalPeriod}; }
};

// Holds a view of the concept's name and a pointer to the filing and owns neither, so both must
// outlive it.
struct FiledFact {
  std::string_view conceptName;
  std::optional<Date> start;
  Date end;
  double value = 0;  // in the concept's unit
  const Filing* filing = nullptr;
};

// What one entry of the description files: concept and value, in the concept's unit.
using Figures = std::vector<std::pair<std::string_view, double>>;

// An entry placed in the fiscal calendar.
struct Entry {
  std::optional<Date> start;
  Date end;
  Figures figures;
  Date filed;
};

// The entries of one period, in the order filed: the first report, then its restatements.
struct Period {
  int fiscalYear = 0;
  std::string fiscalPeriod;
  std::string form;  // of the first report
  std::vector<Entry> entries;
};

// Stands in for a filing day that is not described: a period ending on 30 June counts as filed on
// 14 August.
Date DefaultFiled(Date end) { return Date{sys_days{end} + std::chrono::days{kDaysToFile}}; }

// Counts whole months back from the nearest month end, that month included: three months to 28
// September start on 1 July, and twelve to 3 January 2025 start on 1 January 2024.
Date FirstDayBefore(Date end, int months) {
  const std::chrono::year_month last = NearestMonthEnd(end) - std::chrono::months{months - 1};
  return Date{last.year(), last.month(), std::chrono::day{1}};
}

// The description gives money in millions while a fact holds the concept's own unit, hence the
// scale; earnings per share need none. A value that is not described adds no figure, and a
// period's own sales concept goes before the company's.
Figures FiguresOf(const ReportedCompany& company, const ReportedPeriod& period) {
  Figures figures;
  const auto add = [&](std::string_view conceptName, const std::optional<double>& value,
                       double scale) {
    if (value) figures.emplace_back(conceptName, *value * scale);
  };
  add(kEpsDiluted, period.eps, 1);
  add(kEpsBasic, period.basicEps, 1);
  add(period.salesConcept.empty() ? company.salesConcept : period.salesConcept,
      period.salesMillions, kDollarsInMillion);
  add(kNetIncomeLoss, period.netIncomeMillions, kDollarsInMillion);
  return figures;
}

Figures FiguresOf(const ReportedBalance& balance) {
  Figures figures;
  const auto add = [&](std::string_view conceptName, const std::optional<double>& value) {
    if (value) figures.emplace_back(conceptName, *value * kDollarsInMillion);
  };
  add(kStockholdersEquity, balance.equityMillions);
  add(kLongTermDebt, balance.longTermDebtMillions);
  add(kLongTermDebtNoncurrent, balance.longTermDebtNoncurrentMillions);
  add(kLongTermDebtCurrent, balance.longTermDebtCurrentMillions);
  return figures;
}

const char* QuarterName(int quarter) {
  // The fourth name is FY because a fourth quarter is reported in the annual 10-K. The quarter
  // must be 1 to 4, which holds for those QuarterEndingOn returns.
  static const char* const kNames[] = {"Q1", "Q2", "Q3", "FY"};
  return kNames[quarter - 1];
}

// Periods by a number that grows by one a quarter (quarters and balances) or a year (years), so
// that the same period a year later is a fixed step away.
using Periods = std::map<int, Period>;

// A further entry for the same key is a restatement and joins the first. Writing the year, name
// and form again changes nothing, as the key settles all three within one map.
void AddEntry(Periods& periods, int key, int fiscalYear, const char* fiscalPeriod, const char* form,
              Entry entry) {
  Period& period = periods[key];
  period.fiscalYear = fiscalYear;
  period.fiscalPeriod = fiscalPeriod;
  period.form = form;
  period.entries.push_back(std::move(entry));
}

// The reports that follow from a company's description, with the facts in them. The constructor
// does all the work and the book is only read afterwards. Pointers obtained from Facts and Filings
// are good only while the book lives.
class FilingBook {
 public:
  explicit FilingBook(const ReportedCompany& company);

  const std::vector<FiledFact>& Facts() const { return facts_; }
  // Newest first.
  std::vector<const Filing*> Filings() const;

 private:
  const Filing* FilingOf(const Period& period, std::size_t entry);
  // With comparisons, each period again in the report of the period stepOfAYear keys later.
  void File(const Periods& periods, bool comparisons, int stepOfAYear);

  // In the order filed.
  std::map<Filing::KeyType, std::unique_ptr<Filing>> filings_;
  // These point into filings_, whose objects keep their address while the map grows.
  std::vector<FiledFact> facts_;
};

FilingBook::FilingBook(const ReportedCompany& company) {
  // A year end that is missing or malformed counts as December.
  const FiscalCalendar calendar(FiscalYearEndMonthOf(company.fiscalYearEnd).value_or(12));
  Periods quarters;
  Periods years;
  Periods balances;
  for (const ReportedPeriod& reported : company.quarters) {
    // A period whose end matches no fiscal quarter is left out, and so are years and balances that
    // do not fit the calendar below.
    const std::optional<FiscalQuarter> quarter = calendar.QuarterEndingOn(reported.end);
    if (!quarter) continue;
    AddEntry(
        quarters, quarter->Serial(), quarter->fiscalYear, QuarterName(quarter->quarter),
        quarter->quarter == 4 ? "10-K" : "10-Q",
        Entry{reported.start.value_or(FirstDayBefore(reported.end, 3)), reported.end,
              FiguresOf(company, reported), reported.filed.value_or(DefaultFiled(reported.end))});
  }
  for (const ReportedPeriod& reported : company.years) {
    const std::optional<int> year = calendar.YearEndingOn(reported.end);
    if (!year) continue;
    AddEntry(
        years, *year, *year, "FY", "10-K",
        Entry{reported.start.value_or(FirstDayBefore(reported.end, 12)), reported.end,
              FiguresOf(company, reported), reported.filed.value_or(DefaultFiled(reported.end))});
  }
  // Balances are keyed by quarter too, so one at a year's end lands in the same 10-K as that year
  // when both are filed the same day. The empty start is what marks it as a balance from here on.
  for (const ReportedBalance& reported : company.balances) {
    const std::optional<FiscalQuarter> quarter = calendar.QuarterEndingOn(reported.day);
    if (!quarter) continue;
    AddEntry(balances, quarter->Serial(), quarter->fiscalYear, QuarterName(quarter->quarter),
             quarter->quarter == 4 ? "10-K" : "10-Q",
             Entry{std::nullopt, reported.day, FiguresOf(reported),
                   reported.filed.value_or(DefaultFiled(reported.day))});
  }
  // File takes entry 0 for the first report and the others for amendments, so the entries must be
  // in filing order before it runs. Those filed the same day keep the order of the description.
  for (Periods* periods : {&quarters, &years, &balances}) {
    for (auto& [key, period] : *periods) {
      std::stable_sort(period.entries.begin(), period.entries.end(),
                       [](const Entry& a, const Entry& b) { return a.filed < b.filed; });
    }
  }
  File(quarters, company.comparatives, 4);
  File(years, company.comparatives, 1);
  File(balances, company.comparatives, 4);

  // Accession numbers run in the order filed, as the SEC gives them.
  int sequence = 0;
  for (auto& [key, filing] : filings_) {
    // Done after all three File calls, when the order of the map is final; the facts see the
    // number through their pointers. For company 1234, the third filing, if made in 2024, gets
    // 0000001234-24-000003.
    filing->accession =
        platform::StringPrintf("%010llu-%02d-%06d", static_cast<unsigned long long>(company.cik),
                               static_cast<int>(filing->filed.year()) % 100, ++sequence);
  }
}

// Finds or makes the report an entry belongs to. Entries after the first get the form with "/A",
// so a restatement stays apart from the first report even when both have the same filing day.
const Filing* FilingBook::FilingOf(const Period& period, std::size_t entry) {
  auto filing = std::make_unique<Filing>();
  filing->filed = period.entries[entry].filed;
  filing->form = entry == 0 ? period.form : period.form + "/A";
  filing->fiscalYear = period.fiscalYear;
  filing->fiscalPeriod = period.fiscalPeriod;
  filing->reportDate = period.entries[entry].end;
  const Filing::KeyType key = filing->Key();
  // When the key is already there, try_emplace keeps the old filing and the new one is dropped.
  // The report date is therefore that of the first entry put under the key.
  return filings_.try_emplace(key, std::move(filing)).first->second.get();
}

void FilingBook::File(const Periods& periods, bool comparisons, int stepOfAYear) {
  for (const auto& [key, period] : periods) {
    for (std::size_t entry = 0; entry < period.entries.size(); ++entry) {
      const Filing* filing = FilingOf(period, entry);
      for (const auto& [conceptName, value] : period.entries[entry].figures) {
        facts_.push_back(FiledFact{conceptName, period.entries[entry].start,
                                   period.entries[entry].end, value, filing});
      }
    }
  }
  if (!comparisons) return;
  // The comparison a year later carries what was known of the period when it was filed.
  for (const auto& [key, period] : periods) {
    // A period without a successor in the description gets no comparison. Otherwise it goes into
    // the successor's first report, not into its amendments.
    const auto later = periods.find(key + stepOfAYear);
    if (later == periods.end()) continue;
    const Filing* filing = FilingOf(later->second, 0);
    const Entry* known = nullptr;
    // The entries are in filing order, so the last match is the newest one known by then. A
    // quarter restated in March appears restated in the report of that November; if it is restated
    // only in the following January, the November report has the earlier figures.
    for (const Entry& entry : period.entries) {
      if (entry.filed <= filing->filed) known = &entry;
    }
    if (known == nullptr) continue;
    for (const auto& [conceptName, value] : known->figures) {
      facts_.push_back(FiledFact{conceptName, known->start, known->end, value, filing});
    }
  }
}

std::vector<const Filing*> FilingBook::Filings() const {
  std::vector<const Filing*> newestFirst;
  for (const auto& [key, filing] : filings_) newestFirst.push_back(filing.get());
  std::reverse(newestFirst.begin(), newestFirst.end());
  return newestFirst;
}

std::string Utf8Of(const std::string& handheldText) {
  return platform::Utf8FromHandheld(handheldText);
}

// Compact output. With replace, bytes that are not valid UTF-8 become the replacement character,
// where the default handler would throw.
std::string Dump(const Json& document) {
  return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The calendar period the SEC's frames name: "CY2024Q3" for a quarter, "CY2024" for a year (the
// calendar year most of it falls in), "CY2024Q3I" for a balance.
std::string FrameOf(const FiledFact& fact) {
  const std::chrono::year_month month = NearestMonthEnd(fact.end);
  const int year = static_cast<int>(month.year());
  // Months 1 to 3 give 1 and months 10 to 12 give 4. As the end was first moved to the nearest
  // month end, 3 January 2025 counts as December and falls in the fourth quarter of 2024.
  const int quarter = (static_cast<int>(static_cast<unsigned>(month.month())) + 2) / 3;
  if (!fact.start) return platform::StringPrintf("CY%dQ%dI", year, quarter);
  if (LengthOf(*fact.start, fact.end) == PeriodLength::kYear) {
    // A year ending in June 2024 is CY2023, and one ending in September 2024 is CY2024.
    return platform::StringPrintf("CY%d", quarter >= 3 ? year : year - 1);
  }
  return platform::StringPrintf("CY%dQ%d", year, quarter);
}

Json FactJson(const FiledFact& fact, std::string_view unit, bool framed) {
  Json out = Json::object();
  if (fact.start) out["start"] = platform::IsoDateText(*fact.start);
  out["end"] = platform::IsoDateText(fact.end);
  if (unit == kDollars) {
    // Scaling up from millions can leave a double slightly off the whole dollar, so it is rounded;
    // a cast alone could lose a dollar. Figures in other units keep their fraction.
    out["val"] = static_cast<std::int64_t>(std::llround(fact.value));
  } else {
    out["val"] = fact.value;
  }
  out["accn"] = fact.filing->accession;
  out["fy"] = fact.filing->fiscalYear;
  out["fp"] = fact.filing->fiscalPeriod;
  out["form"] = fact.filing->form;
  out["filed"] = platform::IsoDateText(fact.filing->filed);
  if (framed) out["frame"] = FrameOf(fact);
  return out;
}

}  // namespace

std::string TickersAnswer(std::span<const ReportedCompany> companies) {
  Json map = Json::object();
  // Runs on across companies, so that each ticker has a key of its own: a company with two tickers
  // takes two entries with the same number and title.
  int entry = 0;
  for (const ReportedCompany& company : companies) {
    for (const std::string& ticker : company.tickers) {
      map[std::to_string(entry++)] =
          Json{{"cik_str", company.cik}, {"ticker", ticker}, {"title", Utf8Of(company.name)}};
    }
  }
  return Dump(map);
}

std::string SubmissionsAnswer(const ReportedCompany& company) {
  const FilingBook book(company);
  // Four parallel arrays: one index means the same filing in all of them, so each filing has to
  // add to every array, even where a value repeats.
  Json recent = Json{{"accessionNumber", Json::array()},
                     {"filingDate", Json::array()},
                     {"reportDate", Json::array()},
                     {"form", Json::array()}};
  for (const Filing* filing : book.Filings()) {
    recent["accessionNumber"].push_back(filing->accession);
    recent["filingDate"].push_back(platform::IsoDateText(filing->filed));
    recent["reportDate"].push_back(platform::IsoDateText(filing->reportDate));
    recent["form"].push_back(filing->form);
  }
  Json document = Json::object();
  // Text here, while the facts document writes the same number as a JSON number.
  document["cik"] = std::to_string(company.cik);
  document["entityType"] = "operating";
  document["sic"] = company.sic;
  document["sicDescription"] = Utf8Of(company.industry);
  document["name"] = Utf8Of(company.name);
  document["tickers"] = company.tickers;
  document["fiscalYearEnd"] = company.fiscalYearEnd;
  document["filings"] = Json{{"recent", recent}, {"files", Json::array()}};
  return Dump(document);
}

std::string CompanyFactsAnswer(const ReportedCompany& company) {
  const FilingBook book(company);
  Json usGaap = Json::object();
  // Only the concepts in this list are written, so a fact under another name stays out. A concept
  // without facts gets no entry, not an empty one.
  for (const ConceptUnit& read : kConceptsRead) {
    std::vector<const FiledFact*> facts;
    for (const FiledFact& fact : book.Facts()) {
      if (fact.conceptName == read.name) facts.push_back(&fact);
    }
    if (facts.empty()) continue;
    // As the SEC lists them: by period, then by the day filed.
    std::stable_sort(facts.begin(), facts.end(), [](const FiledFact* a, const FiledFact* b) {
      // An empty start sorts before a date. Facts equal in all three keep the order in which the
      // book filed them.
      return std::tie(a->end, a->start, a->filing->filed) <
             std::tie(b->end, b->start, b->filing->filed);
    });
    Json list = Json::array();
    // Sorting has put the reports of one period side by side, so a look at the one before is
    // enough. A quarter reported in 2023 and repeated as a comparison in 2024 has a frame only the
    // first time.
    for (std::size_t i = 0; i < facts.size(); ++i) {
      // The frame marks one figure of each period: the first report of it.
      const bool framed =
          i == 0 || facts[i - 1]->end != facts[i]->end || facts[i - 1]->start != facts[i]->start;
      list.push_back(FactJson(*facts[i], read.unit, framed));
    }
    usGaap[std::string(read.name)] =
        Json{{"label", std::string(read.name)},
             {"units", Json{{std::string(read.unit), std::move(list)}}}};
  }
  Json document = Json::object();
  document["cik"] = company.cik;
  document["entityName"] = Utf8Of(company.name);
  document["facts"] = Json{{"us-gaap", std::move(usGaap)}};
  return Dump(document);
}

}  // namespace sec
