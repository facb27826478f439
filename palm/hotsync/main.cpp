// hotsync: the HotSync Manager's command line.
#include <cstdio>
#include <string>

#include "palm/hotsync/Commands.h"

using namespace palm::hotsync;

int main(int argc, char** argv) {
  Invocation invocation;
  std::string error;
  if (!invocation.line.Parse(argc, argv, kOptions, platform::DashWords::kOperandsAfterTheFirstOne,
                             error)) {
    return UsageError("%s", error.c_str());
  }
  // Help and version are answered before a command is required, so both work on their own.
  if (invocation.line.Has("help")) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (invocation.line.Has("version")) {
    std::printf("hotsync (Pellor desktop) %s\n", PELLOR_VERSION);
    return kExitOk;
  }
  // A missing option gives a null pointer, and dirOption then keeps its default.
  if (const std::string* dir = invocation.line.Value("dir")) invocation.dirOption = *dir;
  // The command's own name stays as the first word, which is why the commands count it: "sync
  // NAME" is two words.
  invocation.words = invocation.line.Operands();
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
    // Names must match in full, so "user" and "users" stay apart. The first word exists because an
    // empty list was turned away above.
    if (invocation.words[0] == command.name) return command.run(invocation);
  }
  return UsageError("unknown command '%s'", invocation.words[0].c_str());
}
