// The Sync Manager of the emulated HotSync Manager. The handheld is a folder of .pdb files. When a
// conduit opens a database only its header, record list and info blocks are read; a record's
// bytes are read from the file when the conduit reads the record, and what the conduit writes is
// kept aside (RecordSpill) until the database is closed (or the HotSync ends with it still open).
// Then a changed database is written back, atomically, record by record: the written records
// from where they were kept, the others straight from the old file, and the link kept alive
// while it is written. Memory holds the record list, not the records.
#include "palm/SyncManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "palm/HotSyncSession.h"
#include "palm/pdb/PdbFile.h"
#include "palm/sync20/RecordSpill.h"
#include "platform/Clock.h"

namespace palm {
namespace {

constexpr uint32_t kApiMajor = 2;
constexpr uint32_t kApiMinor = 1;
// Handles have to fit in a uint8_t. 0 is left out because FreeHandle answers it when all are
// taken.
constexpr int kFirstHandle = 1;
constexpr int kLastHandle = 255;
// Unique IDs have 24 bits; SyncWriteRec refuses a larger one.
constexpr uint32_t kMaxUniqueId = 0x00FFFFFF;
constexpr std::size_t kMaxRecords = UINT16_MAX;  // the record count of a file is 16 bits
// An attribute byte holds the flags in its upper four bits and the category, 0 to 15, in the lower
// four.
constexpr uint8_t kFlagsMask = 0xF0;
constexpr int16_t kLastCategory = 15;

// A record of an open database: its bytes stay in the database's file until a conduit writes it,
// then they are those kept in the database's spill.
struct Record {
  PdbRecordEntry entry;  // attributes, id and size; while !written, where its bytes lie in the file
  bool written = false;
  uint64_t keptAt = 0;  // where its bytes start in the spill, once written

  uint8_t Category() const { return entry.attributes & kCategoryMask; }
};

struct OpenDatabase {
  explicit OpenDatabase(const std::string& folder) : spill(folder) {}

  std::string path;
  std::string name;
  PdbDatabase header;  // the header fields and the info blocks; the records are in records
  PdbFileReader file;  // the file as it was opened; closed for a database made in this HotSync
  std::vector<Record> records;
  std::unordered_map<uint32_t, std::size_t> indexOfId;  // the first record carrying each id
  RecordSpill spill;                                    // the bytes of the records written
  bool writable = false;
  // Set by the operations that alter the copy and cleared after a successful write; while it is
  // false, WriteBack leaves the file alone.
  bool changed = false;
  std::size_t nextModified = 0;  // where SyncReadNextModifiedRec goes on
  // Where SyncReadNextRecInCategory goes on: one position per open database, whatever category is
  // asked for.
  std::size_t nextInCategory = 0;
};

// The state of one HotSync. HotSyncSessionBegin puts a fresh Session here, so a field added with a
// default value starts from it each time.
struct Session {
  bool active = false;
  std::string folder;  // ends in "/"
  uint32_t linkTimeoutMs = 0;
  platform::SteadyTime lastExchange;
  // Stays set for the rest of the HotSync; no later call brings the link back.
  bool linkLost = false;
  uint32_t longestSilenceMs = 0;
  uint32_t exchanges = 0;
  bool writeBackFailed = false;  // a database could not be written back during the HotSync
  bool registered = false;
  uint32_t conduitHandle = 0;
  uint32_t lastConduitHandle = 0;
  // Keyed by handle. A std::map keeps its entries in place, so a pointer from Find survives the
  // adding or erasing of other entries.
  std::map<uint8_t, OpenDatabase> open;
};

// Guards the session and the yield handler. The helpers that touch the session expect it to be
// held, except ReadNext, which takes it itself. It is not recursive, so a function that locks it
// must not call another that does.
std::mutex mutex;
Session session;
// Kept outside Session, so the handler stays in place from one HotSync to the next.
void (*yieldHandler)(void*, uint16_t) = nullptr;
void* yieldContext = nullptr;

// The messages behind kSyncErrStorage go to standard error, where the manager's user sees
// them; the conduit only gets the code.
void ReportStorageProblem(const std::string& message) {
  std::fprintf(stderr, "sync20: %s\n", message.c_str());
  std::fflush(stderr);
}

// Measures the silence since the last exchange and drops the link when it passed the time-out
// (a time-out of 0 never drops it). Answers whether the link is still up.
bool LinkStillUp(platform::SteadyTime now) {
  if (session.linkLost) return false;
  const auto silence =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - session.lastExchange).count();
  // A negative span counts as 0, and one too long for 32 bits is capped instead of wrapping round
  // to a short silence.
  const uint32_t silenceMs =
      static_cast<uint32_t>(std::clamp<int64_t>(silence, 0, int64_t{UINT32_MAX}));
  // Recorded before the test, so the report includes the silence that lost the link. With a
  // time-out of 20000, a silence of 20000 ms keeps the link and 20001 ms drops it.
  session.longestSilenceMs = std::max(session.longestSilenceMs, silenceMs);
  if (session.linkTimeoutMs != 0 && silenceMs > session.linkTimeoutMs) session.linkLost = true;
  return !session.linkLost;
}

// Work on the handheld that grows with its records (storing a big database) talks over the link
// as it goes, as a real transfer does, so the link stays up however long the work is.
void KeepLinkAlive() {
  const platform::SteadyTime now = platform::CurrentClock().SteadyNow();
  if (LinkStillUp(now)) session.lastExchange = now;
}

// One exchange over the link. The caller holds the mutex.
int32_t Exchange() {
  // The link is judged against the previous exchange before lastExchange moves on; a call that
  // finds it lost is not counted. The time is taken at the start of a call, so the work that the
  // call then does adds to the next silence.
  if (!session.active) return kSyncErrNoHotSync;
  const platform::SteadyTime now = platform::CurrentClock().SteadyNow();
  if (!LinkStillUp(now)) return kSyncErrLinkLost;
  session.lastExchange = now;
  ++session.exchanges;
  return 0;
}

// An exchange that needs a registered conduit.
int32_t RegisteredExchange() {
  // The exchange comes first, so a call refused for lack of a registration still counts and keeps
  // the link up.
  if (const int32_t result = Exchange(); result != 0) return result;
  return session.registered ? 0 : kSyncErrNotRegistered;
}

// The pointer holds while the caller keeps the mutex and the entry is not erased; null means that
// the handle is not open.
OpenDatabase* Find(uint8_t handle) {
  const auto found = session.open.find(handle);
  return found == session.open.end() ? nullptr : &found->second;
}

// Database names become file names inside the handheld folder, so they must stay inside it.
bool IsValidDatabaseName(const char* name) {
  if (name == nullptr) return false;
  // strnlen looks at kDatabaseNameSize bytes at most, so a name without a terminator in that range
  // is refused. The longest valid name is one byte shorter than that size.
  const std::size_t length = ::strnlen(name, kDatabaseNameSize);
  if (length == 0 || length >= kDatabaseNameSize) return false;
  const std::string_view text(name, length);
  if (text == "." || text == "..") return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    // char may be signed; without the cast, bytes from 0x80 up would be negative, compare below
    // 0x20 and be refused. They are allowed in names.
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || byte < 0x20 || byte == 0x7F;
  });
}

// lstat does not follow links, so a dangling link counts as there. So does a path that cannot be
// examined for a reason other than ENOENT; SyncCreateDB then answers kSyncErrExists instead of
// writing to it.
bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

// A record database is <name>.pdb, a resource database (an installed application) <name>.prc;
// both share one name space, as on the handheld. Empty when neither file is there.
std::string DatabasePath(const std::string& name) {
  for (const char* suffix : {".pdb", ".prc"}) {
    std::string path = session.folder + name + suffix;
    if (Exists(path)) return path;
  }
  return {};
}

// Two copies of one database in memory would overwrite each other's changes on write-back, so
// SyncOpenDB and SyncCreateDB ask here first.
bool IsOpenByName(const std::string& name) {
  return std::any_of(session.open.begin(), session.open.end(),
                     [&](const auto& entry) { return entry.second.name == name; });
}

// Gives the lowest free handle, so the number of a closed database is soon used again. The counter
// is an int because a uint8_t would wrap from 255 to 0 and the loop could run on for ever.
int FreeHandle() {
  for (int handle = kFirstHandle; handle <= kLastHandle; ++handle) {
    if (session.open.count(static_cast<uint8_t>(handle)) == 0) return handle;
  }
  return 0;
}

// Part of a record's bytes, from the file or the spill.
bool ReadRecordBytes(OpenDatabase& open, const Record& record, std::size_t from,
                     std::span<uint8_t> out, std::string& error) {
  return record.written ? open.spill.Read(record.keptAt + from, out, error)
                        : open.file.Read(record.entry, from, out, error);
}

// The records of an open database as its write-back takes them, each copied a piece at a time
// from the file or the spill, the link kept alive between pieces.
class WriteBackRecords final : public PdbRecordSource {
 public:
  explicit WriteBackRecords(OpenDatabase& open) : open_(open) {}

  std::size_t Count() const override { return open_.records.size(); }

  PdbRecordEntry Entry(std::size_t index) const override { return open_.records[index].entry; }

  bool Write(std::size_t index, const Sink& write, std::string& error) override {
    KeepLinkAlive();
    const Record& record = open_.records[index];
    for (std::size_t from = 0; from < record.entry.size; from += kCopyPiece) {
      const std::size_t length = std::min<std::size_t>(kCopyPiece, record.entry.size - from);
      piece_.resize(length);
      if (!ReadRecordBytes(open_, record, from, piece_, error) || !write(piece_)) return false;
      KeepLinkAlive();
    }
    return true;
  }

 private:
  static constexpr std::size_t kCopyPiece = 256 * 1024;
  OpenDatabase& open_;
  std::vector<uint8_t> piece_;
};

// Writes a changed database back to its file; the old file stays whole when that fails.
int32_t WriteBack(OpenDatabase& open) {
  if (!open.changed) return 0;
  open.header.modificationTime = PalmTimeNow();
  ++open.header.modificationNumber;
  WriteBackRecords records(open);
  std::string error;
  const bool written = WritePdbFile(open.path, open.header, records, error);
  // The handheld answers once the database is stored.
  KeepLinkAlive();
  if (!written) {
    ReportStorageProblem(error);
    session.writeBackFailed = true;
    return kSyncErrStorage;
  }
  open.changed = false;
  return 0;
}

// Closes every open database, writing back the changed ones; kSyncErrStorage when any failed.
int32_t CloseAll() {
  // One failed write does not stop the loop, so the other databases still reach their files. The
  // map is emptied either way.
  int32_t result = 0;
  for (auto& entry : session.open) {
    if (WriteBack(entry.second) != 0) result = kSyncErrStorage;
  }
  session.open.clear();
  return result;
}

// The record operations work on record databases (not on .prc resources).
int32_t FindRecordDatabase(uint8_t handle, OpenDatabase*& open) {
  open = Find(handle);
  if (open == nullptr || open->header.IsResourceDatabase()) return kSyncErrBadArgument;
  return 0;
}

bool CategoryMatches(int16_t wanted, const Record& record) {
  return wanted == kSyncAllCategories || wanted == record.Category();
}

// For reads, which may ask for all categories. SyncWriteRec has its own check, since a stored
// record needs one definite category.
bool IsWantedCategory(int16_t category) {
  return category == kSyncAllCategories || (category >= 0 && category <= kLastCategory);
}

// The record as the conduit reads it, its bytes as far as the buffer holds them; false when the
// file cannot give them.
bool FillRecord(SyncRawRecord& out, OpenDatabase& open, std::size_t index) {
  const Record& record = open.records[index];
  const std::size_t copied = std::min<std::size_t>(record.entry.size, out.bufferCapacity);
  std::string error;
  if (copied > 0 && !ReadRecordBytes(open, record, 0, std::span(out.buffer, copied), error)) {
    ReportStorageProblem(error);
    return false;
  }
  out.recordId = record.entry.uniqueId;
  out.recordIndex = static_cast<uint16_t>(index);
  out.attributes = record.entry.attributes & kFlagsMask;
  out.category = record.Category();
  out.recordSize = record.entry.size;
  return true;
}

// The first id from the seed on (wrapping past the top, never 0) that no record carries; the seed
// goes on past it. Runs of ids in use at the seed are passed once, as the seed moves past them.
uint32_t NewUniqueId(OpenDatabase& open) {
  uint32_t& seed = open.header.uniqueIdSeed;
  uint32_t candidate = (seed & kMaxUniqueId) == 0 ? 1 : seed & kMaxUniqueId;
  // With n records, one of the first n + 1 candidates is free.
  const std::size_t window = std::min<std::size_t>(open.records.size() + 1, kMaxUniqueId);
  for (std::size_t tried = 0; tried < window; ++tried) {
    if (!open.indexOfId.contains(candidate)) {
      seed = (candidate + 1) & kMaxUniqueId;
      return candidate;
    }
    candidate = candidate == kMaxUniqueId ? 1 : candidate + 1;
  }
  return 0;
}

// Reads the next record from cursor on that the filter accepts.
template <typename Filter>
int32_t ReadNext(SyncRawRecord* record, std::size_t OpenDatabase::*cursor, Filter accepts) {
  std::lock_guard<std::mutex> lock(mutex);
  if (const int32_t result = RegisteredExchange(); result != 0) return result;
  if (record == nullptr) return kSyncErrBadArgument;
  if (record->buffer == nullptr && record->bufferCapacity > 0) return kSyncErrBadArgument;
  if (!IsWantedCategory(record->category)) return kSyncErrBadArgument;
  OpenDatabase* open = nullptr;
  if (const int32_t result = FindRecordDatabase(record->databaseHandle, open); result != 0) {
    return result;
  }
  const std::vector<Record>& records = open->records;
  for (std::size_t i = open->*cursor; i < records.size(); ++i) {
    if (CategoryMatches(record->category, records[i]) && accepts(records[i])) {
      if (!FillRecord(*record, *open, i)) return kSyncErrStorage;
      open->*cursor = i + 1;
      return 0;
    }
  }
  open->*cursor = records.size();
  return kSyncErrNoMoreRecords;
}

}  // namespace
}  // namespace palm

using namespace palm;

extern "C" {

int32_t HotSyncSessionBegin(const char* handheldFolder, uint32_t linkTimeoutMs) {
  if (handheldFolder == nullptr || *handheldFolder == '\0') return kSyncErrBadArgument;
  std::lock_guard<std::mutex> lock(mutex);
  if (session.active) return kSyncErrUnknown;
  std::string folder = handheldFolder;
  if (folder.back() != '/') folder += '/';
  // These overloads report file-system errors through the code instead of throwing through the C
  // interface. What create_directories answers is not used: is_directory decides, so a folder that
  // exists already is fine.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) {
    ReportStorageProblem(folder + ": the handheld folder cannot be made");
    return kSyncErrStorage;
  }
  session = Session{};
  session.active = true;
  session.folder = folder;
  session.linkTimeoutMs = linkTimeoutMs;
  // The silence is counted from here, so the time before the conduit's first call can lose the
  // link too.
  session.lastExchange = platform::CurrentClock().SteadyNow();
  return 0;
}

// Does not go through Exchange, so a HotSync whose link is lost can still be ended, and the
// changes made before the loss are written back.
int32_t HotSyncSessionEnd(HotSyncSessionReport* report) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!session.active) return kSyncErrNoHotSync;
  // A database that a conduit closed without its write-back counts as much as one left open.
  const int32_t result = CloseAll() != 0 || session.writeBackFailed ? kSyncErrStorage : 0;
  // Filled before the session is reset below. The time between the last exchange and this call is
  // not part of longestSilenceMs.
  if (report != nullptr) {
    report->longestSilenceMs = session.longestSilenceMs;
    report->linkLost = session.linkLost ? 1 : 0;
    report->exchanges = session.exchanges;
  }
  const uint32_t lastConduitHandle = session.lastConduitHandle;
  session = Session{};
  session.lastConduitHandle = lastConduitHandle;
  return result;
}

void HotSyncSessionSetYieldHandler(void (*handler)(void* context, uint16_t cycles), void* context) {
  std::lock_guard<std::mutex> lock(mutex);
  yieldHandler = handler;
  yieldContext = context;
}

int32_t SyncRegisterConduit(uint32_t* conduitHandle) {
  std::lock_guard<std::mutex> lock(mutex);
  // Exchange and not RegisteredExchange, since no conduit is registered yet.
  if (const int32_t result = Exchange(); result != 0) return result;
  if (conduitHandle == nullptr) return kSyncErrBadArgument;
  // One conduit at a time runs a HotSync.
  if (session.registered) return kSyncErrUnknown;
  session.registered = true;
  // Handles differ from one registration to the next, so a stale one is told apart.
  session.conduitHandle = ++session.lastConduitHandle;
  // 0 stands for no conduit, so a counter that wraps after 4294967295 goes on with 1.
  if (session.conduitHandle == 0) session.conduitHandle = ++session.lastConduitHandle;
  *conduitHandle = session.conduitHandle;
  return 0;
}

// Also closes whatever the conduit left open. The registration is gone even when a write-back
// fails and kSyncErrStorage is answered.
int32_t SyncUnRegisterConduit(uint32_t conduitHandle) {
  std::lock_guard<std::mutex> lock(mutex);
  if (const int32_t result = Exchange(); result != 0) return result;
  if (!session.registered || conduitHandle != session.conduitHandle) return kSyncErrNotRegistered;
  session.registered = false;
  session.conduitHandle = 0;
  return CloseAll();
}

int32_t SyncOpenDB(const char* name, int32_t cardNumber, uint8_t* databaseHandle, uint8_t mode) {
  std::lock_guard<std::mutex> lock(mutex);
  if (const int32_t result = RegisteredExchange(); result != 0) return result;
  if (databaseHandle == nullptr || !IsValidDatabaseName(name)) return kSyncErrBadArgument;
  // The emulated handheld has one memory card.
  if (cardNumber != 0) return kSyncErrNotFound;
  const std::string databaseName = name;
  if (IsOpenByName(databaseName)) return kSyncErrAlreadyOpen;
  const int handle = FreeHandle();
  if (handle == 0) return kSyncErrTooManyOpen;

  OpenDatabase open(session.folder);
  open.name = databaseName;
  open.path = DatabasePath(databaseName);
  if (open.path.empty()) return kSyncErrNotFound;
  open.writable = (mode & kSyncOpenWrite) != 0;
  std::string error;
  if (!open.file.Open(open.path, error)) {
    ReportStorageProblem(error);
    return kSyncErrStorage;
  }
  open.header = std::move(open.file.Header());
  std::vector<PdbRecordEntry> entries = std::move(open.file.Entries());
  open.records.resize(entries.size());
  open.indexOfId.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    open.records[i].entry = entries[i];
    if (entries[i].uniqueId != 0) open.indexOfId.try_emplace(entries[i].uniqueId, i);
  }
  session.open.emplace(static_cast<uint8_t>(handle), std::move(open));
  *databaseHandle = static_cast<uint8_t>(handle);
  return 0;
}

int32_t SyncCreateDB(SyncDatabaseCreation* creation) {
  std::lock_guard<std::mutex> lock(mutex);
  if (const int32_t result = RegisteredExchange(); result != 0) return result;
  if (creation == nullptr || !IsValidDatabaseName(creation->name)) return kSyncErrBadArgument;
  if (creation->cardNumber != 0) return kSyncErrBadArgument;
  const std::string name(creation->name, ::strnlen(creation->name, sizeof creation->name));
  if (IsOpenByName(name) || !DatabasePath(name).empty()) return kSyncErrExists;
  const int handle = FreeHandle();
  if (handle == 0) return kSyncErrTooManyOpen;

  OpenDatabase open(session.folder);
  open.name = name;
  open.writable = true;
  PdbDatabase& database = open.header;
  database.name = name;
  database.attributes = static_cast<uint16_t>(creation->flags);
  database.version = creation->version;
  database.creationTime = database.modificationTime = PalmTimeNow();
  database.type = creation->type;
  database.creator = creation->creator;
  open.path = session.folder + name + (database.IsResourceDatabase() ? ".prc" : ".pdb");
  // The handheld makes the database at once, as a real one would.
  std::string error;
  if (!WritePdbFile(open.path, database, error)) {
    ReportStorageProblem(error);
    return kSyncErrStorage;
  }
  session.open.emplace(static_cast<uint8_t>(handle), std::move(open));
  creation->databaseHandle = static_cast<uint8_t>(handle);
  return 0;
}

int32_t SyncCloseDB(uint8_t databaseHandle) {
  std::lock_guard<std::mutex> lock(mutex);
  if (const int32_t result = RegisteredExchange(); result != 0) return result;
  // Find and not FindRecordDatabase, so that resource databases can be closed as well.
  OpenDatabase* open = Find(databaseHandle);
  if (open == nullptr) return kSyncErrBadArgument;
  const int32_t result = WriteBack(*open);
  // The entry goes even when the write-back failed: the handle is free again, and the conduit has
  // the error code.
  session.open.erase(databaseHandle);
  return result;
}

int32_t SyncPurgeAllRecs(uint8_t databaseHandle) {
  std::lock_guard<std::mutex> lock(mutex);
  if (const int32_t result = RegisteredExchange(); result != 0) return result;
  OpenDatabase* open = nullptr;
  if (const int32_t result = FindRecordDatabase(databaseHandle, open); result != 0) return result;
  if (!open->writable) return kSyncErrBadArgument;
  if (!open->records.empty()) open->changed = true;
  // The old records are never read now: the file is let go without its bytes having been read.
  open->records = {};
  open->indexOfId = {};
  open->file.Close();
  open->nextModified = open->nextInCategory = 0;
  return 0;
}

int32_t SyncWriteRec(SyncRawRecord* record) {
  std::lock_guard<std::mutex> lock(mutex);
  if (const int32_t result = RegisteredExchange(); result != 0) return result;
  if (record == nullptr) return kSyncErrBadArgument;
  OpenDatabase* open = nullptr;
  if (const int32_t result = FindRecordDatabase(record->databaseHandle, open); result != 0) {
    return result;
  }
  if (!open->writable || record->category < 0 || record->category > kLastCategory ||
      record->recordId > kMaxUniqueId || (record->buffer == nullptr && record->recordSize > 0)) {
    return kSyncErrBadArgument;
  }
  std::vector<Record>& records = open->records;
  const uint32_t wantedId = record->recordId;  // copied: the field is packed
  std::size_t index = records.size();
  if (wantedId != 0) {
    if (const auto found = open->indexOfId.find(wantedId); found != open->indexOfId.end()) {
      index = found->second;
    }
  }
  const bool isNew = index == records.size();
  if (isNew && records.size() >= kMaxRecords) return kSyncErrStorage;
  // The bytes are kept first, so that a failure changes nothing.
  const std::span<const uint8_t> bytes(record->buffer, record->recordSize);
  uint64_t keptAt = 0;
  std::string error;
  if (!open->spill.Append(bytes, keptAt, error)) {
    ReportStorageProblem(error);
    return kSyncErrStorage;
  }
  if (isNew) {
    const uint32_t id = wantedId != 0 ? wantedId : NewUniqueId(*open);
    if (id == 0) return kSyncErrStorage;
    records.emplace_back();
    records.back().entry.uniqueId = id;
    open->indexOfId.emplace(id, index);
    open->header.TakeUniqueId(id);
  }
  Record& written = records[index];
  // What the PC writes is in step with the PC, so it is not dirty; busy belongs to the handheld.
  written.entry.attributes = static_cast<uint8_t>(
      (record->attributes & kFlagsMask & ~(kRecordDirty | kRecordBusy)) | record->category);
  written.written = true;
  written.keptAt = keptAt;
  written.entry.size = static_cast<uint32_t>(bytes.size());
  record->recordId = written.entry.uniqueId;
  record->recordIndex = static_cast<uint16_t>(index);
  open->changed = true;
  return 0;
}

int32_t SyncReadNextModifiedRec(SyncRawRecord* record) {
  return ReadNext(record, &OpenDatabase::nextModified, [](const Record& r) {
    return (r.entry.attributes & (kRecordDirty | kRecordDeleted)) != 0;
  });
}

int32_t SyncReadNextRecInCategory(SyncRawRecord* record) {
  return ReadNext(record, &OpenDatabase::nextInCategory, [](const Record&) { return true; });
}

int32_t SyncReadDBAppInfoBlock(uint8_t databaseHandle, SyncDatabaseInfo* info) {
  std::lock_guard<std::mutex> lock(mutex);
  if (const int32_t result = RegisteredExchange(); result != 0) return result;
  if (info == nullptr || (info->buffer == nullptr && info->bufferCapacity > 0)) {
    return kSyncErrBadArgument;
  }
  OpenDatabase* open = Find(databaseHandle);
  if (open == nullptr) return kSyncErrBadArgument;
  const std::vector<uint8_t>& block = open->header.appInfo;
  if (block.empty()) return kSyncErrNotFound;
  info->blockSize = static_cast<uint16_t>(std::min<std::size_t>(block.size(), UINT16_MAX));
  const std::size_t copied = std::min<std::size_t>(block.size(), info->bufferCapacity);
  if (copied > 0) std::memcpy(info->buffer, block.data(), copied);
  return 0;
}

int32_t SyncWriteDBAppInfoBlock(uint8_t databaseHandle, SyncDatabaseInfo* info) {
  std::lock_guard<std::mutex> lock(mutex);
  if (const int32_t result = RegisteredExchange(); result != 0) return result;
  if (info == nullptr || (info->buffer == nullptr && info->blockSize > 0)) {
    return kSyncErrBadArgument;
  }
  OpenDatabase* open = Find(databaseHandle);
  if (open == nullptr || !open->writable) return kSyncErrBadArgument;
  open->header.appInfo.assign(info->buffer, info->buffer + info->blockSize);
  open->changed = true;
  return 0;
}

int32_t SyncGetAPIVersion(uint32_t* major, uint32_t* minor) {
  std::lock_guard<std::mutex> lock(mutex);
  // Needs a running HotSync but no registration, so a conduit can ask before it registers.
  if (const int32_t result = Exchange(); result != 0) return result;
  if (major == nullptr || minor == nullptr) return kSyncErrBadArgument;
  *major = kApiMajor;
  *minor = kApiMinor;
  return 0;
}

int32_t SyncYieldCycles(uint16_t count) {
  void (*handler)(void*, uint16_t) = nullptr;
  void* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (const int32_t result = Exchange(); result != 0) return result;
    // Both are copied under the lock so that they belong together. The call below may still use
    // this pair after another has been set, so a context has to outlive a yield in progress. The
    // handler's own time counts towards the next silence.
    handler = yieldHandler;
    context = yieldContext;
  }
  // Outside the lock: the windows may take their time, and may log.
  if (handler != nullptr) handler(context, count);
  return 0;
}

int32_t SyncReadSysDateTime(int32_t* value) {
  std::lock_guard<std::mutex> lock(mutex);
  // The time is read from PalmTimeNow, which also stamps the databases, so the two can be
  // compared.
  if (const int32_t result = Exchange(); result != 0) return result;
  if (value == nullptr) return kSyncErrBadArgument;
  *value = static_cast<int32_t>(PalmTimeNow());
  return 0;
}

uint16_t SyncHostToHHWord(uint16_t value) {
  // The handheld's order is big-endian: on a little-endian host 0x1234 becomes 0x3412, and on a
  // big-endian one the value is already right.
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap16(value);
  return value;
}

uint32_t SyncHostToHHDWord(uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(value);
  return value;
}

// Swapping bytes twice gives the first value back, so one function serves both directions.
uint16_t SyncHHToHostWord(uint16_t value) { return SyncHostToHHWord(value); }

uint32_t SyncHHToHostDWord(uint32_t value) { return SyncHostToHHDWord(value); }

}  // extern "C"
