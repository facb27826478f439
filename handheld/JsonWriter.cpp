/*
 * Builds an indented JSON document in one string. Each value and key first passes through
 * BeforeValue, which writes the comma and line break its level needs. The caller keeps the order
 * right: Key before each object member's value, and one End call for each Begin.
 */
#include "handheld/JsonWriter.h"

#include <cstdio>

#include "platform/HandheldText.h"

namespace handheld {

std::string JsonQuote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (byte < 0x20 || byte >= 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x",
                        static_cast<unsigned>(platform::HandheldCharacter(byte)));
          quoted += escape;
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

// Two spaces a level; Close pops first, so its bracket lines up with the line that opened it.
void JsonWriter::NewLine() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  // Key has already written the separator, so the value follows it on the same line.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  if (!levels_.back().empty) out_ += ',';
  levels_.back().empty = false;
  NewLine();
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  levels_.push_back({true, true});
}

void JsonWriter::Close(char bracket) {
  // The flag is read before the pop; an empty level closes on the same line, as {} or [].
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) NewLine();
  out_ += bracket;
}

void JsonWriter::EndObject() { Close('}'); }

void JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  levels_.push_back({false, true});
}

void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += JsonQuote(name);
  out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  out_ += JsonQuote(text);
}

void JsonWriter::Number(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Decimal(uint32_t value, int decimals) {
  BeforeValue();
  std::string digits = std::to_string(value);
  if (decimals <= 0) {
    out_ += digits;
    return;
  }
  const std::size_t fraction = static_cast<std::size_t>(decimals);
  // Zeros in front leave one digit before the point: 5 with 2 decimals becomes 005, then 0.05.
  if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
  digits.insert(digits.size() - fraction, 1, '.');
  out_ += digits;
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

// Returns a copy and closes no open levels.
std::string JsonWriter::Finish() { return out_ + "\n"; }

}  // namespace handheld
