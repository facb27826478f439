#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/Path.h"

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kNameAttempts = 100;

std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 random{std::random_device{}()};
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u-%08x", static_cast<int>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned>(random()));
  return DirectoryPart(path) + "." + std::string(FileNamePart(path)) + suffix;
}

// Makes the rename itself durable; a folder that cannot be synced still holds the new file.
void SyncFolder(const std::string& path) {
  const std::string folder = DirectoryPart(path);
  const int descriptor =
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Create(const std::string& path) {
  Abandon();
  error_ = 0;
  path_ = path;

  struct stat existing {};
  const bool exists = ::lstat(path.c_str(), &existing) == 0;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) return Fail(EISDIR);
    if (S_ISREG(existing.st_mode) && ::access(path.c_str(), W_OK) != 0) return Fail(errno);
  }

  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporaryPath_ = TemporaryName(path);
    descriptor_ =
        ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) break;
    if (errno != EEXIST) break;
  }
  if (descriptor_ < 0) {
    const int error = errno;
    temporaryPath_.clear();
    return Fail(error);
  }
  // A replaced file keeps the permissions its owner gave it.
  if (exists && S_ISREG(existing.st_mode)) ::fchmod(descriptor_, existing.st_mode & 0777);
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (!IsOpen() || error_ != 0) return false;
  buffer_.append(static_cast<const char*>(data), size);
  return buffer_.size() < kBufferSize || Flush();
}

bool AtomicFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t written = ::write(descriptor_, buffer_.data() + done, buffer_.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    done += static_cast<std::size_t>(written);
  }
  buffer_.clear();
  return true;
}

bool AtomicFile::Commit() {
  if (!IsOpen() || error_ != 0) {
    Abandon();
    return false;
  }
  if (!Flush() || ::fsync(descriptor_) != 0) {
    if (error_ == 0) error_ = errno;
    Abandon();
    return false;
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0 || ::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    error_ = errno;
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    return false;
  }
  temporaryPath_.clear();
  SyncFolder(path_);
  return true;
}

void AtomicFile::Abandon() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporaryPath_.empty()) {
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
  buffer_.clear();
}

bool AtomicFile::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  return false;
}

}  // namespace platform
