/*
 * Turns Palm database files into PdbDatabase values and back, either whole in memory or record by
 * record. ParseLayout reads and checks the header and record list for both ParsePdb, which then
 * copies the blocks out, and PdbFileReader, which keeps the file open and fetches record bytes on
 * request. SerializeLayout is its counterpart for writing: it computes offsets from sizes alone,
 * so its callers must append the application info, the sort info and the records in exactly that
 * order. Functions that can fail answer false with a message and hand over their result only at
 * the end, so a failed parse leaves the caller's value as it was.
 */
#include "palm/pdb/PdbFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <utility>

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
// A record entry is a 4-byte offset, one attribute byte and a 3-byte unique id.
constexpr std::size_t kRecordEntrySize = 8;
// A resource entry is a 4-byte type, a 2-byte id and a 4-byte offset, so the offset comes last
// here but first in a record entry.
constexpr std::size_t kResourceEntrySize = 10;
// Two zero bytes written between the record list and the first block. Reading does not insist on
// them: a block may start right at the list's end.
constexpr std::size_t kGapSize = 2;
// Unique ids have 24 bits. As 0 is not a valid id, this is also the number of ids there are, which
// NewUniqueId uses as its modulus.
constexpr uint32_t kUniqueIdMask = 0x00FFFFFF;
// The header counts entries in a 16-bit field, hence 65535.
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

// Always answers false, so that a caller can set the message and return in one statement.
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
  // With n records n + 1 candidates suffice; the cap keeps the window from going round the ids
  // more than once.
  const std::size_t window = std::min<std::size_t>(records.size() + 1, kUniqueIdMask);
  std::vector<bool> taken(window, false);
  for (const PdbRecord& record : records) {
    const uint32_t id = record.uniqueId & kUniqueIdMask;
    // An id of 0 stands for none and blocks no candidate.
    if (id == 0) continue;
    // How many candidates after the start this id comes, counting over the ids 1 to the top.
    const uint32_t distance = id >= start ? id - start : kUniqueIdMask - (start - id);
    // Ids further away than the window cannot affect the answer. Two records with the same id just
    // mark the same slot.
    if (distance < window) taken[distance] = true;
  }
  for (std::size_t distance = 0; distance < window; ++distance) {
    if (taken[distance]) continue;
    // Shifting to a zero base before the modulo and back after it skips 0 on the wrap. With start
    // 0xFFFFFE, distance 1 gives 0xFFFFFF and distance 2 gives 1, matching the distance computed
    // for id 1 above.
    const uint32_t candidate = static_cast<uint32_t>((start - 1 + distance) % kUniqueIdMask) + 1;
    // After 0xFFFFFF the seed becomes 0, which the next call reads as 1.
    uniqueIdSeed = (candidate + 1) & kUniqueIdMask;
    return candidate;
  }
  // Reached only when the window spans all 0xFFFFFF ids and each one is in use; callers must take
  // 0 as no id.
  return 0;
}

// Moves the seed past an id that came from elsewhere, so later searches start beyond it. The seed
// never moves back, and the top id leaves it alone because there is nothing above it; NewUniqueId
// still steps over that id through its search.
void PdbDatabase::TakeUniqueId(uint32_t id) {
  id &= kUniqueIdMask;
  if (id >= (uniqueIdSeed & kUniqueIdMask) && id < kUniqueIdMask) uniqueIdSeed = id + 1;
}

namespace {

// What the header and the record list say of a file of fileSize bytes: the header fields, each
// record's entry (its bytes run up to the next block or the file's end) and where the info
// blocks lie. prefix holds the file's first bytes, at least through the record list when the file
// is that long. Checks every offset as ParsePdb does.
struct Layout {
  PdbDatabase header;  // without the records and the info blocks
  std::vector<PdbRecordEntry> entries;
  std::size_t appInfoOffset = 0, appInfoSize = 0;
  std::size_t sortInfoOffset = 0, sortInfoSize = 0;
};

// size is the length of the whole file, while prefix may stop after the record list. Blocks are
// therefore checked against size and their bytes are never touched here.
bool ParseLayout(std::span<const uint8_t> prefix, std::size_t size, Layout& layout,
                 std::string& error) {
  if (size < kHeaderSize) {
    return Fail(error, "the file is " + Number(size) + " bytes long, shorter than the " +
                           Number(kHeaderSize) + "-byte database header");
  }
  const uint8_t* data = prefix.data();

  // The search stays inside the name field, so a name without a terminator is refused instead of
  // running on into the attributes.
  const void* terminator = std::memchr(data, 0, kDatabaseNameSize);
  if (terminator == nullptr) return Fail(error, "the database name has no terminator");
  const std::size_t nameLength = static_cast<const uint8_t*>(terminator) - data;

  // Filled on the side and moved into layout at the very end, so that a refusal halfway leaves the
  // caller's layout unchanged.
  Layout parsed;
  PdbDatabase& header = parsed.header;
  header.name.assign(reinterpret_cast<const char*>(data), nameLength);
  header.attributes = ReadBigEndian16(data + kAttributesAt);
  header.version = ReadBigEndian16(data + kVersionAt);
  header.creationTime = ReadBigEndian32(data + kCreationTimeAt);
  header.modificationTime = ReadBigEndian32(data + kModificationTimeAt);
  header.backupTime = ReadBigEndian32(data + kBackupTimeAt);
  header.modificationNumber = ReadBigEndian32(data + kModificationNumberAt);
  const uint32_t appInfoOffset = ReadBigEndian32(data + kAppInfoAt);
  const uint32_t sortInfoOffset = ReadBigEndian32(data + kSortInfoAt);
  header.type = ReadBigEndian32(data + kTypeAt);
  header.creator = ReadBigEndian32(data + kCreatorAt);
  header.uniqueIdSeed = ReadBigEndian32(data + kUniqueIdSeedAt);
  // A chained record list would hide records this reader cannot see; refuse rather than lose them.
  if (ReadBigEndian32(data + kNextListAt) != 0) {
    return Fail(error, "the record list continues in a second list, which is not supported");
  }
  const std::size_t count = ReadBigEndian16(data + kRecordCountAt);

  // Decides the shape of every entry, so it has to come after the header fields are filled in.
  const bool resources = header.IsResourceDatabase();
  const std::size_t entrySize = resources ? kResourceEntrySize : kRecordEntrySize;
  // Three records end the list at 78 + 3 * 8 = 102, three resources at 78 + 3 * 10 = 108.
  const std::size_t listEnd = kHeaderSize + count * entrySize;
  // Must precede the loop over the entries, which reads the list without further checks.
  if (listEnd > size) {
    return Fail(error, "the record list of " + Number(count) + " entries ends at byte " +
                           Number(listEnd) + ", past the end of the " + Number(size) +
                           "-byte file");
  }

  // The blocks of the data area in file order; each runs up to the next one or the file's end.
  std::vector<Block> blocks;
  blocks.reserve(count + 2);
  // An offset of 0 means the database has no such block. The info blocks go in ahead of the
  // records, and the size computation below relies on this order.
  if (appInfoOffset != 0) blocks.push_back({appInfoOffset, "the application info block"});
  if (sortInfoOffset != 0) blocks.push_back({sortInfoOffset, "the sort info block"});
  parsed.entries.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + kHeaderSize + i * entrySize;
    PdbRecordEntry& record = parsed.entries[i];
    std::size_t offset;
    if (resources) {
      record.resourceType = ReadBigEndian32(entry);
      record.resourceId = ReadBigEndian16(entry + 4);
      offset = ReadBigEndian32(entry + 6);
    } else {
      offset = ReadBigEndian32(entry);
      record.attributes = entry[4];
      // The id is three big-endian bytes: 0x01, 0x02, 0x03 make 0x010203.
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
    // A block may start exactly at the file's end; it is then empty.
    if (block.offset > size) {
      return Fail(error, block.what + " starts at byte " + Number(block.offset) +
                             ", past the end of the " + Number(size) + "-byte file");
    }
    // Equal offsets are allowed and make the earlier block empty. Ascending order is what keeps
    // the subtraction in blockSize from wrapping below zero.
    if (i > 0 && block.offset < blocks[i - 1].offset) {
      return Fail(error, block.what + " starts at byte " + Number(block.offset) + ", before " +
                             blocks[i - 1].what + " at byte " + Number(blocks[i - 1].offset));
    }
  }

  // Blocks at 104 and 120 in a 150-byte file get 16 and 30 bytes. Bytes between the end of the
  // data proper and the next block count as part of the earlier block, since the file stores no
  // sizes.
  auto blockSize = [&](std::size_t i) {
    const std::size_t end = i + 1 < blocks.size() ? blocks[i + 1].offset : size;
    return end - blocks[i].offset;
  };
  // Walks blocks in the order they were pushed, so an absent info block must not advance it;
  // otherwise each record would get its neighbour's offset.
  std::size_t next = 0;
  if (appInfoOffset != 0) {
    parsed.appInfoOffset = appInfoOffset;
    parsed.appInfoSize = blockSize(next++);
  }
  if (sortInfoOffset != 0) {
    parsed.sortInfoOffset = sortInfoOffset;
    parsed.sortInfoSize = blockSize(next++);
  }
  for (std::size_t i = 0; i < count; ++i, ++next) {
    parsed.entries[i].offset = static_cast<uint32_t>(blocks[next].offset);
    parsed.entries[i].size = static_cast<uint32_t>(blockSize(next));
  }
  layout = std::move(parsed);
  return true;
}

// The header, the record list and the gap of a database whose records (count of them, entryOf
// giving each one's entry, of which the size counts) follow its info blocks.
template <typename EntryOf>
std::vector<uint8_t> SerializeLayout(const PdbDatabase& database, std::size_t count,
                                     EntryOf entryOf) {
  const bool resources = database.IsResourceDatabase();
  const std::size_t entrySize = resources ? kResourceEntrySize : kRecordEntrySize;
  // Zero-filled, which supplies the gap, the name's padding and the 0 offsets of absent info
  // blocks.
  std::vector<uint8_t> out(kHeaderSize + count * entrySize + kGapSize, 0);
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
  // Callers keep count within kMaxEntries, so the cast loses nothing.
  WriteBigEndian16(data + kRecordCountAt, static_cast<uint16_t>(count));

  // The first block follows the gap. Two records of 10 and 5 bytes without info blocks make 78 +
  // 16 + 2 = 96 bytes of layout, so they start at 96 and 106 and the file ends at 111.
  std::size_t offset = out.size();
  // An empty block is written as absent, so a file with an empty block at a non-zero offset comes
  // back with offset 0.
  if (!database.appInfo.empty()) {
    WriteBigEndian32(data + kAppInfoAt, static_cast<uint32_t>(offset));
    offset += database.appInfo.size();
  }
  if (!database.sortInfo.empty()) {
    WriteBigEndian32(data + kSortInfoAt, static_cast<uint32_t>(offset));
    offset += database.sortInfo.size();
  }
  for (std::size_t i = 0; i < count; ++i) {
    const PdbRecordEntry record = entryOf(i);
    uint8_t* entry = data + kHeaderSize + i * entrySize;
    const auto at = static_cast<uint32_t>(offset);
    offset += record.size;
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

// The offset stays 0 because SerializeLayout works out offsets itself and reads only the size.
PdbRecordEntry EntryOf(const PdbRecord& record) {
  return {record.attributes,
          record.uniqueId,
          record.resourceType,
          record.resourceId,
          0,
          static_cast<uint32_t>(record.data.size())};
}

// The records of a database in memory, as a source for the streamed write.
class InMemoryRecords final : public PdbRecordSource {
 public:
  // Keeps a reference, so the vector must outlive this object and stay unchanged during the write.
  explicit InMemoryRecords(const std::vector<PdbRecord>& records) : records_(records) {}
  std::size_t Count() const override { return records_.size(); }
  PdbRecordEntry Entry(std::size_t index) const override { return EntryOf(records_[index]); }
  bool Write(std::size_t index, const Sink& write, std::string& /*error*/) override {
    return write(records_[index].data);
  }

 private:
  const std::vector<PdbRecord>& records_;
};

// Opens a file for reading without letting a fifo hang the reader, and only when it is a
// regular file; answers the descriptor and its size, or -1 with a message.
int OpenRegularFile(const std::string& path, std::size_t& size, std::string& error) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    Fail(error, path + ": " + std::strerror(errno));
    return -1;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    // Saved first, since close may overwrite errno.
    const int cause = errno;
    ::close(descriptor);
    Fail(error, path + ": " + std::strerror(cause));
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(descriptor);
    Fail(error, path + ": not a regular file");
    return -1;
  }
  // From here on the caller owns the descriptor and has to close it.
  size = static_cast<std::size_t>(status.st_size);
  return descriptor;
}

// Reads exactly out.size() bytes at offset; a file that ends sooner is an error.
bool ReadAt(int descriptor, std::size_t offset, std::span<uint8_t> out, const std::string& path,
            std::string& error) {
  std::size_t done = 0;
  while (done < out.size()) {
    // pread takes its own offset and leaves the file position alone, so reads do not depend on one
    // another. It may return less than asked, hence the loop; an empty out succeeds without a
    // read.
    const ssize_t got = ::pread(descriptor, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(error, path + ": " + std::strerror(errno));
    }
    if (got == 0) return Fail(error, path + ": the file ended early; was it changed in place?");
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

bool ParsePdb(std::span<const uint8_t> bytes, PdbDatabase& database, std::string& error) {
  Layout layout;
  if (!ParseLayout(bytes, bytes.size(), layout, error)) return false;
  const uint8_t* data = bytes.data();
  PdbDatabase parsed = std::move(layout.header);
  // An absent block has offset 0 and size 0 and so yields an empty vector.
  parsed.appInfo.assign(data + layout.appInfoOffset,
                        data + layout.appInfoOffset + layout.appInfoSize);
  parsed.sortInfo.assign(data + layout.sortInfoOffset,
                         data + layout.sortInfoOffset + layout.sortInfoSize);
  parsed.records.resize(layout.entries.size());
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const PdbRecordEntry& entry = layout.entries[i];
    PdbRecord& record = parsed.records[i];
    record.attributes = entry.attributes;
    record.uniqueId = entry.uniqueId;
    record.resourceType = entry.resourceType;
    record.resourceId = entry.resourceId;
    record.data.assign(data + entry.offset, data + entry.offset + entry.size);
  }
  database = std::move(parsed);
  error.clear();
  return true;
}

std::vector<uint8_t> SerializePdb(const PdbDatabase& database) {
  // Entries past 65535 are left out here, and SerializeLayout cuts a long name; WritePdbFile
  // refuses both instead.
  const std::size_t count = std::min(database.records.size(), kMaxEntries);
  std::vector<uint8_t> out =
      SerializeLayout(database, count, [&](std::size_t i) { return EntryOf(database.records[i]); });
  out.insert(out.end(), database.appInfo.begin(), database.appInfo.end());
  out.insert(out.end(), database.sortInfo.begin(), database.sortInfo.end());
  for (std::size_t i = 0; i < count; ++i) {
    const std::vector<uint8_t>& data = database.records[i].data;
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

bool ReadPdbFile(const std::string& path, PdbDatabase& database, std::string& error) {
  std::size_t size = 0;
  const int descriptor = OpenRegularFile(path, size, error);
  if (descriptor < 0) return false;
  std::vector<uint8_t> bytes;
  // The size only sets the reservation. Reading goes on to the end of the file, and the parse uses
  // the bytes that actually arrived.
  bytes.reserve(size);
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
  InMemoryRecords records(database.records);
  return WritePdbFile(path, database, records, error);
}

// The records come from the source alone; header.records is ignored. All limits are checked before
// the file is created.
bool WritePdbFile(const std::string& path, const PdbDatabase& header, PdbRecordSource& records,
                  std::string& error) {
  const std::size_t count = records.Count();
  if (count > kMaxEntries) {
    return Fail(error, path + ": " + Number(count) +
                           " records are more than a database can hold (" + Number(kMaxEntries) +
                           ")");
  }
  if (header.name.size() >= kDatabaseNameSize) {
    return Fail(error, path + ": the database name \"" + header.name + "\" is longer than " +
                           Number(kDatabaseNameSize - 1) + " characters");
  }
  std::vector<PdbRecordEntry> entries;
  entries.reserve(count);
  // Offsets in the file are 32 bits: past that, records would land where others lie.
  const std::size_t entrySize = header.IsResourceDatabase() ? kResourceEntrySize : kRecordEntrySize;
  // 64 bits wide, so that adding up to 65535 sizes of 32 bits each cannot wrap before the
  // comparison.
  uint64_t total =
      kHeaderSize + count * entrySize + kGapSize + header.appInfo.size() + header.sortInfo.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Each entry is fetched once and kept, so the offsets written and the later length check rest
    // on the same sizes.
    entries.push_back(records.Entry(i));
    total += entries.back().size;
  }
  if (total > std::numeric_limits<uint32_t>::max()) {
    return Fail(error, path + ": the records are more than a database file can hold (4 GiB)");
  }
  const std::vector<uint8_t> layout =
      SerializeLayout(header, count, [&](std::size_t i) { return entries[i]; });

  platform::AtomicFile file;
  auto put = [&](std::span<const uint8_t> bytes) {
    return bytes.empty() || file.Write(bytes.data(), bytes.size());
  };
  auto cannotWrite = [&] {
    return Fail(error, path + ": cannot be written: " + std::strerror(file.Error()));
  };
  if (!file.Create(path) || !put(layout) || !put(header.appInfo) || !put(header.sortInfo)) {
    return cannotWrite();
  }
  for (std::size_t i = 0; i < count; ++i) {
    // A record must come whole and no longer than its entry says, or every offset after it
    // would be wrong.
    std::size_t given = 0;
    bool written = true;
    const PdbRecordSource::Sink sink = [&](std::span<const uint8_t> bytes) {
      given += bytes.size();
      // A piece that would overrun the entry is not written at all, and false tells the source to
      // stop.
      written = given <= entries[i].size && put(bytes);
      return written;
    };
    std::string cause;
    if (!records.Write(i, sink, cause) || !written || given != entries[i].size) {
      // A refusal within the announced size came from the file, so its error is reported.
      // Otherwise the source failed or gave the wrong number of bytes, and its own message is
      // preferred if it left one.
      if (!written && given <= entries[i].size) return cannotWrite();
      return Fail(error, path + ": cannot be written: record " + Number(i) + ": " +
                             (cause.empty() ? "its bytes do not match its size" : cause));
    }
  }
  // Reached only after every record matched its entry; the earlier returns leave the file
  // uncommitted.
  if (!file.Commit()) return cannotWrite();
  error.clear();
  return true;
}

PdbFileReader::~PdbFileReader() { Close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
PdbFileReader::PdbFileReader(PdbFileReader&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      header_(std::move(other.header_)),
      entries_(std::move(other.entries_)) {}

PdbFileReader& PdbFileReader::operator=(PdbFileReader&& other) noexcept {
  // Without this test, assigning a reader to itself would close its own file.
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    header_ = std::move(other.header_);
    entries_ = std::move(other.entries_);
  }
  return *this;
}

void PdbFileReader::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  // Makes a second Close harmless and lets Read notice that nothing is open.
  descriptor_ = -1;
}

bool PdbFileReader::Open(const std::string& path, std::string& error) {
  // The earlier file is given up first, so a failed Open leaves the reader closed.
  Close();
  std::size_t size = 0;
  const int descriptor = OpenRegularFile(path, size, error);
  if (descriptor < 0) return false;
  auto fail = [&](std::string message) {
    ::close(descriptor);
    return Fail(error, std::move(message));
  };
  // The header and the longest record list there can be, or the whole file when it is shorter.
  std::vector<uint8_t> prefix(std::min(size, kHeaderSize + kMaxEntries * kResourceEntrySize));
  std::string cause;
  if (!ReadAt(descriptor, 0, prefix, path, cause)) return fail(cause);
  Layout layout;
  // The prefix is sized for 65535 of the longer resource entries, 655428 bytes, because the entry
  // shape and count are not known before parsing.
  if (!ParseLayout(prefix, size, layout, cause)) {
    return fail(path + ": damaged database file: " + cause);
  }
  prefix = {};
  layout.header.appInfo.resize(layout.appInfoSize);
  layout.header.sortInfo.resize(layout.sortInfoSize);
  if (!ReadAt(descriptor, layout.appInfoOffset, layout.header.appInfo, path, cause) ||
      !ReadAt(descriptor, layout.sortInfoOffset, layout.header.sortInfo, path, cause)) {
    return fail(cause);
  }
  // The members change only now that nothing can fail any more; until here the lambda above closes
  // the descriptor on each error.
  path_ = path;
  descriptor_ = descriptor;
  header_ = std::move(layout.header);
  entries_ = std::move(layout.entries);
  error.clear();
  return true;
}

// The range is checked against the entry alone, so the entry must be one of this reader's own.
// Since ReadAt keeps no position, records can be read in any order.
bool PdbFileReader::Read(const PdbRecordEntry& entry, std::size_t from, std::span<uint8_t> out,
                         std::string& error) const {
  if (descriptor_ < 0) return Fail(error, "no database file is open");
  // Testing from first keeps the subtraction from wrapping. In a 10-byte record, from 8 allows at
  // most 2 bytes, and from 10 only an empty read.
  if (from > entry.size || out.size() > entry.size - from) {
    return Fail(error, path_ + ": a read past the end of a record");
  }
  return ReadAt(descriptor_, entry.offset + from, out, path_, error);
}

uint32_t PalmTimeNow() {
  // Palm OS keeps local time: the seconds since 1904 of the local date and time of day.
  const std::tm local = platform::LocalNow();
  std::tm copy = local;
  // timegm takes the fields as UTC, so no zone offset is applied and the local clock reading
  // survives: local midnight on 1 January 1970 gives 0 here and 2082844800 in the result. It may
  // adjust its argument, hence the copy.
  const int64_t since1970 = static_cast<int64_t>(::timegm(&copy));
  return static_cast<uint32_t>(since1970 + kPalmEpochOffset);
}

// A longer block is accepted, as application data may follow the categories; a shorter one is
// refused and leaves block untouched.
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

// Mirrors ParseCategoryBlock field by field, so the offsets in both must change together. The
// result holds the category part only; a caller with further application data has to keep that
// itself.
std::vector<uint8_t> SerializeCategoryBlock(const CategoryBlock& block) {
  std::vector<uint8_t> out(kCategoryBlockSize, 0);
  WriteBigEndian16(out.data(), block.renamed);
  std::memcpy(out.data() + 2, block.names, sizeof block.names);
  std::memcpy(out.data() + 2 + sizeof block.names, block.ids, sizeof block.ids);
  out[2 + sizeof block.names + sizeof block.ids] = block.lastUniqueId;
  return out;
}

}  // namespace palm
