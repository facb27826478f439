/*
 * Helpers that turn the parser's exceptions into readable text and pick single values out of
 * parsed JSON, giving an empty result instead of throwing when a value has the wrong type.
 */
#include "tools/sec/SecJson.h"

#include <string_view>

namespace sec {

std::string MalformedJsonText(const nlohmann::json::exception& failure) {
  // The parser's message starts with its own exception name in brackets.
  std::string_view text = failure.what();
  if (const std::size_t end = text.find("] "); text.starts_with('[') && end != text.npos) {
    text.remove_prefix(end + 2);
  }
  return "malformed JSON: " + std::string(text);
}

std::optional<Cik> CikOfJson(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const Cik cik = value.get<Cik>();
    if (cik <= kLargestCik) return cik;
  } else if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // Ten digits at most keep the sum below within kLargestCik and clear of overflow. Leading
    // zeros count towards the ten: "0000320193" gives 320193.
    if (text.empty() || text.size() > 10) return std::nullopt;
    Cik cik = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      cik = cik * 10 + static_cast<Cik>(c - '0');
    }
    return cik;
  }
  return std::nullopt;
}

std::string TextMember(const nlohmann::json& object, const char* name) {
  const auto member = object.find(name);
  if (member == object.end() || !member->is_string()) return {};
  return member->get<std::string>();
}

}  // namespace sec
