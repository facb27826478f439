/*
 * Reads a configuration file line by line, splits each line into words and passes them to the
 * caller's handler until one fails. ReadConfigFile puts the path and line number before whatever
 * message SplitWords or the handler left.
 */
#include "tools/market/ConfigFile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

#include "platform/Words.h"

namespace market {

bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* error) {
  words->clear();
  platform::WordReader reader(line, platform::Comments::kToLineEnd);
  for (platform::Word word; reader.Next(word);) words->push_back(std::move(word.text));
  *error = reader.Error();
  return error->empty();
}

bool ReadConfigFile(const std::string& path,
                    const std::function<bool(const std::vector<std::string>& words,
                                             std::string* error)>& handleLine,
                    std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  std::string line;
  std::vector<std::string> words;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string message;
    // Blank and comment lines never reach the handler, so it may use the first and last word
    // unchecked, as FaultRules::AddLine does.
    if (!SplitWords(line, &words, &message) || (!words.empty() && !handleLine(words, &message))) {
      *error = path + ":" + std::to_string(number) + ": " + message;
      return false;
    }
  }
  // getline stops alike at the end of the file and on a failed read; bad() tells them apart.
  if (in.bad()) {
    *error = path + ": read error";
    return false;
  }
  return true;
}

}  // namespace market
