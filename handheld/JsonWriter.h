// A small JSON writer for `show --json`. Handheld text is Windows-1252: bytes above 0x7E are
// written as the \uXXXX of their character, so the document is plain ASCII whatever the records
// hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace handheld {

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the object being written.
  void Key(std::string_view name);
  void String(std::string_view text);
  void Number(int64_t value);
  // value ÷ 10^decimals with exactly that many decimals (a stored price in its unit).
  void Decimal(uint32_t value, int decimals);
  void Bool(bool value);
  void Null();

  // The document, with a final line feed.
  std::string Finish();

 private:
  void BeforeValue();
  void NewLine();
  void Close(char bracket);

  std::string out_;
  struct Level {
    bool isObject;
    bool empty;
  };
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// The text as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view text);

}  // namespace handheld
