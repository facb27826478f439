// What a conduit writes to an open database, kept until the database is written back: in an
// unnamed file of the handheld folder rather than in memory, as a handheld's databases can be
// far larger than what the rest of a HotSync needs. The file has no name, so a HotSync killed at
// any instant leaves nothing of it behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace palm {

class RecordSpill {
 public:
  explicit RecordSpill(std::string folder) : folder_(std::move(folder)) {}
  ~RecordSpill();
  RecordSpill(RecordSpill&& other) noexcept;
  RecordSpill& operator=(RecordSpill&& other) = delete;
  RecordSpill(const RecordSpill&) = delete;
  RecordSpill& operator=(const RecordSpill&) = delete;

  // Keeps the bytes and answers where they start; false with a message when the folder cannot
  // take them.
  bool Append(std::span<const uint8_t> bytes, uint64_t& offset, std::string& error);
  // Fills out with the bytes kept from offset on.
  bool Read(uint64_t offset, std::span<uint8_t> out, std::string& error);

 private:
  bool Open(std::string& error);
  bool Flush(std::string& error);
  bool Fail(std::string& error);

  std::string folder_;  // ends in "/"
  int descriptor_ = -1;
  uint64_t flushed_ = 0;         // bytes in the file
  std::vector<uint8_t> buffer_;  // the bytes after them, not written yet
};

}  // namespace palm
