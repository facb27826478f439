// What the readers of the three documents share of the JSON parser: how a parse failure is told,
// and a CIK, which the documents write as a number or as a text of digits.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tools/sec/SecPaths.h"

namespace sec {

// "malformed JSON: parse error at line 1, column 18: syntax error while parsing object - ..."
std::string MalformedJsonText(const nlohmann::json::exception& failure);

// A whole number from 0 to kLargestCik, or a text of at most ten digits.
std::optional<Cik> CikOfJson(const nlohmann::json& value);

// The member as a text, or empty when the object lacks it or it is not a text.
std::string TextMember(const nlohmann::json& object, const char* name);

}  // namespace sec
