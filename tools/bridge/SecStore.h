// The SEC's filings data that the fundamentals pages are made from: the ticker map (on the files
// host) and each company's submissions and company facts (on the data host), fetched and kept
// among the bridge's kept answers (KeptAnswers.h):
//
//   sec_tickers.json                     the ticker map, used for a day
//   sec_submissions_CIK##########.json   a company's submissions   } fetched together, used
//   sec_facts_CIK##########.json         and its company facts     } for a day
//
// What the figures rule (tools/sec/CompanyFigures.h) makes of a company's documents is kept in
// memory too, so that the four pages of a stock cost one reading of them. While one request
// fetches the map or a company, the others for it wait for that fetch and take its answer.
//
// A symbol without a CIK (an index, a listing abroad, a symbol the map does not list), a company
// the SEC has no document of (404) and one whose filings hold no figures have no fundamentals;
// such answers are kept like the others. A status other than 200 and 404 (after the retries, and
// for the ticker map any but 200), no answer, or an answer the readers refuse is a failure and is
// not kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "tools/bridge/KeptAnswers.h"
#include "tools/bridge/SingleFlight.h"
#include "tools/bridge/UpstreamClient.h"
#include "tools/sec/CompanyFigures.h"
#include "tools/sec/SecPaths.h"
#include "tools/sec/SecTickers.h"

namespace bridge {

struct SecSources {
  std::string dataUrl;   // "https://data.sec.gov"
  std::string filesUrl;  // "https://www.sec.gov"
};

struct SecFetch {
  bool answered = false;  // else: failure and problem say why
  // The company's figures; null when it has none (no CIK, not found, no figures filed).
  std::shared_ptr<const sec::CompanyFigures> figures;
  bool fromCache = false;  // no fetch of its own served this request
  // Of the ticker map and the company's two documents, "+" between them: each fetch's attempts
  // ("429,200"), or the kept answer's status; "-" when nothing was asked.
  std::string upstream = "-";
  // "no-contact" (the bridge has none to name to the SEC), "timeout", "unreachable", "status"
  // (an answer of another status after the retries) or "malformed" (not the document asked for).
  std::string failure;
  std::string problem;
};

class SecStore {
 public:
  // upstream: null when the bridge has no contact to name: every request then fails. budget: how
  // long the fetches of one request may take together.
  SecStore(const KeptAnswers& kept, SecSources sources, UpstreamClient* upstream,
           std::chrono::milliseconds budget);
  SecStore(const SecStore&) = delete;
  SecStore& operator=(const SecStore&) = delete;

  SecFetch Get(const std::string& symbol);

 private:
  // A step's answer: the map or a company, or why there is none.
  template <class Value>
  struct Step {
    bool answered = false;
    std::shared_ptr<const Value> value;
    std::string upstream;
    std::string failure;
    std::string problem;
    bool fetched = false;
  };
  using TickersStep = Step<sec::TickerMap>;
  using CompanyStep = Step<sec::CompanyFigures>;

  template <class Value>
  struct Remembered {
    std::shared_ptr<const Value> value;
    std::string upstream;
    std::int64_t until = 0;
  };

  TickersStep Tickers(const platform::Deadline& budget, bool* waited);
  TickersStep FetchTickers(const platform::Deadline& budget);
  CompanyStep Company(sec::Cik cik, const platform::Deadline& budget, bool* waited);
  CompanyStep FetchCompany(sec::Cik cik, const platform::Deadline& budget);
  // The company from its kept documents, if both are there and fresh, and until when.
  bool ReadKeptCompany(sec::Cik cik, std::int64_t now, CompanyStep* step,
                       std::int64_t* until) const;

  const KeptAnswers& kept_;
  SecSources sources_;
  UpstreamClient* upstream_;
  std::chrono::milliseconds budget_;
  SingleFlight<TickersStep> tickerFlights_;
  SingleFlight<CompanyStep> companyFlights_;
  std::mutex mutex_;
  Remembered<sec::TickerMap> tickers_;                             // under mutex_
  std::map<sec::Cik, Remembered<sec::CompanyFigures>> companies_;  // under mutex_
};

}  // namespace bridge
