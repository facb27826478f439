// What every hotsync command shares: its words, the --dir option, the exit codes, messages and
// the checks of names and numbers given on the command line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palm/store/Store.h"

namespace palm::hotsync {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Invocation {
  std::optional<std::string> dirOption;  // --dir DIR
  std::vector<std::string> words;        // the command and its arguments, options included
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

// Takes a flag ("--dword") out of the words; answers whether it was there.
bool TakeFlag(std::vector<std::string>& words, std::string_view flag);
// Takes "--name VALUE" out of the words; false (with a message) when the value is missing.
bool TakeOption(std::vector<std::string>& words, std::string_view name,
                std::optional<std::string>& value);
// True (with a usage message printed) when an unknown "--option" is left among the words.
bool HasUnknownOption(const std::vector<std::string>& words);

// A folder name inside another folder: not empty, no "/", not "." or "..", no control characters.
bool IsPlainFolderName(std::string_view name);
// Decimal or 0x hexadecimal, the whole text, within 32 bits.
bool ParseDword(std::string_view text, uint32_t& value);

// The path made absolute against the current folder (not resolved further).
std::string AbsolutePath(std::string_view path);

}  // namespace palm::hotsync
