// Where a HotSync installation is and the folders inside it: one folder holding the hotsync
// program, its libraries and its store, a directory per user and a folder per handheld.
#pragma once

#include <string>
#include <string_view>

namespace palm {

inline constexpr const char* kHotSyncProgramName = "hotsync";
inline constexpr const char* kStoreFileName = "hotsync-store.txt";

// True when the folder holds the hotsync program and a store.
bool IsInstallation(std::string_view folder);

// The file in which `hotsync install` records the installation's location:
// $XDG_CONFIG_HOME (else ~/.config) + "/palm-hotsync/location".
std::string RecordedLocationFile();
bool RecordInstallation(std::string_view folder, std::string& error);

// The installation named by dirOption (may be null), else the one the running program lies in,
// else the one named by $PALM_HOTSYNC_DIR, else by the record. Answers the folder as an absolute
// path ending in "/", or false with a message.
bool FindInstallation(const char* dirOption, std::string& folder, std::string& error);

// A user name becomes a folder name: non-empty, at most 63 characters, no "/", no control
// characters, not "." or "..".
bool IsValidUserName(std::string_view name);

// Inside the installation (all ending in "/" except the log file):
std::string UserDirectory(std::string_view hotSyncDir, std::string_view user);  // Users/<user>/
std::string InstallFolder(std::string_view hotSyncDir,
                          std::string_view user);  // Users/<user>/Install/
std::string HotSyncLogFile(std::string_view hotSyncDir,
                           std::string_view user);  // Users/<user>/HotSync.log
std::string HandheldFolder(std::string_view hotSyncDir,
                           std::string_view user);  // Handhelds/<user>/
// Held (a platform::FileLock) by `hotsync sync` for the length of one HotSync of the user.
std::string SyncLockFile(std::string_view hotSyncDir,
                         std::string_view user);  // Users/<user>/.hotsync.lock
// Written by the background manager (`hotsync run`) while it runs: its process id.
std::string ManagerPidFile(std::string_view hotSyncDir);  // hotsync.pid
// The user's directory as the libraries hand it to programs: without the trailing "/".
std::string UserDirectoryText(std::string_view hotSyncDir, std::string_view user);

}  // namespace palm
