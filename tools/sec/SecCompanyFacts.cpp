/*
 * Streams the document through the JSON parser's events and gathers the usable figures by concept.
 * ReadCompanyFacts hands the events to a FactsReader, which keeps a stack with one place for each
 * container still open. A key decides what the next value means, and that value uses up the
 * decision, so nothing carries over to a later one. When a fact's object closes, its parts are
 * checked and appended to the CompanyFacts the reader refers to. An event that returns false ends
 * the parse, and ReadCompanyFacts then returns nothing.
 */
#include "tools/sec/SecCompanyFacts.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/IsoDate.h"
#include "tools/sec/SecJson.h"

namespace sec {

namespace {

using nlohmann::json;

// Where in the document a value stands, as far as the reader cares.
enum class Place {
  kSkipped,     // anything the fundamentals do not use, and all within it
  kRoot,        // {"cik", "entityName", "facts"}
  kTaxonomies,  // "facts": {"dei", "us-gaap", ...}
  kTaxonomy,    // "us-gaap": {CONCEPT, ...}
  kConcept,     // CONCEPT: {"label", "description", "units"}
  kUnits,       // "units": {UNIT, ...}
  kFactList,    // UNIT: [fact, ...]
  kFact,        // {"start", "end", "val", "filed", ...}
};

// The member whose value comes next, when it is one the reader keeps.
enum class Member { kNone, kCik, kEntityName, kStart, kEnd, kValue, kFiled };

// Follows the parser's events through the document and keeps the figures of kConceptsRead, so
// that nothing else of the document is ever held in memory.
class FactsReader final : public nlohmann::json_sax<json> {
 public:
  explicit FactsReader(CompanyFacts& facts) : facts_(facts) {}

  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t value) override {
    return Number(static_cast<double>(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    // A negative number arrives at number_integer and a fraction at number_float, so neither
    // becomes the CIK. One above kLargestCik leaves the field as it was and the parse goes on.
    if (member_ == Member::kCik && value <= kLargestCik) facts_.cik = value;
    return Number(static_cast<double>(value));
  }
  bool number_float(number_float_t value, const string_t&) override { return Number(value); }
  bool string(string_t& text) override;
  bool binary(binary_t&) override { return Scalar(); }
  bool start_object(std::size_t) override { return Open(/*isObject=*/true); }
  bool end_object() override;
  bool start_array(std::size_t) override { return Open(/*isObject=*/false); }
  bool end_array() override {
    places_.pop_back();
    return true;
  }
  bool key(string_t& name) override;
  bool parse_error(std::size_t, const std::string&, const json::exception& failure) override {
    error_ = MalformedJsonText(failure);
    return false;
  }

  bool SawFacts() const { return sawFacts_; }
  const std::string& Error() const { return error_; }

 private:
  struct RawFact {
    std::string start;
    std::string end;
    std::optional<double> value;
    std::string filed;
  };

  bool Open(bool isObject);
  // A value that is neither kept nor a container.
  bool Scalar();
  bool Number(double value);
  void KeepFact();

  CompanyFacts& facts_;
  std::vector<Place> places_;
  Place next_ = Place::kSkipped;  // the place of a container that is the next value
  Member member_ = Member::kNone;
  // Set by a key of the taxonomy and not null in any place below it, since only a matched concept
  // leads to kConcept; key() and KeepFact rely on this and dereference it unchecked.
  const ConceptUnit* concept_ = nullptr;
  RawFact fact_;
  bool sawFacts_ = false;
  std::string error_;
};

// Pushes a place for every container, skipped ones too, so that each closing event pops its own.
// For "units":{"USD":[{...}]} the key "USD" sets next_ to kFactList, the bracket pushes it, and
// the brace, having no key of its own, becomes kFact because of its parent. Inside kSkipped
// everything stays kSkipped, whatever its keys are called.
bool FactsReader::Open(bool isObject) {
  Place place = Place::kSkipped;
  if (places_.empty()) {
    if (!isObject) {
      error_ = "not a JSON object";
      return false;
    }
    place = Place::kRoot;
  } else if (places_.back() == Place::kFactList) {
    place = isObject ? Place::kFact : Place::kSkipped;
  } else if (places_.back() != Place::kSkipped) {
    // A container of the other kind than the document's stands where it stands, is passed over.
    const bool listWanted = next_ == Place::kFactList;
    if (isObject != listWanted) place = next_;
  }
  if (place == Place::kTaxonomies) sawFacts_ = true;
  // Without a fresh fact, one lacking "val" or "start" would take over that of the fact before it.
  if (place == Place::kFact) fact_ = RawFact{};
  places_.push_back(place);
  next_ = Place::kSkipped;
  member_ = Member::kNone;
  return true;
}

bool FactsReader::key(string_t& name) {
  next_ = Place::kSkipped;
  member_ = Member::kNone;
  switch (places_.back()) {
    case Place::kRoot:
      if (name == "facts") {
        next_ = Place::kTaxonomies;
      } else if (name == "cik") {
        member_ = Member::kCik;
      } else if (name == "entityName") {
        member_ = Member::kEntityName;
      }
      break;
    case Place::kTaxonomies:
      if (name == "us-gaap") next_ = Place::kTaxonomy;
      break;
    case Place::kTaxonomy:
      concept_ = nullptr;
      for (const ConceptUnit& read : kConceptsRead) {
        if (name == read.name) concept_ = &read;
      }
      if (concept_ != nullptr) next_ = Place::kConcept;
      break;
    case Place::kConcept:
      if (name == "units") next_ = Place::kUnits;
      break;
    case Place::kUnits:
      if (name == concept_->unit) next_ = Place::kFactList;
      break;
    case Place::kFact:
      if (name == "start") {
        member_ = Member::kStart;
      } else if (name == "end") {
        member_ = Member::kEnd;
      } else if (name == "val") {
        member_ = Member::kValue;
      } else if (name == "filed") {
        member_ = Member::kFiled;
      }
      break;
    default:
      break;
  }
  return true;
}

bool FactsReader::Scalar() {
  member_ = Member::kNone;
  next_ = Place::kSkipped;
  if (places_.empty()) {
    error_ = "not a JSON object";
    return false;
  }
  return true;
}

bool FactsReader::Number(double value) {
  // The member is tested first: kValue is set only inside a fact, so places_.back() is not reached
  // with an empty stack, as for a document that is a bare number.
  if (member_ == Member::kValue && places_.back() == Place::kFact && std::isfinite(value)) {
    fact_.value = value;
  }
  return Scalar();
}

bool FactsReader::string(string_t& text) {
  if (!places_.empty()) {
    switch (member_) {
      case Member::kCik:
        if (const std::optional<Cik> cik = CikOfJson(json(text))) facts_.cik = *cik;
        break;
      case Member::kEntityName:
        facts_.entityName = std::move(text);
        break;
      case Member::kStart:
        fact_.start = std::move(text);
        break;
      case Member::kEnd:
        fact_.end = std::move(text);
        break;
      case Member::kFiled:
        fact_.filed = std::move(text);
        break;
      default:
        break;
    }
  }
  return Scalar();
}

bool FactsReader::end_object() {
  // The fact is kept before the pop, while the top of the stack still tells what is closing.
  if (places_.back() == Place::kFact) KeepFact();
  places_.pop_back();
  member_ = Member::kNone;
  return true;
}

void FactsReader::KeepFact() {
  const std::optional<Date> end = platform::ParseIsoDate(fact_.end);
  const std::optional<Date> filed = platform::ParseIsoDate(fact_.filed);
  std::optional<Date> start;
  bool usable = end && filed && fact_.value;
  // A missing or empty start makes the fact a balance. A start that is given but unreadable, or
  // later than the end, leaves the fact out, so that a period's figure is not taken for a balance.
  // A start equal to the end is accepted, as a period of one day.
  if (usable && !fact_.start.empty()) {
    start = platform::ParseIsoDate(fact_.start);
    usable = start && *start <= *end;
  }
  if (!usable) {
    ++facts_.factsLeftOut;
    return;
  }
  facts_.concepts[std::string(concept_->name)].push_back(Fact{start, *end, *fact_.value, *filed});
}

}  // namespace

const std::vector<Fact>& CompanyFacts::FactsOf(std::string_view conceptName) const {
  // One shared empty list lets the method return a reference for an unknown concept too, without
  // adding an entry to the map.
  static const std::vector<Fact> kNone;
  const auto found = concepts.find(conceptName);
  return found == concepts.end() ? kNone : found->second;
}

std::optional<CompanyFacts> ReadCompanyFacts(std::string_view text, std::string& error) {
  CompanyFacts facts;
  FactsReader reader(facts);
  // False both for broken syntax and for a document whose top level is not an object; figures
  // gathered up to that point are dropped with the local facts.
  if (!json::sax_parse(text, &reader)) {
    error = "the company facts are " + (reader.Error().empty() ? "malformed JSON" : reader.Error());
    return std::nullopt;
  }
  if (!reader.SawFacts()) {
    error = "the company facts are not a companyfacts document: no \"facts\" object";
    return std::nullopt;
  }
  return facts;
}

}  // namespace sec
