// The run log in the cache folder: Kestrun.log, appended to run after run in text mode (lines
// end in CR LF on disk), with two older logs Kestrun.bak1 and Kestrun.bak2 made by rotation.
#pragma once

#include <string_view>

namespace kestrun {

inline constexpr char kRunLogName[] = "Kestrun.log";
inline constexpr char kFirstBackupName[] = "Kestrun.bak1";
inline constexpr char kSecondBackupName[] = "Kestrun.bak2";

// A log bigger than this is rotated before the run: it becomes Kestrun.bak1.
inline constexpr unsigned long long kRotateAboveBytes = 40000;
// A log bigger than this is dropped rather than kept.
inline constexpr unsigned long long kDropAboveBytes = 100000;

class RunLog {
 public:
  RunLog() = default;
  ~RunLog() { Close(); }
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Rotates the logs of the folder (ending in the separator) and opens Kestrun.log for
  // appending; false when it cannot be opened (the run then goes on without a log). The folder is
  // shared by every local user, so a symbolic link or anything but a regular file is never
  // written through.
  bool Open(std::string_view cacheFolder);
  bool IsOpen() const { return descriptor_ >= 0; }
  // Appends at once, every line feed as CR LF; failures are not noticed.
  void Write(std::string_view text);
  void Close();

 private:
  int descriptor_ = -1;
};

}  // namespace kestrun
