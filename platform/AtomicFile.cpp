#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/Path.h"

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kNameAttempts = 100;
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kRandomDigits = 8;

std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 random{std::random_device{}()};
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u-%08x", static_cast<int>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned>(random()));
  return DirectoryPart(path) + "." + std::string(FileNamePart(path)) + suffix;
}

bool TakeDigits(std::string_view& text, bool hex, std::size_t& count, unsigned long& value) {
  count = 0;
  value = 0;
  while (count < text.size()) {
    const char c = text[count];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) break;
    if (value < 0x10000000) value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    ++count;
  }
  text.remove_prefix(count);
  return count > 0;
}

// The process that made a temporary file, when the name is one that TemporaryName gives
// (".NAME.tmp-PID-COUNTER-RANDOM"); 0 otherwise.
pid_t TemporaryFileOwner(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return 0;
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark < 2) return 0;
  std::string_view rest = name.substr(mark + kTemporaryMark.size());
  std::size_t count = 0;
  unsigned long pid = 0;
  unsigned long ignored = 0;
  if (!TakeDigits(rest, false, count, pid) || rest.empty() || rest.front() != '-') return 0;
  rest.remove_prefix(1);
  if (!TakeDigits(rest, false, count, ignored) || rest.empty() || rest.front() != '-') return 0;
  rest.remove_prefix(1);
  if (!TakeDigits(rest, true, count, ignored) || count != kRandomDigits || !rest.empty()) return 0;
  return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files of processes that are gone: a process killed between creating one
// and its rename leaves it behind. A process that lives (or that this one may not signal, such
// as another user's) keeps its files. Each folder is looked at once in a process, so a run that
// replaces thousands of files in one folder reads the folder once.
void RemoveLeftovers(const std::string& path) {
  const std::string folder = DirectoryPart(path);
  {
    static std::mutex mutex;
    static std::set<std::string> seen;
    std::lock_guard lock(mutex);
    if (!seen.insert(folder).second) return;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(
      ::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!listing) return;
  const pid_t self = ::getpid();
  while (const dirent* found = ::readdir(listing.get())) {
    const pid_t owner = TemporaryFileOwner(found->d_name);
    if (owner == 0 || owner == self) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    // unlinkat removes a symbolic link itself, never what it points to.
    ::unlinkat(::dirfd(listing.get()), found->d_name, 0);
  }
}

// Syncs the written temporary file, closes it and gives it its name (rename, or link for a name
// that must be new); answers errno of the failure, 0 when the file is in place. The temporary
// name is gone afterwards either way.
int PlaceFile(int descriptor, const std::string& temporaryPath, const std::string& path,
              bool replace, FolderSync folderSync) {
  if (::fsync(descriptor) != 0) {
    const int error = errno != 0 ? errno : EIO;
    ::close(descriptor);
    ::unlink(temporaryPath.c_str());
    return error;
  }
  // link() fails when the name is taken; the temporary name goes either way.
  const bool closed = ::close(descriptor) == 0;
  const bool placed = closed && (replace ? ::rename(temporaryPath.c_str(), path.c_str())
                                         : ::link(temporaryPath.c_str(), path.c_str())) == 0;
  const int error = placed ? 0 : (errno != 0 ? errno : EIO);
  if (!placed || !replace) ::unlink(temporaryPath.c_str());
  if (!placed) return error;
  // The data is on disk before the rename; the rename itself now or with the writer's others.
  if (folderSync == FolderSync::kNow) SyncFolderOf(DirectoryPart(path));
  return 0;
}

}  // namespace

void SyncFolderOf(const std::string& folder) {
  const int descriptor =
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Create(const std::string& path, BackgroundCommits& commits) {
  Abandon();
  int descriptor = -1;
  std::string temporaryPath;
  if (!commits.TakeSpare(DirectoryPart(path), descriptor, temporaryPath)) return Create(path);
  error_ = 0;
  path_ = path;
  struct stat existing {};
  const bool exists = ::lstat(path.c_str(), &existing) == 0;
  if (exists && (S_ISDIR(existing.st_mode) ||
                 (S_ISREG(existing.st_mode) && ::access(path.c_str(), W_OK) != 0))) {
    ::close(descriptor);
    ::unlink(temporaryPath.c_str());
    return Create(path);  // which says why it may not
  }
  descriptor_ = descriptor;
  temporaryPath_ = std::move(temporaryPath);
  if (exists && S_ISREG(existing.st_mode)) ::fchmod(descriptor_, existing.st_mode & 0777);
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return true;
}

bool AtomicFile::Create(const std::string& path) {
  Abandon();
  error_ = 0;
  path_ = path;
  // An empty path is what a join gives that did not fit in a path.
  if (path.empty()) return Fail(ENAMETOOLONG);
  RemoveLeftovers(path);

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

bool AtomicFile::SetPermissions(mode_t mode) {
  if (!IsOpen() || error_ != 0) return false;
  return ::fchmod(descriptor_, mode) == 0 || Fail(errno);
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

bool AtomicFile::Commit(FolderSync folderSync) { return Finish(true, folderSync); }

bool AtomicFile::CommitNew() { return Finish(false, FolderSync::kNow); }

bool AtomicFile::Finish(bool replace, FolderSync folderSync) {
  if (!IsOpen() || error_ != 0 || !Flush()) {
    Abandon();
    return false;
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  const int error = PlaceFile(descriptor, temporaryPath_, path_, replace, folderSync);
  temporaryPath_.clear();
  if (error != 0) error_ = error;
  return error == 0;
}

std::uint64_t AtomicFile::CommitIn(BackgroundCommits& commits, FolderSync folderSync,
                                   std::function<void(int error)> onFailure) {
  if (!IsOpen() || error_ != 0 || !Flush()) {
    Abandon();
    return 0;
  }
  BackgroundCommits::Job job;
  job.descriptor = descriptor_;
  job.temporaryPath = std::move(temporaryPath_);
  job.path = path_;
  job.folderSync = folderSync;
  job.onFailure = std::move(onFailure);
  descriptor_ = -1;
  temporaryPath_.clear();
  buffer_.clear();
  return commits.Add(std::move(job));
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

BackgroundCommits::~BackgroundCommits() {
  Settle();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (spareDescriptor_ >= 0) {
    ::close(spareDescriptor_);
    ::unlink(spareTemporaryPath_.c_str());
  }
}

bool BackgroundCommits::TakeSpare(const std::string& folder, int& descriptor,
                                  std::string& temporaryPath) {
  std::lock_guard lock(mutex_);
  if (spareDescriptor_ < 0 || spareFolder_ != folder) return false;
  descriptor = spareDescriptor_;
  temporaryPath = std::move(spareTemporaryPath_);
  spareDescriptor_ = -1;
  spareTemporaryPath_.clear();
  return true;
}

std::uint64_t BackgroundCommits::LastTicket() const {
  std::lock_guard lock(mutex_);
  return added_;
}

std::uint64_t BackgroundCommits::Add(Job job) {
  std::unique_lock lock(mutex_);
  job.ticket = ++added_;
  const std::uint64_t ticket = job.ticket;
  if (!started_) {
    try {
      thread_ = std::thread([this] { Run(); });
      started_ = true;
    } catch (const std::system_error&) {
      // No thread: this file, and each one after it, is committed here and now.
    }
  }
  if (!started_) {
    lock.unlock();
    job.error = PlaceFile(job.descriptor, job.temporaryPath, job.path, true, job.folderSync);
    lock.lock();
    ++finished_;
    if (job.error != 0) failed_.push_back(std::move(job));
    return ticket;
  }
  waiting_.push_back(std::move(job));
  changed_.notify_all();
  return ticket;
}

void BackgroundCommits::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    job.error = PlaceFile(job.descriptor, job.temporaryPath, job.path, true, job.folderSync);
    lock.lock();
    finished_ = job.ticket;
    const bool needsSpare = spareDescriptor_ < 0;
    const std::string folder = DirectoryPart(job.path);
    if (job.error != 0) failed_.push_back(std::move(job));
    changed_.notify_all();
    if (!needsSpare) continue;
    // The next file's temporary file, made here: its making waits for the disk's record of the
    // commits before, which the writer then does not.
    lock.unlock();
    std::string temporaryPath = TemporaryName(folder + "spare");
    const int descriptor =
        ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    lock.lock();
    if (descriptor < 0) continue;
    if (spareDescriptor_ >= 0) {  // cannot happen: only this thread makes one
      ::close(descriptor);
      ::unlink(temporaryPath.c_str());
      continue;
    }
    spareDescriptor_ = descriptor;
    spareFolder_ = folder;
    spareTemporaryPath_ = std::move(temporaryPath);
  }
}

void BackgroundCommits::Settle(std::uint64_t ticket) {
  std::vector<Job> failed;
  {
    std::unique_lock lock(mutex_);
    ticket = std::min(ticket, added_);
    changed_.wait(lock, [this, ticket] { return finished_ >= ticket; });
    // The failures up to the ticket, in order; later ones wait for a later settle.
    auto end = failed_.begin();
    while (end != failed_.end() && end->ticket <= ticket) ++end;
    failed.assign(std::make_move_iterator(failed_.begin()), std::make_move_iterator(end));
    failed_.erase(failed_.begin(), end);
  }
  for (Job& job : failed) {
    if (job.onFailure) job.onFailure(job.error);
  }
}

bool AtomicFile::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  return false;
}

}  // namespace platform
