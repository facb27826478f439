#include "platform/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/AtomicFile.h"

namespace platform {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

bool ReadBlocks(int descriptor,
                const std::function<bool(const char* data, std::size_t size)>& take) {
  std::vector<char> block(kBlockSize);
  for (;;) {
    const ssize_t got = ::read(descriptor, block.data(), block.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!take(block.data(), static_cast<std::size_t>(got))) return false;
  }
}

bool WriteWhole(int descriptor, const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::write(descriptor, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

FileCopyOutcome CopyFileAtomically(const std::string& source, const std::string& target,
                                   const FileCopyRules& rules) {
  FileCopyOutcome outcome;
  const int input =
      ::open(source.c_str(), O_RDONLY | O_CLOEXEC | (rules.regularFileOnly ? O_NONBLOCK : 0));
  struct stat status {};
  if (input < 0 || ::fstat(input, &status) != 0) {
    outcome.sourceUnopened = true;
    outcome.error = errno;
    if (input >= 0) ::close(input);
    return outcome;
  }
  if (rules.regularFileOnly &&
      (!S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) > rules.sizeLimit ||
       ::fcntl(input, F_SETFL, O_RDONLY) != 0)) {
    outcome.sourceUnopened = true;
    outcome.error = S_ISREG(status.st_mode) ? EFBIG : EINVAL;
    ::close(input);
    return outcome;
  }
  AtomicFile copy;
  bool copied = copy.Create(target) &&
                (!rules.sourcePermissions || copy.SetPermissions(status.st_mode & 07777));
  std::uintmax_t total = 0;
  int error = 0;
  copied = copied && ReadBlocks(input, [&](const char* data, std::size_t size) {
             total += size;
             if (total > rules.sizeLimit) {
               error = EFBIG;
               return false;
             }
             return copy.Write(data, size);
           });
  if (!copied && error == 0) error = copy.Error() != 0 ? copy.Error() : errno;
  ::close(input);
  if (copied) copied = rules.newTargetOnly ? copy.CommitNew() : copy.Commit();
  if (!copied) {
    if (error == 0) error = copy.Error();
    copy.Abandon();
    outcome.error = error;
    return outcome;
  }
  outcome.copied = true;
  return outcome;
}

}  // namespace platform
