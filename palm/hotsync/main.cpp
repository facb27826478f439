// hotsync: the HotSync Manager's command line.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "palm/hotsync/Commands.h"

using namespace palm::hotsync;

// Words are taken left to right, so --help or --version answers at once even with no command
// given, and a later --dir replaces an earlier one. The first word that is not an option names the
// command.
int main(int argc, char** argv) {
  Invocation invocation;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // Only the first "--" is swallowed; after it every word, a second "--" included, is kept as it
    // stands.
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (word == "--help" || word == "-h")) {
      PrintUsage(stdout);
      return kExitOk;
    } else if (!optionsEnded && word == "--version") {
      std::printf("hotsync (Pellor desktop) %s\n", PELLOR_VERSION);
      return kExitOk;
    } else if (!optionsEnded && word == "--dir") {
      if (i + 1 >= argc) return UsageError("--dir needs a folder");
      invocation.dirOption = argv[++i];
    } else if (!optionsEnded && word.starts_with("--dir=")) {
      invocation.dirOption = std::string(word.substr(6));
    } else if (!optionsEnded && invocation.words.empty() && word.starts_with("-")) {
      // Dashed words are refused only before the command: `-x install` ends here, while `install
      // -x` keeps "-x" in words for InstallCommand to judge.
      return UsageError("unknown option %s", argv[i]);
    } else {
      invocation.words.emplace_back(word);
    }
  }
  if (invocation.words.empty()) return UsageError("no command given");

  struct Command {
    const char* name;
    int (*run)(const Invocation&);
  };
  static constexpr Command kCommands[] = {
      {"install", InstallCommand},
      {"user", UserCommand},
      {"users", UsersCommand},
      {"conduit", ConduitCommand},
      {"set", SetCommand},
      {"get", GetCommand},
      {"link-timeout", LinkTimeoutCommand},
      {"sync", SyncCommand},
      {"configure", ConfigureCommand},
      {"run", RunCommand},
      {"stop", StopCommand},
      {"status", StatusCommand},
  };
  for (const Command& command : kCommands) {
    // Names must match exactly, and the command receives words with its own name still at index 0.
    if (invocation.words[0] == command.name) return command.run(invocation);
  }
  return UsageError("unknown command '%s'", invocation.words[0].c_str());
}
