// The Sync Manager (sync20.so): what a conduit calls to reach the handheld during a HotSync.
// Every call is one exchange over the link; records and blocks cross as the handheld keeps
// them (big-endian numbers), the records below describe them in host byte order.
#pragma once

#include <cstdint>

extern "C" {

// Results: 0 is success.
enum : int32_t {
  kSyncErrUnknown = 0x4001,
  kSyncErrNotRegistered = 0x4002,  // no conduit is registered (or the handle is not ours)
  kSyncErrNotFound = 0x4003,       // no such database, or no such record
  kSyncErrNoMoreRecords = 0x4004,  // a read loop has reached its end
  kSyncErrBadArgument = 0x4006,    // a null pointer, a bad handle, a name too long
  kSyncErrAlreadyOpen = 0x400C,    // the database is open already (opens are exclusive)
  kSyncErrExists = 0x4010,         // creating a database whose name is taken
  kSyncErrTooManyOpen = 0x4011,    // no free database handle
  kSyncErrLinkLost = 0x4020,       // the link to the handheld dropped; every later call fails
  kSyncErrStorage = 0x4021,        // the handheld's database file is damaged or cannot be written
  kSyncErrNoHotSync = 0x4022,      // called outside a HotSync
  kSyncErrCanceled = 0x4023,       // a conduit's answer: the user canceled its HotSync
};

// Record attributes as the handheld keeps them; the low four bits are the category.
inline constexpr uint8_t kSyncRecordDeleted = 0x80;
inline constexpr uint8_t kSyncRecordDirty = 0x40;
inline constexpr uint8_t kSyncRecordBusy = 0x20;
inline constexpr uint8_t kSyncRecordSecret = 0x10;

// Open modes; conduits open with read, write and exclusive (0xE0).
inline constexpr uint8_t kSyncOpenRead = 0x80;
inline constexpr uint8_t kSyncOpenWrite = 0x40;
inline constexpr uint8_t kSyncOpenExclusive = 0x20;

// Category 255 in a read asks for records of every category.
inline constexpr int16_t kSyncAllCategories = 255;

#pragma pack(push, 1)

// One record crossing the link.
struct SyncRawRecord {
  uint8_t databaseHandle;
  uint32_t recordId;  // in and out; 0 on a write makes a new record
  uint16_t recordIndex;
  uint8_t attributes;  // kSyncRecordDeleted, kSyncRecordDirty, ...
  int16_t category;    // in and out
  uint32_t conduitId;
  uint32_t recordSize;      // out on a read (the record's full size), in on a write
  uint16_t bufferCapacity;  // a read fills at most this many bytes
  uint8_t* buffer;
  uint32_t reserved;
};

// Creating a database.
struct SyncDatabaseCreation {
  uint8_t databaseHandle;  // out
  uint32_t creator;
  uint32_t flags;  // 0: a record database
  uint8_t cardNumber;
  char name[32];
  uint32_t type;
  uint16_t version;
  uint32_t reserved;
};

// Reading and writing a database's application info block.
struct SyncDatabaseInfo {
  char name[32];
  uint16_t blockSize;  // out on a read (the block's full size), in on a write
  uint16_t bufferCapacity;
  uint8_t* buffer;
  uint32_t reserved;
};

#pragma pack(pop)

int32_t SyncRegisterConduit(uint32_t* conduitHandle);
int32_t SyncUnRegisterConduit(uint32_t conduitHandle);

int32_t SyncOpenDB(const char* name, int32_t cardNumber, uint8_t* databaseHandle, uint8_t mode);
int32_t SyncCreateDB(SyncDatabaseCreation* creation);
int32_t SyncCloseDB(uint8_t databaseHandle);

int32_t SyncPurgeAllRecs(uint8_t databaseHandle);
int32_t SyncWriteRec(SyncRawRecord* record);
int32_t SyncReadNextModifiedRec(SyncRawRecord* record);
int32_t SyncReadNextRecInCategory(SyncRawRecord* record);

int32_t SyncReadDBAppInfoBlock(uint8_t databaseHandle, SyncDatabaseInfo* info);
int32_t SyncWriteDBAppInfoBlock(uint8_t databaseHandle, SyncDatabaseInfo* info);

int32_t SyncGetAPIVersion(uint32_t* major, uint32_t* minor);
int32_t SyncYieldCycles(uint16_t count);
int32_t SyncReadSysDateTime(int32_t* value);

uint16_t SyncHostToHHWord(uint16_t value);
uint32_t SyncHostToHHDWord(uint32_t value);
uint16_t SyncHHToHostWord(uint16_t value);
uint32_t SyncHHToHostDWord(uint32_t value);

}  // extern "C"
