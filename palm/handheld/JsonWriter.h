// A small JSON writer for `show --json`. Handheld text is 8-bit Latin-1: bytes above 0x7F are
// written as \u00XX, so the document is plain ASCII whatever the records hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace palm::handheld {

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

}  // namespace palm::handheld
