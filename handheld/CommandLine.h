// What every command of the handheld program shares: its options, the invocation, the exit
// statuses and messages, and the checks of the values a person types.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace handheld {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // refused or failed; the handheld is left as it was
inline constexpr int kExitUsage = platform::kUsageStatus;

inline constexpr platform::CommandOption kOptions[] = {
    {"dir", true}, {"user", true}, {"list", true},       {"date", true},
    {"out", true}, {"size", true}, {"last", true},       {"weekly"},
    {"json"},      {"all"},        {"help", false, 'h'}, {"version"},
};

struct Invocation {
  platform::CommandLine line;
  std::string command;
  std::vector<std::string> operands;  // after the command's name
  std::optional<std::string> dir;     // --dir
  std::string user;                   // --user
};

// "handheld: " + the message and a pointer to --help, on standard error; answers kExitUsage.
int UsageError(const std::string& message);
// "handheld: " + the message on standard error; answers kExitFailed.
int Failure(const std::string& message);

// A watch list number, 0 to 15.
bool ParseList(const std::string& text, int& list);
std::string BadList(const std::string& text);
std::string BadDate(const std::string& text);

// The symbol as the handheld holds it (its own character set) from what a person typed; false
// with the message of the usage error.
bool HandheldSymbol(const std::string& typed, std::string& symbol, std::string& error);

// Takes the handheld of the user and runs the change or the showing on its folder; answers the
// exit status, with the output flushed.
int OnHandheld(const Invocation& invocation,
               const std::function<bool(const std::string& folder, std::string& error)>& run);

}  // namespace handheld
