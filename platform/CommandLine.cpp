#include "platform/CommandLine.h"

#include <iostream>

namespace platform {

namespace {

const CommandOption* LongOption(std::span<const CommandOption> table, std::string_view name) {
  for (const CommandOption& option : table) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const CommandOption* ShortOption(std::span<const CommandOption> table, char name) {
  for (const CommandOption& option : table) {
    if (option.shortName != '\0' && option.shortName == name) return &option;
  }
  return nullptr;
}

}  // namespace

const std::string* CommandLine::Find(std::string_view name) const {
  for (auto given = options_.rbegin(); given != options_.rend(); ++given) {
    if (given->first == name) return &given->second;
  }
  return nullptr;
}

bool CommandLine::Parse(int argc, const char* const* argv, std::span<const CommandOption> table,
                        DashWords dashWords, std::string& error) {
  std::vector<std::string_view> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return Parse(words, table, dashWords, error);
}

bool CommandLine::Parse(std::span<const std::string_view> words,
                        std::span<const CommandOption> table, DashWords dashWords,
                        std::string& error) {
  options_.clear();
  operands_.clear();
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      operands_.emplace_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word[1] != '-') {
      if (const CommandOption* option = word.size() == 2 ? ShortOption(table, word[1]) : nullptr;
          option != nullptr && !option->takesValue) {
        options_.emplace_back(option->name, std::string());
        continue;
      }
      if (dashWords == DashWords::kOperands ||
          (dashWords == DashWords::kOperandsAfterTheFirstOne && !operands_.empty())) {
        operands_.emplace_back(word);
        continue;
      }
      error = "unknown option " + std::string(word);
      return false;
    }
    std::string_view name = word.substr(2);
    const std::size_t equals = name.find('=');
    if (equals != std::string_view::npos) name = name.substr(0, equals);
    const CommandOption* option = LongOption(table, name);
    if (option == nullptr) {
      error = "unknown option " + std::string(word);
      return false;
    }
    const std::string dashed = "--" + std::string(name);
    if (!option->takesValue) {
      if (equals != std::string_view::npos) {
        error = dashed + " takes no value";
        return false;
      }
      options_.emplace_back(name, std::string());
    } else if (equals != std::string_view::npos) {
      options_.emplace_back(name, std::string(word.substr(2 + equals + 1)));
    } else if (i + 1 < words.size()) {
      options_.emplace_back(name, std::string(words[++i]));
    } else {
      error = dashed + " needs " + std::string(option->valueWord);
      return false;
    }
  }
  return true;
}

int UsageError(std::string_view program, std::string_view message) {
  std::cerr << program << ": " << message << "\nTry '" << program << " --help'.\n";
  return kUsageStatus;
}

}  // namespace platform
