// The line format shared by the data file and the rules file: the words of platform/Words.h
// (blanks between words, key="two words" with the escapes of quoted text), "#" at the start of
// a word begins a comment to the end of the line, blank lines and CR LF line ends are fine.
// Errors name the file and the line, as "FILE:LINE: what".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/marketservice/Numbers.h"

namespace market {

// The words of one line, quotes and escapes resolved; false with a message when the line breaks
// the rules of the words.
bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* error);

// Calls handleLine for every line that has words; it answers false with a message to stop.
// False, with "FILE:LINE: message" (or "FILE: message" when the file cannot be read), on the first
// error.
bool ReadConfigFile(const std::string& path,
                    const std::function<bool(const std::vector<std::string>& words,
                                             std::string* error)>& handleLine,
                    std::string* error);

}  // namespace market
