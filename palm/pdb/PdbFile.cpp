#include "palm/pdb/PdbFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"

namespace palm {

namespace {

using platform::ReadBigEndian16;
using platform::ReadBigEndian32;
using platform::WriteBigEndian16;
using platform::WriteBigEndian32;

constexpr std::size_t kHeaderSize = 78;
constexpr std::size_t kRecordEntrySize = 8;
constexpr std::size_t kResourceEntrySize = 10;
constexpr std::size_t kGapSize = 2;
constexpr uint32_t kUniqueIdMask = 0x00FFFFFF;
constexpr std::size_t kMaxEntries = std::numeric_limits<uint16_t>::max();
// Seconds from 1 January 1904 to 1 January 1970.
constexpr int64_t kPalmEpochOffset = 2082844800;

// Header field offsets.
constexpr std::size_t kAttributesAt = 32;
constexpr std::size_t kVersionAt = 34;
constexpr std::size_t kCreationTimeAt = 36;
constexpr std::size_t kModificationTimeAt = 40;
constexpr std::size_t kBackupTimeAt = 44;
constexpr std::size_t kModificationNumberAt = 48;
constexpr std::size_t kAppInfoAt = 52;
constexpr std::size_t kSortInfoAt = 56;
constexpr std::size_t kTypeAt = 60;
constexpr std::size_t kCreatorAt = 64;
constexpr std::size_t kUniqueIdSeedAt = 68;
constexpr std::size_t kNextListAt = 72;
constexpr std::size_t kRecordCountAt = 76;

bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

std::string Number(std::size_t value) { return std::to_string(value); }

// One block of the data area: where it starts, and what it is for messages.
struct Block {
  std::size_t offset;
  std::string what;
};

}  // namespace

uint32_t PdbDatabase::NewUniqueId() {
  // The answer is the first id from the seed on (wrapping past the top, never 0) that no record
  // carries. With n records, one of the first n + 1 candidates is free, so one pass that marks
  // the candidates in use among those finds it without a set of every id for each new record.
  const uint32_t start = (uniqueIdSeed & kUniqueIdMask) == 0 ? 1 : uniqueIdSeed & kUniqueIdMask;
  const std::size_t window = std::min<std::size_t>(records.size() + 1, kUniqueIdMask);
  std::vector<bool> taken(window, false);
  for (const PdbRecord& record : records) {
    const uint32_t id = record.uniqueId & kUniqueIdMask;
    if (id == 0) continue;
    // How many candidates after the start this id comes, counting over the ids 1 to the top.
    const uint32_t distance = id >= start ? id - start : kUniqueIdMask - (start - id);
    if (distance < window) taken[distance] = true;
  }
  for (std::size_t distance = 0; distance < window; ++distance) {
    if (taken[distance]) continue;
    const uint32_t candidate = static_cast<uint32_t>((start - 1 + distance) % kUniqueIdMask) + 1;
    uniqueIdSeed = (candidate + 1) & kUniqueIdMask;
    return candidate;
  }
  return 0;
}

void PdbDatabase::TakeUniqueId(uint32_t id) {
  id &= kUniqueIdMask;
  if (id >= (uniqueIdSeed & kUniqueIdMask) && id < kUniqueIdMask) uniqueIdSeed = id + 1;
}

bool ParsePdb(std::span<const uint8_t> bytes, PdbDatabase& database, std::string& error) {
  const std::size_t size = bytes.size();
  if (size < kHeaderSize) {
    return Fail(error, "the file is " + Number(size) + " bytes long, shorter than the " +
                           Number(kHeaderSize) + "-byte database header");
  }
  const uint8_t* data = bytes.data();

  const void* terminator = std::memchr(data, 0, kDatabaseNameSize);
  if (terminator == nullptr) return Fail(error, "the database name has no terminator");
  const std::size_t nameLength = static_cast<const uint8_t*>(terminator) - data;

  PdbDatabase parsed;
  parsed.name.assign(reinterpret_cast<const char*>(data), nameLength);
  parsed.attributes = ReadBigEndian16(data + kAttributesAt);
  parsed.version = ReadBigEndian16(data + kVersionAt);
  parsed.creationTime = ReadBigEndian32(data + kCreationTimeAt);
  parsed.modificationTime = ReadBigEndian32(data + kModificationTimeAt);
  parsed.backupTime = ReadBigEndian32(data + kBackupTimeAt);
  parsed.modificationNumber = ReadBigEndian32(data + kModificationNumberAt);
  const uint32_t appInfoOffset = ReadBigEndian32(data + kAppInfoAt);
  const uint32_t sortInfoOffset = ReadBigEndian32(data + kSortInfoAt);
  parsed.type = ReadBigEndian32(data + kTypeAt);
  parsed.creator = ReadBigEndian32(data + kCreatorAt);
  parsed.uniqueIdSeed = ReadBigEndian32(data + kUniqueIdSeedAt);
  // A chained record list would hide records this reader cannot see; refuse rather than lose them.
  if (ReadBigEndian32(data + kNextListAt) != 0) {
    return Fail(error, "the record list continues in a second list, which is not supported");
  }
  const std::size_t count = ReadBigEndian16(data + kRecordCountAt);

  const bool resources = parsed.IsResourceDatabase();
  const std::size_t entrySize = resources ? kResourceEntrySize : kRecordEntrySize;
  const std::size_t listEnd = kHeaderSize + count * entrySize;
  if (listEnd > size) {
    return Fail(error, "the record list of " + Number(count) + " entries ends at byte " +
                           Number(listEnd) + ", past the end of the " + Number(size) +
                           "-byte file");
  }

  // The blocks of the data area in file order; each runs up to the next one or the file's end.
  std::vector<Block> blocks;
  blocks.reserve(count + 2);
  if (appInfoOffset != 0) blocks.push_back({appInfoOffset, "the application info block"});
  if (sortInfoOffset != 0) blocks.push_back({sortInfoOffset, "the sort info block"});
  parsed.records.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + kHeaderSize + i * entrySize;
    PdbRecord& record = parsed.records[i];
    std::size_t offset;
    if (resources) {
      record.resourceType = ReadBigEndian32(entry);
      record.resourceId = ReadBigEndian16(entry + 4);
      offset = ReadBigEndian32(entry + 6);
    } else {
      offset = ReadBigEndian32(entry);
      record.attributes = entry[4];
      record.uniqueId = (uint32_t{entry[5]} << 16) | (uint32_t{entry[6]} << 8) | entry[7];
    }
    blocks.push_back({offset, (resources ? "resource " : "record ") + Number(i)});
  }

  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& block = blocks[i];
    if (block.offset < listEnd) {
      return Fail(error, block.what + " starts at byte " + Number(block.offset) +
                             ", inside the header or the record list (which end at byte " +
                             Number(listEnd) + ")");
    }
    if (block.offset > size) {
      return Fail(error, block.what + " starts at byte " + Number(block.offset) +
                             ", past the end of the " + Number(size) + "-byte file");
    }
    if (i > 0 && block.offset < blocks[i - 1].offset) {
      return Fail(error, block.what + " starts at byte " + Number(block.offset) + ", before " +
                             blocks[i - 1].what + " at byte " + Number(blocks[i - 1].offset));
    }
  }

  auto blockBytes = [&](std::size_t i) {
    const std::size_t end = i + 1 < blocks.size() ? blocks[i + 1].offset : size;
    return std::vector<uint8_t>(data + blocks[i].offset, data + end);
  };
  std::size_t next = 0;
  if (appInfoOffset != 0) parsed.appInfo = blockBytes(next++);
  if (sortInfoOffset != 0) parsed.sortInfo = blockBytes(next++);
  for (std::size_t i = 0; i < count; ++i) parsed.records[i].data = blockBytes(next++);

  database = std::move(parsed);
  error.clear();
  return true;
}

std::vector<uint8_t> SerializePdb(const PdbDatabase& database) {
  const bool resources = database.IsResourceDatabase();
  const std::size_t count = std::min(database.records.size(), kMaxEntries);
  const std::size_t entrySize = resources ? kResourceEntrySize : kRecordEntrySize;

  std::size_t total = kHeaderSize + count * entrySize + kGapSize + database.appInfo.size() +
                      database.sortInfo.size();
  for (std::size_t i = 0; i < count; ++i) total += database.records[i].data.size();
  std::vector<uint8_t> out(total, 0);
  uint8_t* data = out.data();

  // The name field is zero after the name: at most 31 characters and a terminator.
  std::copy_n(database.name.data(), std::min(database.name.size(), kDatabaseNameSize - 1), data);
  WriteBigEndian16(data + kAttributesAt, database.attributes);
  WriteBigEndian16(data + kVersionAt, database.version);
  WriteBigEndian32(data + kCreationTimeAt, database.creationTime);
  WriteBigEndian32(data + kModificationTimeAt, database.modificationTime);
  WriteBigEndian32(data + kBackupTimeAt, database.backupTime);
  WriteBigEndian32(data + kModificationNumberAt, database.modificationNumber);
  WriteBigEndian32(data + kTypeAt, database.type);
  WriteBigEndian32(data + kCreatorAt, database.creator);
  WriteBigEndian32(data + kUniqueIdSeedAt, database.uniqueIdSeed);
  WriteBigEndian32(data + kNextListAt, 0);
  WriteBigEndian16(data + kRecordCountAt, static_cast<uint16_t>(count));

  std::size_t offset = kHeaderSize + count * entrySize + kGapSize;
  auto place = [&](const std::vector<uint8_t>& block) {
    if (!block.empty()) std::memcpy(data + offset, block.data(), block.size());
    const std::size_t start = offset;
    offset += block.size();
    return static_cast<uint32_t>(start);
  };
  if (!database.appInfo.empty()) WriteBigEndian32(data + kAppInfoAt, place(database.appInfo));
  if (!database.sortInfo.empty()) WriteBigEndian32(data + kSortInfoAt, place(database.sortInfo));
  for (std::size_t i = 0; i < count; ++i) {
    const PdbRecord& record = database.records[i];
    uint8_t* entry = data + kHeaderSize + i * entrySize;
    const uint32_t at = place(record.data);
    if (resources) {
      WriteBigEndian32(entry, record.resourceType);
      WriteBigEndian16(entry + 4, record.resourceId);
      WriteBigEndian32(entry + 6, at);
    } else {
      WriteBigEndian32(entry, at);
      entry[4] = record.attributes;
      entry[5] = static_cast<uint8_t>(record.uniqueId >> 16);
      entry[6] = static_cast<uint8_t>(record.uniqueId >> 8);
      entry[7] = static_cast<uint8_t>(record.uniqueId);
    }
  }
  return out;
}

bool ReadPdbFile(const std::string& path, PdbDatabase& database, std::string& error) {
  // Non-blocking, so that a fifo in the folder cannot hang the reader before it is refused.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return Fail(error, path + ": " + std::strerror(errno));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    const int cause = errno;
    ::close(descriptor);
    return Fail(error, path + ": " + std::strerror(cause));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return Fail(error, path + ": not a regular file");
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int cause = errno;
      ::close(descriptor);
      return Fail(error, path + ": " + std::strerror(cause));
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(descriptor);
  if (!ParsePdb(bytes, database, error)) {
    error = path + ": damaged database file: " + error;
    return false;
  }
  return true;
}

bool WritePdbFile(const std::string& path, const PdbDatabase& database, std::string& error) {
  if (database.records.size() > kMaxEntries) {
    return Fail(error, path + ": " + Number(database.records.size()) +
                           " records are more than a database can hold (" + Number(kMaxEntries) +
                           ")");
  }
  if (database.name.size() >= kDatabaseNameSize) {
    return Fail(error, path + ": the database name \"" + database.name + "\" is longer than " +
                           Number(kDatabaseNameSize - 1) + " characters");
  }
  const std::vector<uint8_t> bytes = SerializePdb(database);
  platform::AtomicFile file;
  if (!file.Create(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
    return Fail(error, path + ": cannot be written: " + std::strerror(file.Error()));
  }
  error.clear();
  return true;
}

uint32_t PalmTimeNow() {
  // Palm OS keeps local time: the seconds since 1904 of the local date and time of day.
  const std::tm local = platform::LocalNow();
  std::tm copy = local;
  const int64_t since1970 = static_cast<int64_t>(::timegm(&copy));
  return static_cast<uint32_t>(since1970 + kPalmEpochOffset);
}

bool ParseCategoryBlock(std::span<const uint8_t> appInfo, CategoryBlock& block) {
  if (appInfo.size() < kCategoryBlockSize) return false;
  const uint8_t* data = appInfo.data();
  CategoryBlock parsed;
  parsed.renamed = ReadBigEndian16(data);
  std::memcpy(parsed.names, data + 2, sizeof parsed.names);
  std::memcpy(parsed.ids, data + 2 + sizeof parsed.names, sizeof parsed.ids);
  parsed.lastUniqueId = data[2 + sizeof parsed.names + sizeof parsed.ids];
  block = parsed;
  return true;
}

std::vector<uint8_t> SerializeCategoryBlock(const CategoryBlock& block) {
  std::vector<uint8_t> out(kCategoryBlockSize, 0);
  WriteBigEndian16(out.data(), block.renamed);
  std::memcpy(out.data() + 2, block.names, sizeof block.names);
  std::memcpy(out.data() + 2 + sizeof block.names, block.ids, sizeof block.ids);
  out[2 + sizeof block.names + sizeof block.ids] = block.lastUniqueId;
  return out;
}

}  // namespace palm
