/*
 * Collects appended bytes in a memory buffer and moves them to an unnamed file as it fills. An
 * offset counts through the file and on into the buffer, so it stays valid when a flush moves the
 * bytes. Append opens the file on first use, and Read flushes first when its range reaches into
 * the buffer.
 */
#include "palm/sync20/RecordSpill.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace palm {
namespace {

constexpr std::size_t kBufferSize = 1024 * 1024;

}  // namespace

RecordSpill::~RecordSpill() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

// The source is left with descriptor -1, so its destructor does not close the file taken over
// here.
RecordSpill::RecordSpill(RecordSpill&& other) noexcept
    : folder_(std::move(other.folder_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      flushed_(std::exchange(other.flushed_, 0)),
      buffer_(std::move(other.buffer_)) {}

// Takes the reason from errno, so call it before anything else can change that.
bool RecordSpill::Fail(std::string& error) {
  error = folder_ + ": the records written cannot be kept: " + std::strerror(errno);
  return false;
}

bool RecordSpill::Open(std::string& error) {
  if (descriptor_ >= 0) return true;
  // Readable by its owner only, and without a name from the start where the file system can.
  descriptor_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These errors can mean the file system or kernel has no O_TMPFILE; others are reported at once.
  if (descriptor_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = folder_ + ".records-XXXXXX";
    descriptor_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor_ >= 0) ::unlink(name.c_str());
  }
  if (descriptor_ < 0) return Fail(error);
  buffer_.reserve(kBufferSize);
  return true;
}

bool RecordSpill::Flush(std::string& error) {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t written = ::pwrite(descriptor_, buffer_.data() + done, buffer_.size() - done,
                                     static_cast<off_t>(flushed_ + done));
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(error);
    }
    done += static_cast<std::size_t>(written);
  }
  // Counted only once all is written: after a failure the next flush writes the same bytes to the
  // same place.
  flushed_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool RecordSpill::Append(std::span<const uint8_t> bytes, uint64_t& offset, std::string& error) {
  if (!Open(error)) return false;
  // With 1,000,000 bytes buffered, 100,000 more would pass 1,048,576, so the buffer goes out first
  // and the offset is 1,000,000.
  if (buffer_.size() + bytes.size() > kBufferSize && !Flush(error)) return false;
  offset = flushed_ + buffer_.size();
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return buffer_.size() < kBufferSize || Flush(error);
}

bool RecordSpill::Read(uint64_t offset, std::span<uint8_t> out, std::string& error) {
  if (out.empty()) return true;
  if (offset + out.size() > flushed_ && !Flush(error)) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(descriptor_, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(error);
    }
    if (got == 0) {
      // An early end of file sets no errno, so one is supplied for the message.
      errno = EIO;
      return Fail(error);
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace palm
