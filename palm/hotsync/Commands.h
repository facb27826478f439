// The commands of the hotsync program; each answers the program's exit status.
#pragma once

#include "palm/hotsync/CommandLine.h"

namespace palm::hotsync {

int InstallCommand(const Invocation& invocation);
int UserCommand(const Invocation& invocation);     // user add NAME
int UsersCommand(const Invocation& invocation);    // users
int ConduitCommand(const Invocation& invocation);  // conduit add | list | remove
int SetCommand(const Invocation& invocation);
int GetCommand(const Invocation& invocation);
int LinkTimeoutCommand(const Invocation& invocation);
int SyncCommand(const Invocation& invocation);
int ConfigureCommand(const Invocation& invocation);
int RunCommand(const Invocation& invocation);
int StopCommand(const Invocation& invocation);
int StatusCommand(const Invocation& invocation);

}  // namespace palm::hotsync
