/*
 * Answers a symbol with its company's figures in two steps, first symbol to CIK, then CIK to
 * company. Each step looks in memory, then among the kept answers, then asks the SEC, and stores
 * what it found for the steps before it. Concurrent requests for the same thing share one flight,
 * and mutex_ guards only the memory copies, so it is never held during a fetch. Failures are not
 * stored, so the next request after one tries again.
 */
#include "tools/bridge/SecStore.h"

#include <algorithm>

#include "platform/StringFormat.h"
#include "tools/bridge/SourceTime.h"
#include "tools/sec/SecCompanyFacts.h"
#include "tools/sec/SecSubmissions.h"

namespace bridge {

namespace {

constexpr std::int64_t kSecDocumentsKept = kSecondsPerDay;
// A document fetched further in the future than this was kept by a clock since set back.
constexpr std::int64_t kSecClockSlack = 300;
constexpr const char* kSecWord = "sec";
constexpr const char* kTickersName = "sec_tickers.json";
constexpr const char* kTickersFlight = "tickers";

// Pads the number to ten digits: 1234 gives CIK0000001234. It serves in the kept names and
// messages, and as the key of the company's flight.
std::string CikName(sec::Cik cik) {
  return platform::StringPrintf("CIK%010llu", static_cast<unsigned long long>(cik));
}
std::string SubmissionsName(sec::Cik cik) { return "sec_submissions_" + CikName(cik) + ".json"; }
std::string FactsName(sec::Cik cik) { return "sec_facts_" + CikName(cik) + ".json"; }

// The second test allows for a small step back of the clock: an answer fetched at 1000 still
// counts at 700, but not at 699.
bool Fresh(const KeptAnswer& kept, std::int64_t now) {
  return now < kept.until && kept.fetched <= now + kSecClockSlack;
}

std::string AttemptsOf(const UpstreamAnswer& answer) {
  return answer.attempts.empty() ? "-" : answer.attempts;
}

// Why a fetch brought no document.
template <class Step>
void Failed(const UpstreamAnswer& answer, const std::string& what, Step* step) {
  // The order of the tests matters. A status means the SEC did answer; without one, an empty
  // attempts list means the budget ran out before the first attempt. Otherwise the last attempt's
  // word decides: "503,timeout" is a timeout, while "refused" and "unresolved" both become
  // unreachable.
  if (answer.status != 0) {
    step->failure = "status";
    step->problem = "the SEC answered status " + std::to_string(answer.status) + " for " + what;
  } else if (answer.attempts.empty()) {
    step->failure = "timeout";
    step->problem = "no time was left to ask the SEC for " + what;
  } else {
    step->failure = answer.attempts.ends_with("timeout") ? "timeout" : "unreachable";
    step->problem = what + ": " + answer.problem;
  }
}

// The request URLs are made by plainly joining base and path, so a slash at the end of a
// configured base would be doubled.
std::string WithoutSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

// The kept answers and the upstream client are borrowed, not owned, and must outlive the store.
SecStore::SecStore(const KeptAnswers& kept, SecSources sources, UpstreamClient* upstream,
                   std::chrono::milliseconds budget)
    : kept_(kept),
      sources_{WithoutSlash(std::move(sources.dataUrl)), WithoutSlash(std::move(sources.filesUrl))},
      upstream_(upstream),
      budget_(budget) {}

SecFetch SecStore::Get(const std::string& symbol) {
  SecFetch fetch;
  if (upstream_ == nullptr) {
    fetch.failure = "no-contact";
    fetch.problem =
        "no contact to name to the SEC (--contact \"NAME EMAIL\" or MARKETBRIDGE_CONTACT)";
    return fetch;
  }
  if (!sec::SecTickerOf(symbol)) {
    // An index or a listing abroad: no company of the SEC's, and nothing to ask.
    fetch.answered = true;
    fetch.fromCache = true;
    return fetch;
  }
  // One deadline for the whole request: time spent on the ticker map is no longer there for the
  // company's documents.
  const platform::Deadline budget(budget_);
  bool waited = false;
  const TickersStep tickers = Tickers(budget, &waited);
  // A caller that waited gets a copy of the step with fetched set, though another request did the
  // fetching, so waited has to be checked too. It must be done here, before Company overwrites
  // waited.
  bool fetched = tickers.fetched && !waited;
  fetch.upstream = tickers.upstream;
  fetch.fromCache = !fetched;
  if (!tickers.answered) {
    fetch.failure = tickers.failure;
    fetch.problem = tickers.problem;
    return fetch;
  }
  const std::optional<sec::Cik> cik = tickers.value->CikOf(symbol);
  // A symbol missing from the map is a full answer with null figures, not a failure.
  if (!cik) {
    fetch.answered = true;
    return fetch;
  }
  const CompanyStep company = Company(*cik, budget, &waited);
  fetched = fetched || (company.fetched && !waited);
  // A map kept in memory and a company just fetched with both documents found read "200+200+200";
  // a company the SEC does not know reads "200+404".
  fetch.upstream += "+" + company.upstream;
  fetch.fromCache = !fetched;
  if (!company.answered) {
    fetch.failure = company.failure;
    fetch.problem = company.problem;
    return fetch;
  }
  fetch.answered = true;
  fetch.figures = company.value;
  return fetch;
}

SecStore::TickersStep SecStore::Tickers(const platform::Deadline& budget, bool* waited) {
  {
    // The lock ends with this block. The fetch takes mutex_ again itself, and std::mutex must not
    // be locked twice by one thread.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (tickers_.value && NowSeconds() < tickers_.until) {
      *waited = false;
      return TickersStep{true, tickers_.value, tickers_.upstream, {}, {}, false};
    }
  }
  // The fetch runs on the budget of the caller that started it. Those waiting have no deadline of
  // their own meanwhile, and share a failure as they would a success.
  return tickerFlights_.Run(
      kTickersFlight, [&] { return FetchTickers(budget); }, waited);
}

SecStore::TickersStep SecStore::FetchTickers(const platform::Deadline& budget) {
  const std::int64_t now = NowSeconds();
  {
    // A flight that ended just before this one began may have brought it.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (tickers_.value && now < tickers_.until) {
      return TickersStep{true, tickers_.value, tickers_.upstream, {}, {}, false};
    }
  }
  TickersStep step;
  std::string error;
  // Stores step as it stands at the call, so value and upstream have to be set first and mutex_
  // must not be held.
  const auto remember = [&](std::int64_t until) {
    const std::lock_guard<std::mutex> lock(mutex_);
    tickers_ = Remembered<sec::TickerMap>{step.value, step.upstream, until};
  };
  if (const std::optional<KeptAnswer> kept = kept_.Read(kTickersName, kSecWord);
      kept && Fresh(*kept, now) && kept->status == 200) {
    // A kept map that can no longer be read is passed over, and the code goes on to fetch a new
    // one.
    if (std::optional<sec::TickerMap> map = sec::TickerMap::Read(kept->body, error)) {
      step.answered = true;
      step.value = std::make_shared<const sec::TickerMap>(std::move(*map));
      step.upstream = "200";
      // Takes over the kept answer's own end, so that loading it into memory does not lengthen its
      // day.
      remember(kept->until);
      return step;
    }
  }
  UpstreamAnswer answer =
      upstream_->Get(sources_.filesUrl + std::string(sec::kTickersPath), budget);
  step.fetched = true;
  step.upstream = AttemptsOf(answer);
  if (answer.status != 200) {
    // The one map of every company: its absence says nothing of a symbol.
    Failed(answer, "the ticker map", &step);
    return step;
  }
  std::optional<sec::TickerMap> map = sec::TickerMap::Read(answer.body, error);
  if (!map) {
    step.failure = "malformed";
    step.problem = "the SEC's answer for " + error;
    return step;
  }
  step.answered = true;
  step.value = std::make_shared<const sec::TickerMap>(std::move(*map));
  // Counted from the time before the fetch, so the day includes the time the fetch took.
  const std::int64_t until = now + kSecDocumentsKept;
  kept_.Write(kTickersName, kSecWord, KeptAnswer{200, now, until, 0, std::move(answer.body)});
  remember(until);
  return step;
}

SecStore::CompanyStep SecStore::Company(sec::Cik cik, const platform::Deadline& budget,
                                        bool* waited) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto known = companies_.find(cik);
    if (known != companies_.end() && NowSeconds() < known->second.until) {
      *waited = false;
      // The value may be null here: that a company has no figures is remembered too, and counts as
      // answered.
      return CompanyStep{true, known->second.value, known->second.upstream, {}, {}, false};
    }
  }
  return companyFlights_.Run(
      CikName(cik), [&] { return FetchCompany(cik, budget); }, waited);
}

// False means the documents must be fetched. By then step and until may already be partly filled,
// for instance when the submissions are readable but the facts are not, so the caller has to reset
// step.
bool SecStore::ReadKeptCompany(sec::Cik cik, std::int64_t now, CompanyStep* step,
                               std::int64_t* until) const {
  const std::optional<KeptAnswer> submitted = kept_.Read(SubmissionsName(cik), kSecWord);
  if (!submitted || !Fresh(*submitted, now)) return false;
  *until = submitted->until;
  // No facts are looked for in this case, as FetchCompany does not ask for them after a 404
  // either.
  if (submitted->status == 404) {
    step->answered = true;
    step->upstream = "404";
    return true;
  }
  const std::optional<KeptAnswer> reported = kept_.Read(FactsName(cik), kSecWord);
  if (submitted->status != 200 || !reported || !Fresh(*reported, now) ||
      (reported->status != 200 && reported->status != 404))
    return false;
  *until = std::min(submitted->until, reported->until);
  // The result lives only as long as the older document: with ends at 5000 and 4000, until is
  // 4000.
  std::string error;
  const std::optional<sec::Submissions> submissions = sec::ReadSubmissions(submitted->body, error);
  if (!submissions) return false;
  step->upstream = "200+" + std::to_string(reported->status);
  if (reported->status == 200) {
    const std::optional<sec::CompanyFacts> facts = sec::ReadCompanyFacts(reported->body, error);
    if (!facts) return false;
    if (std::optional<sec::CompanyFigures> figures = sec::CompanyFiguresOf(*submissions, *facts)) {
      step->value = std::make_shared<const sec::CompanyFigures>(std::move(*figures));
    }
  }
  step->answered = true;
  return true;
}

SecStore::CompanyStep SecStore::FetchCompany(sec::Cik cik, const platform::Deadline& budget) {
  const std::int64_t now = NowSeconds();
  CompanyStep step;
  const auto remember = [&](std::int64_t until) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Drops the companies whose day is over, which keeps the map from growing with every stock
    // ever asked for.
    std::erase_if(companies_, [&](const auto& known) { return known.second.until <= now; });
    companies_[cik] = Remembered<sec::CompanyFigures>{step.value, step.upstream, until};
  };
  {
    // Company looked before joining the flight, and another flight may have ended in between, so
    // memory is checked once more.
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto known = companies_.find(cik);
    if (known != companies_.end() && now < known->second.until) {
      return CompanyStep{true, known->second.value, known->second.upstream, {}, {}, false};
    }
  }
  std::int64_t keptUntil = 0;
  if (ReadKeptCompany(cik, now, &step, &keptUntil)) {
    remember(keptUntil);
    return step;
  }
  // Clears what ReadKeptCompany may have left from a failed reading, such as an upstream text.
  step = CompanyStep{};

  const std::int64_t until = now + kSecDocumentsKept;
  UpstreamAnswer submitted = upstream_->Get(sources_.dataUrl + sec::SubmissionsPath(cik), budget);
  step.fetched = true;
  step.upstream = AttemptsOf(submitted);
  if (submitted.status == 404) {
    step.answered = true;
    kept_.Write(SubmissionsName(cik), kSecWord,
                KeptAnswer{404, now, until, 0, std::move(submitted.body)});
    remember(until);
    return step;
  }
  if (submitted.status != 200) {
    Failed(submitted, "the submissions of " + CikName(cik), &step);
    return step;
  }
  std::string error;
  const std::optional<sec::Submissions> submissions = sec::ReadSubmissions(submitted.body, error);
  if (!submissions) {
    step.failure = "malformed";
    step.problem = "the SEC's submissions of " + CikName(cik) + ": " + error;
    return step;
  }
  UpstreamAnswer reported = upstream_->Get(sources_.dataUrl + sec::CompanyFactsPath(cik), budget);
  step.upstream += "+" + AttemptsOf(reported);
  // A 404 is accepted here: the company exists but has no facts, which leaves value null and still
  // counts as answered.
  if (reported.status != 200 && reported.status != 404) {
    Failed(reported, "the company facts of " + CikName(cik), &step);
    return step;
  }
  if (reported.status == 200) {
    const std::optional<sec::CompanyFacts> facts = sec::ReadCompanyFacts(reported.body, error);
    if (!facts) {
      step.failure = "malformed";
      step.problem = "the SEC's company facts of " + CikName(cik) + ": " + error;
      return step;
    }
    if (std::optional<sec::CompanyFigures> figures = sec::CompanyFiguresOf(*submissions, *facts)) {
      step.value = std::make_shared<const sec::CompanyFigures>(std::move(*figures));
    }
  }
  step.answered = true;
  // Both documents are written only now that both were accepted, so a failure on the facts stores
  // neither. The bodies are moved away here, after their last use by the readers.
  kept_.Write(SubmissionsName(cik), kSecWord,
              KeptAnswer{200, now, until, 0, std::move(submitted.body)});
  kept_.Write(FactsName(cik), kSecWord,
              KeptAnswer{reported.status, now, until, 0, std::move(reported.body)});
  remember(until);
  return step;
}

}  // namespace bridge
