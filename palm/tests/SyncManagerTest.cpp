/*
 * Drives the conduit calls through a HotSync session whose handheld is a folder in the test's
 * sandbox, and checks the outcome both in result codes and in the database files on disk. The
 * order is begin a session, register a conduit, open or create a database, read and write records
 * by its handle, close, then end the session. Small helpers fill the packed structs for reads and
 * writes, and separate file helpers put databases on disk and parse them back without going
 * through the session. The session belongs to the process, not to the fixture, so teardown ends
 * one that a test leaves behind. Changes are expected in the file once the database is closed, by
 * the close itself, by unregistering or by the end of the session.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "palm/HotSyncSession.h"
#include "palm/SyncManager.h"
#include "palm/pdb/PdbFile.h"
#include "platform/Clock.h"
#include "testsupport/Sandbox.h"
#include "testsupport/ScopedEnvironment.h"

namespace palm {
namespace {

// Long enough that a slow run under the real clock does not lose the link; the time-out test
// passes its own short value and moves a test clock instead.
constexpr uint32_t kRelaxedTimeoutMs = 60000;
constexpr uint8_t kOpenMode = kSyncOpenRead | kSyncOpenWrite | kSyncOpenExclusive;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class SyncManagerTest : public testsupport::Sandbox {
 protected:
  void SetUp() override {
    Sandbox::SetUp();
    // Just the path is set here. The folder comes into being when the session begins or when
    // PutDatabase runs, whichever is first, and tests use both orders.
    handheld_ = PathOf("handheld/");
  }

  // Ending without a session answers an error and does nothing else of interest here, so the
  // result is ignored: most tests leave their session open for this call to end, a few have ended
  // it already.
  void TearDown() override {
    // A failed test must not leave its HotSync to the next one.
    HotSyncSessionEnd(nullptr);
    Sandbox::TearDown();
  }

  // The assertions leave this helper, not the test that called it, so after a failed begin the
  // test runs on and its later checks fail as well.
  void BeginAndRegister(uint32_t timeoutMs = kRelaxedTimeoutMs) {
    ASSERT_EQ(HotSyncSessionBegin(handheld_.c_str(), timeoutMs), 0);
    ASSERT_EQ(SyncRegisterConduit(&conduit_), 0);
  }

  std::string DatabaseFile(const std::string& name) const { return "handheld/" + name + ".pdb"; }

  void PutDatabase(const PdbDatabase& database) {
    // Needed because some tests put the database there before any session has made the folder.
    std::filesystem::create_directories(handheld_);
    std::string error;
    ASSERT_TRUE(WritePdbFile(PathOf(DatabaseFile(database.name)), database, error)) << error;
  }

  // Parses the file itself, so changes made through a handle that is still open are not expected
  // here. A file that does not parse fails the test, yet the caller still gets a database object
  // back.
  PdbDatabase DatabaseOnDisk(const std::string& name) {
    const std::string bytes = ReadFile(DatabaseFile(name));
    PdbDatabase database;
    std::string error;
    EXPECT_TRUE(ParsePdb(Bytes(bytes), database, error)) << error;
    return database;
  }

  // Starts from 0, which the tests hold to be no valid handle, so a failed open shows up again in
  // the calls that use the result.
  uint8_t Open(const char* name) {
    uint8_t handle = 0;
    EXPECT_EQ(SyncOpenDB(name, 0, &handle, kOpenMode), 0) << name;
    return handle;
  }

  // "daily" as the handheld leaves it: records changed on the handheld are dirty or deleted.
  static PdbDatabase Daily() {
    PdbDatabase database;
    database.name = "daily";
    database.type = 0x64617461;
    database.creator = 0x51564D5A;
    database.uniqueIdSeed = 100;
    // The attribute byte holds the flags above the category, which takes the low four bits:
    // kRecordDirty | 2 is a changed record in category 2. Ids 11, 13 and 14 therefore count as
    // modified, 12 and 15 do not. The ids lie below the seed of 100. Many expected values further
    // down rest on this table, so a change here reaches most of the tests.
    database.records = {
        {kRecordDirty | 2, 11, 0, 0, Bytes("IBM-dirty-cat2")},
        {3, 12, 0, 0, Bytes("clean-cat3")},
        {kRecordDeleted | 3, 13, 0, 0, Bytes("deleted-cat3")},
        {kRecordDirty | kRecordSecret | 2, 14, 0, 0, Bytes("secret-dirty-cat2")},
        {2, 15, 0, 0, Bytes("clean-cat2")},
    };
    return database;
  }

  std::string handheld_;
  uint32_t conduit_ = 0;
};

struct ReadResult {
  int32_t result;
  uint32_t id;
  uint16_t index;
  uint8_t attributes;
  int16_t category;
  uint32_t size;
  std::string bytes;
};

// Makes one read with a fresh struct. That matters because category goes in as the filter and
// comes out as the record's own category: asking for all categories gives 2 back for record 11.
// The capacity must not exceed 200, the size of the buffer behind it.
ReadResult ReadNext(int32_t (*read)(SyncRawRecord*), uint8_t handle, int16_t category,
                    uint16_t capacity = 200) {
  std::vector<uint8_t> buffer(200, 0xEE);
  SyncRawRecord record{};
  record.databaseHandle = handle;
  record.category = category;
  record.bufferCapacity = capacity;
  record.buffer = buffer.data();
  const int32_t result = read(&record);
  // The size reported is that of the whole record and may exceed the capacity, so the smaller of
  // the two is what was really copied. With 14 bytes and a capacity of 3, that is 3.
  const std::size_t filled = std::min<std::size_t>(record.recordSize, capacity);
  return {result,
          record.recordId,
          record.recordIndex,
          record.attributes,
          record.category,
          record.recordSize,
          std::string(buffer.begin(), buffer.begin() + (result == 0 ? filled : 0))};
}

// Reads on from wherever the handle's position stands and leaves it at the end, so records read
// earlier are missing from the answer. The bound of 100 stops a read that never reports the end; a
// database with more records would be cut off without a failure.
std::vector<uint32_t> AllIds(int32_t (*read)(SyncRawRecord*), uint8_t handle, int16_t category) {
  std::vector<uint32_t> ids;
  for (int guard = 0; guard < 100; ++guard) {
    const ReadResult next = ReadNext(read, handle, category);
    if (next.result != 0) {
      EXPECT_EQ(next.result, kSyncErrNoMoreRecords);
      break;
    }
    ids.push_back(next.id);
  }
  return ids;
}

// The id goes both ways: 0 asks for a new one, and the id in the struct after the call is stored
// back even if the write failed.
int32_t WriteRecord(uint8_t handle, uint32_t& id, int16_t category, uint8_t attributes,
                    const std::string& bytes) {
  SyncRawRecord record{};
  record.databaseHandle = handle;
  record.recordId = id;
  record.category = category;
  record.attributes = attributes;
  record.recordSize = static_cast<uint32_t>(bytes.size());
  // The struct serves reads as well as writes, so its buffer pointer is not const and the cast is
  // needed to pass the bytes of a const string.
  record.buffer = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
  const int32_t result = SyncWriteRec(&record);
  id = record.recordId;
  return result;
}

TEST_F(SyncManagerTest, OutsideAHotSyncOnlyTheConversionsWork) {
  uint32_t handle = 0, major = 0, minor = 0;
  uint8_t database = 0;
  int32_t time = 0;
  EXPECT_EQ(SyncRegisterConduit(&handle), kSyncErrNoHotSync);
  EXPECT_EQ(SyncUnRegisterConduit(1), kSyncErrNoHotSync);
  EXPECT_EQ(SyncOpenDB("daily", 0, &database, kOpenMode), kSyncErrNoHotSync);
  EXPECT_EQ(SyncGetAPIVersion(&major, &minor), kSyncErrNoHotSync);
  EXPECT_EQ(SyncYieldCycles(1), kSyncErrNoHotSync);
  EXPECT_EQ(SyncReadSysDateTime(&time), kSyncErrNoHotSync);
  EXPECT_EQ(HotSyncSessionEnd(nullptr), kSyncErrNoHotSync);

  // Host numbers become the handheld's big-endian bytes and back.
  const uint16_t word = SyncHostToHHWord(0x1234);
  const uint32_t dword = SyncHostToHHDWord(0x12345678);
  uint8_t bytes[4];
  std::memcpy(bytes, &word, 2);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[1], 0x34);
  std::memcpy(bytes, &dword, 4);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[3], 0x78);
  EXPECT_EQ(SyncHHToHostWord(word), 0x1234);
  EXPECT_EQ(SyncHHToHostDWord(dword), 0x12345678u);
}

TEST_F(SyncManagerTest, BeginMakesTheHandheldFolderOrFails) {
  // Two levels are missing and the path has no final slash; begin has to cope with both.
  ASSERT_EQ(HotSyncSessionBegin(PathOf("new/handheld").c_str(), 300), 0);
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("new/handheld")));
  EXPECT_NE(HotSyncSessionBegin(PathOf("new/handheld").c_str(), 300), 0);  // one at a time
  ASSERT_EQ(HotSyncSessionEnd(nullptr), 0);

  // A plain file stands where a folder is needed, first as the parent and then as the handheld
  // itself. The failed begin must leave the file alone and must not leave a session behind, which
  // the registration at the end shows.
  WriteFile("plain", "x");
  EXPECT_EQ(HotSyncSessionBegin(PathOf("plain/handheld/").c_str(), 300), kSyncErrStorage);
  EXPECT_EQ(HotSyncSessionBegin(PathOf("plain").c_str(), 300), kSyncErrStorage);
  EXPECT_EQ(ReadFile("plain"), "x");
  uint32_t handle = 0;
  EXPECT_EQ(SyncRegisterConduit(&handle), kSyncErrNoHotSync);
}

TEST_F(SyncManagerTest, RegistrationGuardsTheDatabaseCalls) {
  // Begins by hand instead of through BeginAndRegister, since the calls before a registration are
  // what is tested first.
  ASSERT_EQ(HotSyncSessionBegin(handheld_.c_str(), kRelaxedTimeoutMs), 0);
  PutDatabase(Daily());
  uint8_t database = 0;
  EXPECT_EQ(SyncOpenDB("daily", 0, &database, kOpenMode), kSyncErrNotRegistered);
  EXPECT_EQ(SyncRegisterConduit(nullptr), kSyncErrBadArgument);

  uint32_t handle = 0;
  ASSERT_EQ(SyncRegisterConduit(&handle), 0);
  EXPECT_NE(handle, 0u);
  uint32_t second = 0;
  EXPECT_NE(SyncRegisterConduit(&second), 0);
  // A wrong handle must not end the registration in force; the open that follows depends on it.
  EXPECT_EQ(SyncUnRegisterConduit(handle + 1), kSyncErrNotRegistered);

  // Unregistering closes what the conduit left open, writing it back.
  database = Open("daily");
  ASSERT_EQ(SyncPurgeAllRecs(database), 0);
  EXPECT_EQ(SyncUnRegisterConduit(handle), 0);
  EXPECT_TRUE(DatabaseOnDisk("daily").records.empty());
  EXPECT_EQ(SyncOpenDB("daily", 0, &database, kOpenMode), kSyncErrNotRegistered);
  EXPECT_EQ(SyncUnRegisterConduit(handle), kSyncErrNotRegistered);

  // The next conduit gets a handle of its own.
  ASSERT_EQ(SyncRegisterConduit(&second), 0);
  EXPECT_NE(second, handle);
  // A conduit is registered again at this point, so the error is about the stale database handle
  // and not about the missing registration.
  EXPECT_EQ(SyncCloseDB(database), kSyncErrBadArgument);  // closed by the unregistration
}

TEST_F(SyncManagerTest, OpenIsExclusiveAndChecksNames) {
  BeginAndRegister();
  PutDatabase(Daily());
  uint8_t handle = 0;
  EXPECT_EQ(SyncOpenDB("weekly", 0, &handle, kOpenMode), kSyncErrNotFound);
  EXPECT_EQ(SyncOpenDB("daily", 1, &handle, kOpenMode), kSyncErrNotFound);  // one card only
  EXPECT_EQ(SyncOpenDB("daily", 0, nullptr, kOpenMode), kSyncErrBadArgument);
  const uint8_t first = Open("daily");
  EXPECT_NE(first, 0);
  EXPECT_EQ(SyncOpenDB("daily", 0, &handle, kOpenMode), kSyncErrAlreadyOpen);
  EXPECT_EQ(SyncCloseDB(first), 0);
  EXPECT_EQ(SyncCloseDB(first), kSyncErrBadArgument);
  EXPECT_NE(Open("daily"), 0);

  // This is the file that "../secret" would reach from the handheld folder, so the check at the
  // end shows that the name did not lead out of it.
  WriteFile("secret.pdb", "outside the handheld");
  // 31 characters is the longest name accepted: it gets as far as "not found", while 32 characters
  // are refused as an argument.
  const std::string longest(31, 'n');
  const std::string tooLong(32, 'n');
  for (const char* name :
       {"", ".", "..", "../secret", "a/b", "line\nfeed", "tab\t", "\x7F", tooLong.c_str()}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SyncOpenDB(name, 0, &handle, kOpenMode), kSyncErrBadArgument);
    SyncDatabaseCreation creation{};
    // The copy is capped at the size of the field because the longest name here has 32 characters.
    // For shorter names the zeroed struct supplies the terminator.
    std::memcpy(creation.name, name, std::min(std::strlen(name), sizeof creation.name));
    EXPECT_EQ(SyncCreateDB(&creation), kSyncErrBadArgument);
  }
  EXPECT_EQ(SyncOpenDB(nullptr, 0, &handle, kOpenMode), kSyncErrBadArgument);
  EXPECT_EQ(SyncOpenDB(longest.c_str(), 0, &handle, kOpenMode), kSyncErrNotFound);
  EXPECT_EQ(ReadFile("secret.pdb"), "outside the handheld");
}

TEST_F(SyncManagerTest, InstalledApplicationsShareTheNameSpace) {
  BeginAndRegister();
  PdbDatabase application;
  application.name = "Pellor";
  application.attributes = kResourceDatabase;
  // Resources carry a type and an id of their own in the third and fourth fields, which the record
  // databases above leave at 0.
  application.records.push_back({0, 0, 0x636F6465, 1, Bytes("code")});
  std::filesystem::create_directories(handheld_);
  std::string error;
  ASSERT_TRUE(WritePdbFile(PathOf("handheld/Pellor.prc"), application, error)) << error;
  const std::string before = ReadFile("handheld/Pellor.prc");

  SyncDatabaseCreation creation{};
  std::strcpy(creation.name, "Pellor");
  // The name is taken although the file ends in .prc and a plain creation would make a .pdb: the
  // two kinds share one set of names.
  EXPECT_EQ(SyncCreateDB(&creation), kSyncErrExists);
  const uint8_t handle = Open("Pellor");
  EXPECT_EQ(ReadNext(SyncReadNextRecInCategory, handle, kSyncAllCategories).result,
            kSyncErrBadArgument);  // resources are not records
  uint32_t id = 0;
  EXPECT_EQ(WriteRecord(handle, id, 0, 0, "x"), kSyncErrBadArgument);
  ASSERT_EQ(SyncCloseDB(handle), 0);
  // The refused write must not mark the database as changed, or the close would have rewritten the
  // file.
  EXPECT_EQ(ReadFile("handheld/Pellor.prc"), before);

  // A resource database made by a conduit is a .prc as well.
  std::strcpy(creation.name, "Other");
  creation.flags = kResourceDatabase;
  ASSERT_EQ(SyncCreateDB(&creation), 0);
  EXPECT_TRUE(Exists("handheld/Other.prc"));
  EXPECT_FALSE(Exists("handheld/Other.pdb"));
}

TEST_F(SyncManagerTest, DamagedDatabaseIsRefusedAndLeftAsItWas) {
  BeginAndRegister();
  std::vector<uint8_t> bytes = SerializePdb(Daily());
  // Byte 77 is the low half of the big-endian record count at offset 76 of the header. A count of
  // 200 needs 1600 bytes of 8-byte entries after the 78-byte header, while the whole file has
  // fewer than 200 bytes.
  bytes[77] = 200;  // a record count far past the end of the file
  std::filesystem::create_directories(handheld_);
  WriteFile(DatabaseFile("daily"), std::string(bytes.begin(), bytes.end()));
  uint8_t handle = 0;
  EXPECT_EQ(SyncOpenDB("daily", 0, &handle, kOpenMode), kSyncErrStorage);
  SyncDatabaseCreation creation{};
  std::strcpy(creation.name, "daily");
  // Creation goes by the presence of the file, not by whether it can be parsed, so a damaged
  // database is not replaced by an empty one.
  EXPECT_EQ(SyncCreateDB(&creation), kSyncErrExists);
  ASSERT_EQ(HotSyncSessionEnd(nullptr), 0);
  EXPECT_EQ(Bytes(ReadFile(DatabaseFile("daily"))), bytes);
}

TEST_F(SyncManagerTest, CreateMakesTheDatabaseAtOnce) {
  BeginAndRegister();
  SyncDatabaseCreation creation{};
  creation.creator = 0x51564D5A;
  creation.type = 0x64617461;
  creation.version = 0x0300;
  std::strcpy(creation.name, "notes");
  ASSERT_EQ(SyncCreateDB(&creation), 0);
  EXPECT_NE(uint8_t{creation.databaseHandle}, 0);
  // Read while the handle from the creation is still open: the file has to exist before any close.
  PdbDatabase created = DatabaseOnDisk("notes");
  EXPECT_EQ(created.name, "notes");
  EXPECT_EQ(created.creator, 0x51564D5Au);
  EXPECT_EQ(created.type, 0x64617461u);
  EXPECT_EQ(created.version, 0x0300);
  EXPECT_FALSE(created.IsResourceDatabase());
  EXPECT_TRUE(created.records.empty());
  EXPECT_NE(created.creationTime, 0u);

  SyncDatabaseCreation again = creation;
  EXPECT_EQ(SyncCreateDB(&again), kSyncErrExists);
  uint8_t handle = 0;
  // Creating also opens, so a second open meets the same exclusiveness as after SyncOpenDB, and
  // the write below can use the handle from the struct.
  EXPECT_EQ(SyncOpenDB("notes", 0, &handle, kOpenMode), kSyncErrAlreadyOpen);
  uint32_t id = 0;
  ASSERT_EQ(WriteRecord(creation.databaseHandle, id, 4, 0, "note"), 0);
  ASSERT_EQ(SyncCloseDB(creation.databaseHandle), 0);
  ASSERT_EQ(DatabaseOnDisk("notes").records.size(), 1u);
  EXPECT_EQ(SyncCreateDB(&again), kSyncErrExists);
  // The name is changed along with the card so that the error can come only from the card number.
  // Creation calls this a bad argument, whereas opening on card 1 answers "not found".
  again.cardNumber = 1;
  std::strcpy(again.name, "fundies");
  EXPECT_EQ(SyncCreateDB(&again), kSyncErrBadArgument);
  EXPECT_EQ(SyncCreateDB(nullptr), kSyncErrBadArgument);
}

TEST_F(SyncManagerTest, WriteRecordMakesOrReplacesRecords) {
  BeginAndRegister();
  PutDatabase(Daily());
  const uint8_t handle = Open("daily");

  uint32_t fresh = 0;
  ASSERT_EQ(WriteRecord(handle, fresh, 5, kRecordDirty | kRecordSecret, "new"), 0);
  uint32_t another = 0;
  // An empty record is valid and still gets an id; no bytes is not the same as no buffer, which is
  // refused further down when the size is 4.
  ASSERT_EQ(WriteRecord(handle, another, 0, 0, ""), 0);
  uint32_t replaced = 12;
  ASSERT_EQ(WriteRecord(handle, replaced, 7, kRecordDirty, "replaced"), 0);
  // An id that is neither 0 nor in use is kept as given and the record is appended, unlike 12,
  // which names an existing record and replaces it in place.
  uint32_t given = 0x00ABCDEF;
  ASSERT_EQ(WriteRecord(handle, given, 1, 0, "given"), 0);
  EXPECT_NE(fresh, 0u);
  EXPECT_NE(another, 0u);
  EXPECT_NE(fresh, another);
  for (uint32_t used : {11u, 12u, 13u, 14u, 15u}) {
    EXPECT_NE(fresh, used);
    EXPECT_NE(another, used);
  }
  EXPECT_EQ(replaced, 12u);
  EXPECT_EQ(given, 0x00ABCDEFu);

  uint32_t id = 0;
  // Categories run from 0 to 15 and ids fit in 24 bits, so 16, -1 and 0x01000000 are the first
  // values outside.
  EXPECT_EQ(WriteRecord(handle, id, 16, 0, "x"), kSyncErrBadArgument);
  EXPECT_EQ(WriteRecord(handle, id, -1, 0, "x"), kSyncErrBadArgument);
  id = 0x01000000;
  EXPECT_EQ(WriteRecord(handle, id, 0, 0, "x"), kSyncErrBadArgument);
  id = 0;
  EXPECT_EQ(WriteRecord(99, id, 0, 0, "x"), kSyncErrBadArgument);
  SyncRawRecord nullBuffer{};
  nullBuffer.databaseHandle = handle;
  nullBuffer.recordSize = 4;
  EXPECT_EQ(SyncWriteRec(&nullBuffer), kSyncErrBadArgument);
  EXPECT_EQ(SyncWriteRec(nullptr), kSyncErrBadArgument);
  ASSERT_EQ(SyncCloseDB(handle), 0);

  // Order kept, new records at the end, PC writes not dirty but secret kept.
  const PdbDatabase written = DatabaseOnDisk("daily");
  // Five records from the start plus three appended; the write to id 12 adds none.
  ASSERT_EQ(written.records.size(), 8u);
  // A record written with an id of its own leaves the seed above it.
  EXPECT_EQ(written.uniqueIdSeed, 0x00ABCDF0u);
  EXPECT_EQ(written.records[1].uniqueId, 12u);
  EXPECT_EQ(written.records[1].attributes, 7);
  EXPECT_EQ(written.records[1].data, Bytes("replaced"));
  EXPECT_EQ(written.records[5].uniqueId, fresh);
  EXPECT_EQ(written.records[5].attributes, kRecordSecret | 5);
  EXPECT_EQ(written.records[5].data, Bytes("new"));
  EXPECT_EQ(written.records[6].uniqueId, another);
  EXPECT_TRUE(written.records[6].data.empty());
  EXPECT_EQ(written.records[7].uniqueId, 0x00ABCDEFu);
  EXPECT_EQ(written.records[7].attributes, 1);
  EXPECT_EQ(written.records[0].data, Bytes("IBM-dirty-cat2"));  // untouched records stay
  EXPECT_EQ(written.records[0].attributes, kRecordDirty | 2);
  EXPECT_GT(written.modificationNumber, Daily().modificationNumber);
}

TEST_F(SyncManagerTest, RecordsComeFromTheDatabaseAsItWasOpened) {
  BeginAndRegister();
  PutDatabase(Daily());
  const uint8_t handle = Open("daily");
  // The handheld program replaces the file while the conduit has the database open.
  PdbDatabase other = Daily();
  other.records = {{0, 77, 0, 0, Bytes("other")}};
  std::string error;
  ASSERT_TRUE(WritePdbFile(PathOf(DatabaseFile("daily")), other, error)) << error;

  EXPECT_EQ(AllIds(SyncReadNextRecInCategory, handle, kSyncAllCategories),
            (std::vector<uint32_t>{11, 12, 13, 14, 15}));
  // The whole database has just been read through the other call, yet this one starts at the first
  // modified record: the two kinds of read keep separate positions in one handle.
  EXPECT_EQ(ReadNext(SyncReadNextModifiedRec, handle, 2).bytes, "IBM-dirty-cat2");
  uint32_t id = 12;
  ASSERT_EQ(WriteRecord(handle, id, 3, 0, "replaced"), 0);
  ASSERT_EQ(SyncCloseDB(handle), 0);

  // Written back: the opened database with its one change, the other records byte for byte.
  PdbDatabase expected = Daily();
  // The write used category 3, which the record had already, so its data is the one thing that
  // differs from Daily(). Record 77 of the other file is gone, because the close replaces the file
  // with the opened database.
  expected.records[1].data = Bytes("replaced");
  const PdbDatabase written = DatabaseOnDisk("daily");
  ASSERT_EQ(written.records.size(), expected.records.size());
  for (std::size_t i = 0; i < expected.records.size(); ++i) {
    EXPECT_EQ(written.records[i].uniqueId, expected.records[i].uniqueId) << i;
    EXPECT_EQ(written.records[i].attributes, expected.records[i].attributes) << i;
    EXPECT_EQ(written.records[i].data, expected.records[i].data) << i;
  }

  // A file cut short in place under an open database: its records cannot be read, and it is
  // not written back over.
  const uint8_t again = Open("daily");
  // Leaves the 78-byte header, the five 8-byte entries and two bytes more, 120 in all, so the
  // entries point at record data that no longer exists.
  std::filesystem::resize_file(PathOf(DatabaseFile("daily")), 78 + 5 * 8 + 2);
  const std::string cut = ReadFile(DatabaseFile("daily"));
  EXPECT_EQ(ReadNext(SyncReadNextRecInCategory, again, kSyncAllCategories).result, kSyncErrStorage);
  // The assignment yields id itself, so the helper can still store the new id in it. The write
  // succeeds without the lost data; the close is where the failure shows, since it needs the old
  // records for the new file.
  ASSERT_EQ(WriteRecord(again, id = 0, 1, 0, "new"), 0);
  EXPECT_EQ(SyncCloseDB(again), kSyncErrStorage);
  EXPECT_EQ(ReadFile(DatabaseFile("daily")), cut);
}

TEST_F(SyncManagerTest, RecordsWrittenReadBackBeforeAndAfterTheClose) {
  BeginAndRegister();
  PutDatabase(Daily());
  const uint8_t handle = Open("daily");
  ASSERT_EQ(SyncPurgeAllRecs(handle), 0);
  // Records around one larger than what is kept back before it goes to the disk, and one
  // written twice.
  std::string big(1536 * 1024, '\0');
  // The pattern repeats after 251 bytes, which does not divide the usual block sizes, so a
  // misplaced block shows. At offset 4096 the value is 221, not the 0 of the start.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  const std::vector<std::string> contents = {"first", big, "", "third", "fourth"};
  std::vector<uint32_t> ids;
  for (const std::string& bytes : contents) {
    uint32_t id = 0;
    ASSERT_EQ(WriteRecord(handle, id, 1, 0, bytes), 0);
    ids.push_back(id);
  }
  // The new text is longer than the old, 12 bytes against 5, and the record must keep both its id
  // and its place between the empty one and "fourth".
  ASSERT_EQ(WriteRecord(handle, ids[3], 1, 0, "third, again"), 0);
  std::vector<std::string> expected = contents;
  expected[3] = "third, again";

  // The capacity field has 16 bits, so 65535 bytes is the most one read can bring. Of the big
  // record the loop compares just that beginning plus the full size reported; the rest is compared
  // in the file after the close.
  std::vector<uint8_t> buffer(UINT16_MAX);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SyncRawRecord record{};
    record.databaseHandle = handle;
    record.category = kSyncAllCategories;
    record.bufferCapacity = UINT16_MAX;
    record.buffer = buffer.data();
    ASSERT_EQ(SyncReadNextRecInCategory(&record), 0) << i;
    EXPECT_EQ(uint32_t{record.recordId}, ids[i]);
    ASSERT_EQ(uint32_t{record.recordSize}, expected[i].size());
    const std::size_t filled = std::min<std::size_t>(expected[i].size(), UINT16_MAX);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + filled), expected[i].substr(0, filled))
        << i;
  }
  ASSERT_EQ(SyncCloseDB(handle), 0);
  const PdbDatabase written = DatabaseOnDisk("daily");
  ASSERT_EQ(written.records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(written.records[i].data, Bytes(expected[i])) << i;
  }
}

TEST_F(SyncManagerTest, NewRecordsGetTheIdsTheDatabaseWouldGive) {
  struct Case {
    const char* what;
    uint32_t seed;
    std::vector<uint32_t> ids;  // of the records on the handheld
    bool purge;                 // the conduit empties the database first
  };
  // The seeds make a plain count upward go wrong. From 100 the ids up to 103 are taken and 104 is
  // a gap before 105; from 0x00FFFFFE the search runs into the end of the 24 bits and finds 1 and
  // 2 in use as well. After a purge, the ids 11 to 13 no longer stand in the way.
  const std::vector<Case> cases = {
      {"an empty database, no seed", 0, {}, false},
      {"ids in use at the seed", 100, {103, 100, 101, 102, 105}, false},
      {"a run of ids through the top", 0x00FFFFFE, {1, 0x00FFFFFF, 0x00FFFFFE, 2}, false},
      {"a seed beyond 24 bits", 0x01000005, {5, 6}, false},
      {"ids that were in use before the purge", 11, {11, 12, 13}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PdbDatabase database = Daily();
    database.uniqueIdSeed = c.seed;
    database.records.clear();
    for (uint32_t id : c.ids) database.records.push_back({1, id, 0, 0, Bytes("old")});
    PutDatabase(database);
    // The reference is the oracle: NewUniqueId on a plain database says which ids the session must
    // hand out, so no id is written down here.
    PdbDatabase reference = database;
    if (c.purge) reference.records.clear();
    std::vector<uint32_t> expected;
    for (int i = 0; i < 6; ++i) {
      expected.push_back(reference.NewUniqueId());
      // Each id has to be entered as a record before the next is asked for, or the reference would
      // not know it as taken.
      reference.records.push_back({0, expected.back(), 0, 0, {}});
    }

    BeginAndRegister();
    const uint8_t handle = Open("daily");
    if (c.purge) {
      ASSERT_EQ(SyncPurgeAllRecs(handle), 0);
    }
    std::vector<uint32_t> given;
    for (int i = 0; i < 6; ++i) {
      uint32_t id = 0;
      ASSERT_EQ(WriteRecord(handle, id, 1, 0, "new"), 0);
      given.push_back(id);
    }
    ASSERT_EQ(SyncCloseDB(handle), 0);
    // Just one session can be open at a time, so the next case could not begin without this.
    ASSERT_EQ(HotSyncSessionEnd(nullptr), 0);
    EXPECT_EQ(given, expected);
    // Equal ids are not enough: the seed saved must match too, since ids given after a later open
    // start from it.
    EXPECT_EQ(DatabaseOnDisk("daily").uniqueIdSeed, reference.uniqueIdSeed);
  }
}

TEST_F(SyncManagerTest, AFullDatabaseTakesNoNewRecordButRewritesByIdStill) {
  PdbDatabase database = Daily();
  // Two records with one id: a write by that id replaces the first, as it always has.
  database.records = {{1, 7, 0, 0, Bytes("first")}, {1, 7, 0, 0, Bytes("second")}};
  PutDatabase(database);
  BeginAndRegister();
  const uint8_t handle = Open("daily");
  uint32_t id = 7;
  ASSERT_EQ(WriteRecord(handle, id, 1, 0, "rewritten"), 0);
  EXPECT_EQ(id, 7u);
  std::vector<uint32_t> ids;
  // Starts at 2 for the two records already there and makes 65533 more, which brings the database
  // to 65535, the largest count its 16-bit field can hold.
  for (std::size_t count = 2; count < 65535; ++count) {
    ASSERT_EQ(WriteRecord(handle, id = 0, 2, 0, "r"), 0) << count;
    ids.push_back(id);
  }
  EXPECT_EQ(WriteRecord(handle, id = 0, 2, 0, "one too many"), kSyncErrStorage);
  // An unused id would also append a record, so it is refused like an id of 0. An id that exists
  // needs no new place and still works.
  id = 0x00123456;
  EXPECT_EQ(WriteRecord(handle, id, 2, 0, "one too many"), kSyncErrStorage);
  id = ids[40000];
  ASSERT_EQ(WriteRecord(handle, id, 3, 0, "by id"), 0);
  ASSERT_EQ(SyncCloseDB(handle), 0);

  const PdbDatabase written = DatabaseOnDisk("daily");
  ASSERT_EQ(written.records.size(), 65535u);
  EXPECT_EQ(written.records[0].data, Bytes("rewritten"));
  EXPECT_EQ(written.records[1].data, Bytes("second"));
  // The two original records come first, so ids[40000] belongs to record 40002. This has to be
  // checked before the sort below, which gives up the order of the ids.
  EXPECT_EQ(written.records[40002].uniqueId, ids[40000]);
  EXPECT_EQ(written.records[40002].data, Bytes("by id"));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_F(SyncManagerTest, ModifiedRecordsComeOneByOneInDatabaseOrder) {
  BeginAndRegister();
  PutDatabase(Daily());
  const std::string before = ReadFile(DatabaseFile("daily"));
  uint8_t handle = Open("daily");

  const ReadResult first = ReadNext(SyncReadNextModifiedRec, handle, kSyncAllCategories);
  ASSERT_EQ(first.result, 0);
  EXPECT_EQ(first.id, 11u);
  EXPECT_EQ(first.index, 0);
  // The category is taken out of the attributes and reported in its own field, so the flag stands
  // alone here although the file stores kRecordDirty | 2.
  EXPECT_EQ(first.attributes, kSyncRecordDirty);
  EXPECT_EQ(first.category, 2);
  EXPECT_EQ(first.size, 14u);
  EXPECT_EQ(first.bytes, "IBM-dirty-cat2");
  const ReadResult second = ReadNext(SyncReadNextModifiedRec, handle, kSyncAllCategories);
  EXPECT_EQ(second.id, 13u);
  // The index is the place in the whole database, not among the modified records: 13 is the second
  // one modified but the third record.
  EXPECT_EQ(second.index, 2);
  EXPECT_EQ(second.attributes, kSyncRecordDeleted);
  EXPECT_EQ(second.category, 3);
  // Just 14 is left, since the two single reads above have moved the position past 11 and 13.
  EXPECT_EQ(AllIds(SyncReadNextModifiedRec, handle, kSyncAllCategories), std::vector<uint32_t>{14});
  EXPECT_EQ(ReadNext(SyncReadNextModifiedRec, handle, kSyncAllCategories).result,
            kSyncErrNoMoreRecords);

  // Each open starts over; a category keeps to its records.
  ASSERT_EQ(SyncCloseDB(handle), 0);
  handle = Open("daily");
  EXPECT_EQ(AllIds(SyncReadNextModifiedRec, handle, 2), (std::vector<uint32_t>{11, 14}));
  EXPECT_EQ(AllIds(SyncReadNextRecInCategory, handle, 3), (std::vector<uint32_t>{12, 13}));
  EXPECT_EQ(AllIds(SyncReadNextRecInCategory, handle, 9), std::vector<uint32_t>{});
  ASSERT_EQ(SyncCloseDB(handle), 0);
  handle = Open("daily");
  EXPECT_EQ(AllIds(SyncReadNextRecInCategory, handle, kSyncAllCategories),
            (std::vector<uint32_t>{11, 12, 13, 14, 15}));
  // The position is at the end by now, so a bad category has to be noticed before the end of the
  // records is reported.
  EXPECT_EQ(ReadNext(SyncReadNextRecInCategory, handle, 16).result, kSyncErrBadArgument);
  EXPECT_EQ(ReadNext(SyncReadNextModifiedRec, handle, -1).result, kSyncErrBadArgument);
  EXPECT_EQ(ReadNext(SyncReadNextModifiedRec, 77, kSyncAllCategories).result, kSyncErrBadArgument);
  ASSERT_EQ(SyncCloseDB(handle), 0);

  // Reading changes nothing: the file is not even rewritten.
  EXPECT_EQ(ReadFile(DatabaseFile("daily")), before);
}

TEST_F(SyncManagerTest, ReadWithASmallBufferFillsItAndReportsTheFullSize) {
  BeginAndRegister();
  PutDatabase(Daily());
  const uint8_t handle = Open("daily");
  std::vector<uint8_t> buffer(20, 0xEE);
  SyncRawRecord record{};
  record.databaseHandle = handle;
  record.category = kSyncAllCategories;
  record.bufferCapacity = 3;
  record.buffer = buffer.data();
  ASSERT_EQ(SyncReadNextModifiedRec(&record), 0);
  EXPECT_EQ(uint32_t{record.recordSize}, 14u);  // copied: the field is packed
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "IBM");
  // The buffer really has 20 bytes, so a copy that ignored the capacity would land here and be
  // seen, not crash.
  EXPECT_EQ(buffer[3], 0xEE);

  // No buffer at all: only the size crosses.
  SyncRawRecord sizeOnly{};
  sizeOnly.databaseHandle = handle;
  sizeOnly.category = kSyncAllCategories;
  ASSERT_EQ(SyncReadNextRecInCategory(&sizeOnly), 0);
  EXPECT_EQ(uint32_t{sizeOnly.recordSize}, 14u);
  // A missing buffer is accepted with a capacity of 0 alone; with 10 it is an error.
  sizeOnly.bufferCapacity = 10;
  EXPECT_EQ(SyncReadNextRecInCategory(&sizeOnly), kSyncErrBadArgument);
}

TEST_F(SyncManagerTest, ApplicationInfoBlockReadAndWrite) {
  BeginAndRegister();
  PutDatabase(Daily());
  uint8_t handle = Open("daily");
  std::vector<uint8_t> buffer(344, 0);
  SyncDatabaseInfo info{};
  info.bufferCapacity = 344;
  info.buffer = buffer.data();
  EXPECT_EQ(SyncReadDBAppInfoBlock(handle, &info), kSyncErrNotFound);

  std::vector<uint8_t> block(344);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  SyncDatabaseInfo write{};
  write.blockSize = 344;
  write.buffer = block.data();
  ASSERT_EQ(SyncWriteDBAppInfoBlock(handle, &write), 0);
  ASSERT_EQ(SyncCloseDB(handle), 0);
  EXPECT_EQ(DatabaseOnDisk("daily").appInfo, block);
  EXPECT_EQ(DatabaseOnDisk("daily").records.size(), 5u);

  handle = Open("daily");
  info.bufferCapacity = 100;
  ASSERT_EQ(SyncReadDBAppInfoBlock(handle, &info), 0);
  EXPECT_EQ(uint16_t{info.blockSize}, 344);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, block.begin()));
  // block[100] is 100, so a 0 here shows that nothing was copied past the capacity.
  EXPECT_EQ(buffer[100], 0);
  info.bufferCapacity = 344;
  ASSERT_EQ(SyncReadDBAppInfoBlock(handle, &info), 0);
  EXPECT_EQ(buffer, block);
  EXPECT_EQ(SyncReadDBAppInfoBlock(handle, nullptr), kSyncErrBadArgument);
  write.buffer = nullptr;
  EXPECT_EQ(SyncWriteDBAppInfoBlock(handle, &write), kSyncErrBadArgument);
  // info is valid and still has its buffer, which leaves the handle 0 as the cause of the error.
  EXPECT_EQ(SyncWriteDBAppInfoBlock(0, &info), kSyncErrBadArgument);
}

TEST_F(SyncManagerTest, PurgeRemovesEveryRecord) {
  BeginAndRegister();
  PutDatabase(Daily());
  const uint8_t handle = Open("daily");
  ASSERT_EQ(SyncPurgeAllRecs(handle), 0);
  // The purge shows through the open handle at once, before anything is written to the file.
  EXPECT_EQ(ReadNext(SyncReadNextRecInCategory, handle, kSyncAllCategories).result,
            kSyncErrNoMoreRecords);
  uint32_t id = 0;
  ASSERT_EQ(WriteRecord(handle, id, 2, 0, "after"), 0);
  EXPECT_EQ(SyncPurgeAllRecs(123), kSyncErrBadArgument);
  ASSERT_EQ(SyncCloseDB(handle), 0);
  const PdbDatabase written = DatabaseOnDisk("daily");
  ASSERT_EQ(written.records.size(), 1u);
  EXPECT_EQ(written.records[0].data, Bytes("after"));
  EXPECT_EQ(written.name, "daily");
  EXPECT_EQ(written.creator, 0x51564D5Au);
}

TEST_F(SyncManagerTest, ReadOnlyOpenRefusesWrites) {
  BeginAndRegister();
  PutDatabase(Daily());
  const std::string before = ReadFile(DatabaseFile("daily"));
  uint8_t handle = 0;
  ASSERT_EQ(SyncOpenDB("daily", 0, &handle, kSyncOpenRead), 0);
  uint32_t id = 0;
  EXPECT_EQ(WriteRecord(handle, id, 0, 0, "x"), kSyncErrBadArgument);
  EXPECT_EQ(SyncPurgeAllRecs(handle), kSyncErrBadArgument);
  EXPECT_EQ(ReadNext(SyncReadNextModifiedRec, handle, kSyncAllCategories).id, 11u);
  ASSERT_EQ(SyncCloseDB(handle), 0);
  EXPECT_EQ(ReadFile(DatabaseFile("daily")), before);
}

TEST_F(SyncManagerTest, FailedWriteBackKeepsTheOldFile) {
  BeginAndRegister();
  PutDatabase(Daily());
  const std::string before = ReadFile(DatabaseFile("daily"));
  const uint8_t handle = Open("daily");
  uint32_t id = 0;
  // These 400 bytes make the new file larger than the old one, so it cannot be completed under a
  // limit of the old size.
  ASSERT_EQ(WriteRecord(handle, id, 0, 0, std::string(400, 'x')), 0);
  {
    testsupport::FileSizeLimit limit(before.size());
    EXPECT_EQ(SyncCloseDB(handle), kSyncErrStorage);
  }
  EXPECT_EQ(ReadFile(DatabaseFile("daily")), before);
  EXPECT_EQ(SyncCloseDB(handle), kSyncErrBadArgument);  // the handle is gone all the same
  // The manager learns of it at the end, even from a conduit that took no notice.
  ASSERT_EQ(SyncUnRegisterConduit(conduit_), 0);
  EXPECT_EQ(HotSyncSessionEnd(nullptr), kSyncErrStorage);
}

TEST_F(SyncManagerTest, VersionYieldAndHandheldClock) {
  BeginAndRegister();
  uint32_t major = 0, minor = 0;
  ASSERT_EQ(SyncGetAPIVersion(&major, &minor), 0);
  EXPECT_EQ(major, 2u);
  EXPECT_EQ(minor, 1u);
  EXPECT_EQ(SyncGetAPIVersion(nullptr, &minor), kSyncErrBadArgument);

  EXPECT_EQ(SyncYieldCycles(1), 0);  // no handler: nothing to do
  std::vector<uint16_t> yields;
  // The handler is a plain function pointer, so the lambda captures nothing and reaches the vector
  // through the context pointer.
  HotSyncSessionSetYieldHandler(
      [](void* context, uint16_t cycles) {
        static_cast<std::vector<uint16_t>*>(context)->push_back(cycles);
      },
      &yields);
  EXPECT_EQ(SyncYieldCycles(1), 0);
  EXPECT_EQ(SyncYieldCycles(1000), 0);
  // Takes the handler out while the vector it points to still exists; the yield of 5 then goes
  // unrecorded.
  HotSyncSessionSetYieldHandler(nullptr, nullptr);
  EXPECT_EQ(SyncYieldCycles(5), 0);
  EXPECT_EQ(yields, (std::vector<uint16_t>{1, 1000}));

  int32_t time = 0;
  const uint32_t low = PalmTimeNow();
  ASSERT_EQ(SyncReadSysDateTime(&time), 0);
  // The clock is read on both sides of the call, so a second that passes in between does no harm.
  // The time arrives in a signed variable and is compared as unsigned, because values above
  // 0x7FFFFFFF would come out negative.
  EXPECT_GE(static_cast<uint32_t>(time), low);
  EXPECT_LE(static_cast<uint32_t>(time), PalmTimeNow());
  EXPECT_EQ(SyncReadSysDateTime(nullptr), kSyncErrBadArgument);
}

TEST_F(SyncManagerTest, EndWritesBackWhatWasLeftOpenAndReports) {
  BeginAndRegister();
  PutDatabase(Daily());
  const uint8_t handle = Open("daily");
  uint32_t id = 0;
  ASSERT_EQ(WriteRecord(handle, id, 1, 0, "left open"), 0);
  HotSyncSessionReport report{};
  ASSERT_EQ(HotSyncSessionEnd(&report), 0);
  EXPECT_EQ(report.linkLost, 0);
  EXPECT_EQ(report.exchanges, 3u);  // register, open, write
  EXPECT_LT(report.longestSilenceMs, 1000u);
  EXPECT_EQ(DatabaseOnDisk("daily").records.back().data, Bytes("left open"));

  // A new HotSync starts with nothing open and nothing registered.
  ASSERT_EQ(HotSyncSessionBegin(handheld_.c_str(), kRelaxedTimeoutMs), 0);
  EXPECT_EQ(SyncCloseDB(handle), kSyncErrNotRegistered);
}

TEST_F(SyncManagerTest, SilencePastTheTimeOutDropsTheLink) {
  // The clock must be in force before the session begins, so that the silences are measured by it
  // from the start and the test need not sleep.
  platform::TestClock clock(platform::RealClock().Now());
  platform::ScopedClock inForce(clock);
  BeginAndRegister(150);
  PutDatabase(Daily());
  const uint8_t handle = Open("daily");
  uint32_t id = 0;
  ASSERT_EQ(WriteRecord(handle, id, 1, 0, "before the drop"), 0);
  clock.Advance(std::chrono::milliseconds(150));
  uint32_t major = 0, minor = 0;
  ASSERT_EQ(SyncGetAPIVersion(&major, &minor), 0) << "a silence of just the time-out is allowed";
  // The last exchange was the call just above, so the silence is 250 ms and not 400: an exchange
  // starts the count again.
  clock.Advance(std::chrono::milliseconds(250));

  // The loss is noticed by the next call, not at the moment the time runs out. From then on the
  // calls answer with the lost link, even closing and registering.
  EXPECT_EQ(WriteRecord(handle, id = 0, 1, 0, "after the drop"), kSyncErrLinkLost);
  EXPECT_EQ(SyncGetAPIVersion(&major, &minor), kSyncErrLinkLost);
  EXPECT_EQ(SyncCloseDB(handle), kSyncErrLinkLost);
  EXPECT_EQ(SyncYieldCycles(1), kSyncErrLinkLost);
  EXPECT_EQ(SyncUnRegisterConduit(conduit_), kSyncErrLinkLost);
  uint32_t again = 0;
  EXPECT_EQ(SyncRegisterConduit(&again), kSyncErrLinkLost);

  HotSyncSessionReport report{};
  // A lost link does not make the end itself fail; it is told through the report. The four
  // exchanges are register, open, the first write and the version call, so the refused calls are
  // not counted.
  ASSERT_EQ(HotSyncSessionEnd(&report), 0);
  EXPECT_NE(report.linkLost, 0);
  EXPECT_EQ(report.longestSilenceMs, 250u);
  EXPECT_EQ(report.exchanges, 4u);
  const PdbDatabase written = DatabaseOnDisk("daily");
  // Five records and the one written in time. The close above was refused, so it is the end of the
  // session that saves that record, without the one sent after the drop.
  ASSERT_EQ(written.records.size(), 6u);
  EXPECT_EQ(written.records.back().data, Bytes("before the drop"));
}

}  // namespace
}  // namespace palm
