// What every hotsync command shares: its words and options, the --dir option, the exit codes,
// messages and the checks of names and numbers given on the command line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palm/store/Store.h"
#include "platform/CommandLine.h"

namespace palm::hotsync {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Every option of the program; a command takes --dir and those it names (TakesOnly).
inline constexpr platform::CommandOption kOptions[] = {
    {"dir", true, '\0', "a folder"},
    {"help", false, 'h'},
    {"version"},
    {"dword"},
    {"directory", true},
    {"foreground"},
};

struct Invocation {
  std::optional<std::string> dirOption;  // --dir DIR
  std::vector<std::string> words;        // the command and its arguments
  platform::CommandLine line;            // the options as given
};

void PrintUsage(std::FILE* stream);
// "hotsync: " + the message on standard error.
void PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "hotsync: " + the message and a pointer to --help on standard error; answers kExitUsage.
int UsageError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The installation of every command but install (--dir, $PALM_HOTSYNC_DIR, the record); prints
// the reason when there is none.
bool FindHotSyncDir(const Invocation& invocation, std::string& hotSyncDir);
// The installation's store; prints what is wrong with it when it cannot be read.
bool LoadStore(const std::string& hotSyncDir, Store& store);
// True when the store knows the user; otherwise prints so.
bool CheckUser(const Store& store, const std::string& user);

// False (with a usage message printed) when the command was given an option of another command
// (an option other than --dir and those named).
bool TakesOnly(const Invocation& invocation, std::initializer_list<std::string_view> options = {});

// A folder name inside another folder: not empty, no "/", not "." or "..", no control characters.
bool IsPlainFolderName(std::string_view name);
// Decimal or 0x hexadecimal, the whole text, within 32 bits.
bool ParseDword(std::string_view text, uint32_t& value);

// The path made absolute against the current folder (not resolved further).
std::string AbsolutePath(std::string_view path);

}  // namespace palm::hotsync
