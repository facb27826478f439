#include "stockdata/HtmlTags.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/FixedText.h"
#include "platform/HandheldText.h"
#include "stockdata/GrowArray.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

using TagName = platform::FixedText<kTagNameSize>;

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool SameName(const char* a, const char* b) {
  return EqualsIgnoringCase(std::string_view(a), std::string_view(b));
}

// The open elements of one search.
class TagStack {
 public:
  // False when memory ran out; the search then gives up.
  bool Push(const char* name) {
    if (!names_.SetSize(names_.Size() + 1)) return false;
    names_[names_.Size() - 1].Assign(name);
    return true;
  }

  // A closing tag closes everything up to the element of its own name, or everything.
  void Close(const char* name) {
    // With tr, td, b open, closing "td" drops b and td and leaves tr, so an unclosed b does no
    // lasting harm. A name that is not open empties the stack.
    while (!names_.IsEmpty()) {
      // Compared before the shrink, which destroys the top name.
      const bool same = SameName(names_[names_.Size() - 1].c_str(), name);
      names_.SetSize(names_.Size() - 1);
      if (same) return;
    }
  }

  bool IsEmpty() const { return names_.IsEmpty(); }

 private:
  GrowArray<TagName> names_;
};

// Where a walk without a start begins on a page whose line cursor was never set.
const char* AfterHtmlTag(const PageReader& page) {
  if (page.data == nullptr) return nullptr;
  // Only the all-upper and all-lower spellings are found; NextTag then moves found past the tag's
  // attributes.
  const char* found = std::strstr(page.data, "<HTML");
  if (found == nullptr) found = std::strstr(page.data, "<html");
  if (found == nullptr) return nullptr;
  char name[kTagNameSize];
  NextTag(found, name);
  return found;
}

}  // namespace

int NextTag(const char*& cursor, char (&name)[kTagNameSize]) {
  const char* at = cursor;
  int kind = kNoTag;
  bool inTag = false;
  char quote = '\0';
  while (*at != '\0') {
    const char c = *at;
    // Inside a quoted attribute value, "<" and ">" are plain characters, as in alt="a>b". Quotes
    // count only within a tag, so an apostrophe in the page's text starts nothing.
    if (quote != '\0') {
      if (c == quote) quote = '\0';
      ++at;
    } else if (c == '<') {
      ++at;
      kind = kOpeningTag;
      if (*at == '/') {
        kind = kClosingTag;
        ++at;
      }
      while (IsWhiteSpace(*at)) ++at;
      const char* const begin = at;
      while (*at != '\0' && *at != '>' && !IsWhiteSpace(*at)) ++at;
      const auto length = static_cast<std::size_t>(at - begin);
      // 63 characters still leave room for the terminator. At 64 the buffer stays untouched, and
      // kNoTag ends the calling search.
      if (length >= kTagNameSize) {
        cursor = at;
        return kNoTag;
      }
      std::memcpy(name, begin, length);
      name[length] = '\0';
      inTag = true;
    } else if (inTag && (c == '"' || c == '\'')) {
      quote = c;
      ++at;
    } else if (inTag && c == '>') {
      cursor = at + 1;
      return kind;
    } else {
      ++at;
    }
  }
  cursor = at;
  return kind;
}

const char* FindOpenTag(const PageReader& page, const char* start, const char* wanted) {
  const char* at = start;
  if (at == nullptr) at = page.cursor != nullptr ? page.cursor : AfterHtmlTag(page);
  if (at == nullptr) return nullptr;
  TagStack stack;
  char name[kTagNameSize];
  for (int kind = NextTag(at, name); kind != kNoTag; kind = NextTag(at, name)) {
    // Tested before the push, so the wanted element itself never lands on the stack.
    if (stack.IsEmpty() && SameName(name, wanted)) return at;
    if (kind == kOpeningTag) {
      if (!stack.Push(name)) return nullptr;
    } else {
      stack.Close(name);
    }
  }
  return nullptr;
}

const char* FindCloseTag(const char* start, const char* wanted) {
  if (start == nullptr) return nullptr;
  const char* at = start;
  TagStack stack;
  char name[kTagNameSize];
  for (int kind = NextTag(at, name); kind != kNoTag; kind = NextTag(at, name)) {
    if (kind == kOpeningTag) {
      // Nested elements of the wanted name are pushed too: in "<td>x</td></td>" the first closing
      // tag only empties the stack, and the second is the answer.
      if (!stack.Push(name)) return nullptr;
    } else if (stack.IsEmpty() && SameName(name, wanted)) {
      return at;
    } else {
      stack.Close(name);
    }
  }
  return nullptr;
}

const char* SeekCell(const PageReader& page, const char* start,
                     std::initializer_list<CellStep> steps) {
  const char* at = start;
  for (const CellStep& step : steps) {
    bool skipped = false;
    // For ("tr", 2) this passes rows 0 and 1 whole; the search after the loop enters row 2.
    for (int n = 0; n < step.index; ++n) {
      at = FindOpenTag(page, at, step.tag);
      if (at == nullptr) {
        // The rest of the step is skipped; the next one begins at the line cursor.
        skipped = true;
        break;
      }
      at = FindCloseTag(at, step.tag);
    }
    if (!skipped) at = FindOpenTag(page, at, step.tag);
  }
  return at;
}

namespace {

struct NamedReference {
  std::string_view name;
  char32_t character;
};

constexpr NamedReference kNamedReferences[] = {
    {"amp", U'&'},        {"lt", U'<'},          {"gt", U'>'},         {"quot", U'"'},
    {"apos", U'\''},      {"nbsp", U' '},        {"copy", U'\u00A9'},  {"reg", U'\u00AE'},
    {"trade", U'\u2122'}, {"eacute", U'\u00E9'}, {"euro", U'\u20AC'},  {"ndash", U'\u2013'},
    {"mdash", U'\u2014'}, {"rsquo", U'\u2019'},  {"lsquo", U'\u2018'},
};

// The longest reference read: "&#x10FFFF;" and the names above fit.
constexpr std::size_t kLongestReference = 10;

std::optional<char32_t> ReferencedCharacter(std::string_view body) {
  if (body.starts_with('#')) {
    body.remove_prefix(1);
    int base = 10;
    if (!body.empty() && (body.front() == 'x' || body.front() == 'X')) {
      base = 16;
      body.remove_prefix(1);
    }
    if (body.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : body) {
      const int digit = c >= '0' && c <= '9'                 ? c - '0'
                        : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                             : -1;
      if (digit < 0) return std::nullopt;
      value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
      if (value > 0x10FFFF) return std::nullopt;
    }
    return static_cast<char32_t>(value);
  }
  for (const NamedReference& named : kNamedReferences) {
    if (body == named.name) return named.character;
  }
  return std::nullopt;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const std::size_t end = text.find(';', i + 1);
      if (end != std::string_view::npos && end - i - 1 <= kLongestReference) {
        if (const auto character = ReferencedCharacter(text.substr(i + 1, end - i - 1))) {
          const int byte = platform::HandheldByte(*character);
          const bool usable = byte > 0 && !platform::IsControlCharacter(*character);
          decoded += usable ? static_cast<char>(byte) : '?';
          i = end;
          continue;
        }
      }
    }
    decoded += text[i];
  }
  return decoded;
}

}  // namespace stockdata
