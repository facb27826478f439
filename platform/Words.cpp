/*
 * Cuts a line into words with one cursor that moves forward, and writes a text back as a word that
 * the same reader takes. A word is a bare stretch that may run into one quoted stretch. SplitWords
 * asks WordReader for words until it answers false, then tells the end of the line from a failure
 * by whether the error text is empty. Reading and quoting share one escape table, so the two
 * directions agree. The reader keeps a view, so the line's storage must outlive it.
 */
#include "platform/Words.h"

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Without the cast, bytes from 0x80 up would be negative where char is signed and count as below
// 0x20, and UTF-8 text would be refused.
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

// What may stand in a word outside quotes, as QuoteWord writes it.
bool IsBareByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte < 0x7F && c != '"' && c != '\\';
}

// The one-letter escapes of quoted text: what stands after the backslash, and what it stands for.
struct Escape {
  char letter;
  char byte;
};
constexpr Escape kEscapes[] = {{'\\', '\\'}, {'"', '"'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

WordReader::WordReader(std::string_view line, Comments comments)
    : line_(line), comments_(comments) {
  // One CR goes; a second before it is still a control character and fails outside quotes.
  if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
}

bool WordReader::Fail(std::string problem) {
  error_ = std::move(problem);
  // With the cursor at the end, a later Next answers false with this error still set, and Rest()
  // is empty.
  at_ = line_.size();
  return false;
}

bool WordReader::Next(Word& word) {
  word = Word{};
  while (at_ < line_.size() && IsBlank(line_[at_])) ++at_;
  if (at_ == line_.size()) return false;
  // The line a #b gives two words under kWholeLine and one under kToLineEnd. A word written "#b"
  // begins with the quote, so it is no comment.
  const bool comment = line_[at_] == '#' && (comments_ == Comments::kToLineEnd || first_);
  first_ = false;
  if (comment) {
    at_ = line_.size();
    return false;
  }
  while (at_ < line_.size() && !IsBlank(line_[at_]) && line_[at_] != '"') {
    const char c = line_[at_++];
    if (IsControl(c)) return Fail("control character outside quotes");
    if (c == '\\') return Fail("'\\' inside an unquoted word");
    word.text += c;
  }
  if (at_ == line_.size() || IsBlank(line_[at_])) return true;

  // The quoted part, which ends the word.
  word.quoted = true;
  ++at_;
  for (;;) {
    if (at_ == line_.size()) return Fail("unterminated quoted text");
    const char c = line_[at_++];
    if (c == '"') break;
    if (IsControl(c)) return Fail("control character inside quotes (write it as \\xHH)");
    if (c != '\\') {
      word.text += c;
      continue;
    }
    if (at_ == line_.size()) return Fail("unterminated quoted text");
    const char escape = line_[at_++];
    if (escape == 'x') {
      // Each digit has its own bounds check, as the line may end after the x. For \x4a the digits
      // are 4 and 10, so the byte is 4 * 16 + 10 = 74, a J.
      const int high = at_ < line_.size() ? HexDigit(line_[at_]) : -1;
      const int low = at_ + 1 < line_.size() ? HexDigit(line_[at_ + 1]) : -1;
      if (high < 0 || low < 0) return Fail("\\x needs two hexadecimal digits");
      word.text += static_cast<char>(high * 16 + low);
      at_ += 2;
      continue;
    }
    const Escape* known = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                       [escape](const Escape& e) { return e.letter == escape; });
    if (known == std::end(kEscapes)) return Fail(std::string("unknown escape \\") + escape);
    word.text += known->byte;
  }
  if (at_ < line_.size() && !IsBlank(line_[at_])) {
    return Fail("text runs on after a closing quote");
  }
  return true;
}

bool SplitWords(std::string_view line, Comments comments, std::vector<Word>& words,
                std::string& error) {
  words.clear();
  WordReader reader(line, comments);
  // Next resets the word first, so reusing the moved-from one is fine. On failure, words still
  // holds those read before the bad one.
  for (Word word; reader.Next(word);) words.push_back(std::move(word));
  error = reader.Error();
  return error.empty();
}

std::string QuoteWord(std::string_view text) {
  // Bare, an empty text would vanish between blanks and a leading # could read as a comment, so
  // both are quoted.
  if (!text.empty() && text.front() != '#' && std::all_of(text.begin(), text.end(), IsBareByte))
    return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const Escape* known = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                       [c](const Escape& e) { return e.byte == c; });
    if (known != std::end(kEscapes)) {
      quoted += '\\';
      quoted += known->letter;
    } else if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      // Byte 0x1b has the halves 1 and 11 and becomes \x1b.
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace platform
