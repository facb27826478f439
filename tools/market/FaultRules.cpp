/*
 * Loads the rules for deliberate faults and picks the one that applies to a request. LoadFile
 * sends each line through AddLine, which checks it against the table of fault names and appends
 * it, so file order becomes priority order. Take then searches under the mutex and counts down
 * limited rules. Loading takes no lock, so it must be finished before other threads call Take.
 */
#include "tools/market/FaultRules.h"

#include "tools/market/ConfigFile.h"
#include "tools/marketservice/RequestKind.h"

namespace market {

namespace {

// low and high bound a written argument; byDefault stands in for one left out, which needsArgument
// forbids.
struct FaultName {
  const char* name;
  FaultKind kind;
  bool takesArgument;
  bool needsArgument;
  long low;
  long high;
  long byDefault;
};

// Parsing and Describe both read this table, so a new FaultKind needs a row here: without one it
// can't be written in a rule and is described as "?".
constexpr FaultName kFaultNames[] = {
    {"reset", FaultKind::kReset, false, false, 0, 0, 0},
    {"close", FaultKind::kClose, false, false, 0, 0, 0},
    {"stall", FaultKind::kStall, true, true, 1, 3600000, 0},
    {"truncate", FaultKind::kTruncate, true, true, 0, 100000000, 0},
    {"404", FaultKind::kNotFound, false, false, 0, 0, 0},
    {"500", FaultKind::kServerError, false, false, 0, 0, 0},
    {"429", FaultKind::kTooManyRequests, false, false, 0, 0, 0},
    {"short", FaultKind::kShortTable, true, true, 1, 100000, 0},
    {"garbage", FaultKind::kGarbage, true, false, 1, 10000000, 512},
};

}  // namespace

std::string Fault::Describe() const {
  for (const FaultName& name : kFaultNames) {
    if (name.kind != kind) continue;
    // A default shows as well: a rule with plain "garbage" is described as "garbage:512".
    return name.takesArgument ? std::string(name.name) + ":" + std::to_string(argument)
                              : std::string(name.name);
  }
  return "?";
}

bool FaultRules::LoadFile(const std::string& path, std::string* error) {
  return ReadConfigFile(
      path,
      [this](const std::vector<std::string>& words, std::string* message) {
        return AddLine(words, message);
      },
      error);
}

bool FaultRules::AddLine(const std::vector<std::string>& words, std::string* error) {
  std::vector<std::string> fields = words;
  long remaining = -1;
  // times= is taken off first, so that the word counts below see only the rule itself. "*
  // table-daily short 3 times=2" leaves four fields and remaining 2; without times=, remaining
  // stays -1, for no limit. The line must have at least one word, which ReadConfigFile ensures.
  if (fields.back().rfind("times=", 0) == 0) {
    if (!ParseNumber(std::string_view(fields.back()).substr(6), 1, 1000000000, &remaining)) {
      *error = "bad " + fields.back() + " (times=K with K 1 or more)";
      return false;
    }
    fields.pop_back();
  }
  if (fields.size() < 3) {
    *error = "expected: SYMBOL KIND FAULT [ARGUMENT] [times=K]";
    return false;
  }
  Rule rule{fields[0], fields[1], Fault{FaultKind::kReset, 0}, remaining};
  if (rule.kind != "*" && !IsRequestKind(rule.kind)) {
    *error =
        "unknown request kind " + rule.kind +
        " (table-daily, table-weekly, splits, highlights, ten-year, ownership, profile, chart, "
        "sec-tickers, sec-submissions, sec-facts, *)";
    return false;
  }
  const FaultName* found = nullptr;
  for (const FaultName& name : kFaultNames) {
    if (fields[2] == name.name) found = &name;
  }
  if (found == nullptr) {
    *error = "unknown fault " + fields[2] +
             " (reset, close, stall MS, truncate N, 404, 500, 429, short N, garbage [N])";
    return false;
  }
  rule.fault.kind = found->kind;
  // Set before the argument is looked at, so three fields keep the default and a fourth overwrites
  // it.
  rule.fault.argument = found->byDefault;
  if (fields.size() > 4 || (fields.size() == 4 && !found->takesArgument)) {
    *error = "too many words for " + fields[2];
    return false;
  }
  if (fields.size() == 4) {
    if (!ParseNumber(fields[3], found->low, found->high, &rule.fault.argument)) {
      *error = "bad argument of " + fields[2] + ": " + fields[3] + " (" +
               std::to_string(found->low) + " to " + std::to_string(found->high) + ")";
      return false;
    }
  } else if (found->needsArgument) {
    *error = fields[2] + " needs a number";
    return false;
  }
  // With kind "*" short is allowed, and Take passes over the rule for requests that aren't tables.
  if (rule.fault.kind == FaultKind::kShortTable && rule.kind != "*" && !IsTableKind(rule.kind)) {
    *error = "short applies to table-daily and table-weekly only";
    return false;
  }
  rules_.push_back(std::move(rule));
  return true;
}

std::optional<Fault> FaultRules::Take(std::string_view kind, std::string_view symbol) {
  // Unknown kinds get no fault, not even from a "*" rule.
  if (!IsRequestKind(kind)) return std::nullopt;
  // Held over both search and countdown, so two requests at once can't both take a rule's last
  // use.
  const std::lock_guard<std::mutex> lock(mutex_);
  for (Rule& rule : rules_) {
    // A used-up rule is passed over and lets later ones match: with "times=1" on the first of two
    // matching rules, the second request gets the second rule.
    if (rule.remaining == 0) continue;
    if (rule.symbol != "*" && rule.symbol != symbol) continue;
    if (rule.kind != "*" && rule.kind != kind) continue;
    if (rule.fault.kind == FaultKind::kShortTable && !IsTableKind(kind)) continue;
    // Counted only after every test has passed, so a request that the rule doesn't fit uses up
    // nothing. -1 is never changed.
    if (rule.remaining > 0) --rule.remaining;
    return rule.fault;
  }
  return std::nullopt;
}

// Keeps everything up to and including the first line that starts with "Date,", then skips count
// lines. With a count of 2, rows A, B and C leave only C. A table without such a line comes back
// whole, and a count beyond the rows leaves the header alone.
std::string WithoutNewestLines(std::string_view table, long count) {
  std::size_t header = 0;
  while (header < table.size()) {
    const std::size_t end = table.find('\n', header);
    const std::size_t next = end == std::string_view::npos ? table.size() : end + 1;
    if (table.substr(header, 5) == "Date,") {
      header = next;
      break;
    }
    header = next;
  }
  std::size_t cut = header;
  for (long i = 0; i < count && cut < table.size(); ++i) {
    const std::size_t end = table.find('\n', cut);
    cut = end == std::string_view::npos ? table.size() : end + 1;
  }
  return std::string(table.substr(0, header)) + std::string(table.substr(cut));
}

}  // namespace market
