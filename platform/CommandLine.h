// A program's command line read against its table of options: long options ("--name"), their
// values ("--name VALUE" or "--name=VALUE"), a short name ("-h"), and "--", after which every word
// is an operand. A usage error is said as "PROGRAM: MESSAGE" and "Try 'PROGRAM --help'." on
// standard error, and the program ends with status 2.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

inline constexpr int kUsageStatus = 2;

struct CommandOption {
  std::string_view name;  // without the dashes
  bool takesValue = false;
  char shortName = '\0';                   // also given as "-x"
  std::string_view valueWord = "a value";  // "--dir needs a folder"
};

// What a word of one dash ("-5%") that names no option is.
enum class DashWords {
  kUnknownOptions,           // a usage error
  kOperands,                 // an operand, wherever it stands
  kOperandsAfterTheFirstOne  // an error before the first operand (a command), an operand after
};

class CommandLine {
 public:
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  // The value the option was last given (empty for an option without one), or null.
  const std::string* Value(std::string_view name) const { return Find(name); }
  // The options as given, in their order, each with its value.
  const std::vector<std::pair<std::string, std::string>>& Options() const { return options_; }
  const std::vector<std::string>& Operands() const { return operands_; }

  // Reads the words against the table; false, with the message of the usage error, for an
  // unknown option, an option without the value it needs, or a value given to one that takes
  // none.
  bool Parse(std::span<const std::string_view> words, std::span<const CommandOption> table,
             DashWords dashWords, std::string& error);
  // The same for a program's arguments, argv[1] to argv[argc - 1].
  bool Parse(int argc, const char* const* argv, std::span<const CommandOption> table,
             DashWords dashWords, std::string& error);

 private:
  const std::string* Find(std::string_view name) const;

  std::vector<std::pair<std::string, std::string>> options_;
  std::vector<std::string> operands_;
};

// "PROGRAM: MESSAGE" and "Try 'PROGRAM --help'." on standard error; answers kUsageStatus.
int UsageError(std::string_view program, std::string_view message);

}  // namespace platform
