// Copying files: the one loop of reads and whole writes that every copy goes through, and a copy
// that leaves its target either whole or as it was (through AtomicFile).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Reads the open file to its end a block at a time and hands each block to take; false when a
// read fails (errno says why) or take answers false.
bool ReadBlocks(int descriptor,
                const std::function<bool(const char* data, std::size_t size)>& take);

// The whole block onto the descriptor, however many writes that takes; false with errno set (EIO
// for a write that took nothing) when it cannot be written.
bool WriteWhole(int descriptor, const char* data, std::size_t size);

struct FileCopyRules {
  // Only a regular file is copied, of at most sizeLimit bytes: a pipe or a device would never
  // end, and is not even opened in a way that waits for a peer.
  bool regularFileOnly = false;
  std::uintmax_t sizeLimit = UINTMAX_MAX;
  // The target must not exist yet: what is there stays untouched and the copy fails.
  bool newTargetOnly = false;
  // The copy gets the source's permissions; else a replaced file keeps its own.
  bool sourcePermissions = false;
};

struct FileCopyOutcome {
  bool copied = false;
  bool sourceUnopened = false;  // the failure was opening the source or looking at it
  int error = 0;                // errno of the failure
};

// The file at source copied to target, which is then the whole copy, flushed to disk, or is as
// it was.
FileCopyOutcome CopyFileAtomically(const std::string& source, const std::string& target,
                                   const FileCopyRules& rules);

}  // namespace platform
