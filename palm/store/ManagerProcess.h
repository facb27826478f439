// The HotSync Manager as a background process (`hotsync run`), the one place that knows it: the
// manager keeps its process id in the installation's pid file while it runs, and counts as
// running while that file names a live process whose program is hotsync. `hotsync run`, `stop`
// and `status` and the HotSync API all go through here, so they always agree.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

namespace palm {

inline constexpr std::chrono::seconds kManagerStopWait{10};
inline constexpr std::chrono::seconds kManagerStartWait{5};

// The process id the text of a pid file gives: decimal digits, blanks allowed around them and a
// line end after them; 0 for anything else ("123x", an empty file, a number past the largest
// process id), so that a damaged file names no process.
pid_t ParseManagerPid(std::string_view text);
// The process id in the installation's pid file, or 0 when there is none that makes sense.
pid_t ReadManagerPid(std::string_view hotSyncDir);

// A live process running the program named hotsync (a copy replaced by a reinstallation still
// counts). A stale pid file whose number now belongs to another program must not count, nor be
// signalled; a finished process its parent has not reaped has no program any more.
bool IsManagerProcess(pid_t pid);

// The process id of the running manager, or 0.
pid_t RunningManager(std::string_view hotSyncDir);

// For the manager itself: makes the pid file for this process, whole and only when no live
// manager owns it. False with a message otherwise; owner is then the running manager, or 0.
bool WriteManagerPidFile(std::string_view hotSyncDir, pid_t& owner, std::string& error);
// Removes the pid file when it names this process.
void RemoveManagerPidFile(std::string_view hotSyncDir);

enum class StopOutcome { kStopped, kNotRunning, kCannotSignal, kStillRunning };
// Asks the running manager to stop and waits up to kManagerStopWait, on the clock in force, for
// it to go. pid is the manager's (0 when none ran); after kCannotSignal, errno says why.
StopOutcome StopManager(std::string_view hotSyncDir, pid_t& pid);

// Starts the manager of the installation in the background unless it runs already, and waits
// up to kManagerStartWait, on the clock in force, for it to show as running.
bool StartManager(std::string_view hotSyncDir);

// Whether a HotSync of the user is under way: `hotsync sync` holds the user's sync lock.
bool IsSyncUnderWay(std::string_view hotSyncDir, std::string_view user);

}  // namespace palm
