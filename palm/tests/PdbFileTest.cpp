/*
 * Checks the database file format in both directions, in memory and through files. There are two
 * ways to read, a parser for a whole image and PdbFileReader for one record at a time, and the
 * fixture holds them to the same database or the same error. The writer likewise takes a whole
 * database or a source that hands records over in pieces, and both must give the same bytes. A
 * failed parse must leave the caller's database alone, and a failed write the old file. The rest
 * covers unique ids, category blocks and Palm time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "testsupport/Sandbox.h"
#include "testsupport/ScopedEnvironment.h"

namespace palm {
namespace {

using platform::ReadBigEndian16;
using platform::ReadBigEndian32;
using platform::WriteBigEndian16;
using platform::WriteBigEndian32;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A record database like the handheld's "daily": three records, an application info block
// of 344 bytes and a sort info block.
PdbDatabase DailyDatabase() {
  PdbDatabase database;
  database.name = "daily";
  database.attributes = 0x0008;
  database.version = 0x0300;
  database.creationTime = 0xC0000001;
  database.modificationTime = 0xC0000002;
  database.backupTime = 0xC0000003;
  database.modificationNumber = 7;
  database.type = 0x64617461;     // 'data'
  database.creator = 0x51564D5A;  // 'QVMZ'
  database.uniqueIdSeed = 0x00500000;
  database.appInfo.assign(344, 0);
  // A pattern and not zeros, so a block read from the wrong place shows: byte 37 is 37 * 7 = 259,
  // kept as 3.
  for (std::size_t i = 0; i < database.appInfo.size(); ++i) {
    database.appInfo[i] = static_cast<uint8_t>(i * 7);
  }
  database.sortInfo = Bytes("sort");
  database.records.push_back({kRecordDirty | 2, 0x123456, 0, 0, Bytes("IBM record")});
  // No data at all, so its start is also the start of the record after it. Its flags and category
  // 15 make the attribute byte 0x9F.
  database.records.push_back({kRecordDeleted | kRecordSecret | 15, 0x000001, 0, 0, {}});
  database.records.push_back({0, 0xABCDEF, 0, 0, Bytes("third")});
  return database;
}

// A resource entry holds a type, an id and an offset, with no room for attributes or a unique id.
// Those two stay 0 here, or the round trip would lose them.
PdbDatabase ResourceDatabase() {
  PdbDatabase database;
  database.name = "Pellor";
  database.attributes = kResourceDatabase;
  database.type = 0x6170706C;  // 'appl'
  database.creator = 0x51564D5A;
  database.records.push_back({0, 0, 0x636F6465, 1, Bytes("code one")});  // 'code' 1
  database.records.push_back({0, 0, 0x74415442, 1000, Bytes("tAIB")});   // 'tAIB' 1000
  return database;
}

// Compares field by field, so a failure names the field. The ASSERT on the counts ends only this
// function, before the loop could index past the shorter list; the calling test goes on.
void ExpectSameDatabase(const PdbDatabase& expected, const PdbDatabase& actual) {
  EXPECT_EQ(expected.name, actual.name);
  EXPECT_EQ(expected.attributes, actual.attributes);
  EXPECT_EQ(expected.version, actual.version);
  EXPECT_EQ(expected.creationTime, actual.creationTime);
  EXPECT_EQ(expected.modificationTime, actual.modificationTime);
  EXPECT_EQ(expected.backupTime, actual.backupTime);
  EXPECT_EQ(expected.modificationNumber, actual.modificationNumber);
  EXPECT_EQ(expected.type, actual.type);
  EXPECT_EQ(expected.creator, actual.creator);
  EXPECT_EQ(expected.uniqueIdSeed, actual.uniqueIdSeed);
  EXPECT_EQ(expected.appInfo, actual.appInfo);
  EXPECT_EQ(expected.sortInfo, actual.sortInfo);
  ASSERT_EQ(expected.records.size(), actual.records.size());
  for (std::size_t i = 0; i < expected.records.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(expected.records[i].attributes, actual.records[i].attributes);
    EXPECT_EQ(expected.records[i].uniqueId, actual.records[i].uniqueId);
    EXPECT_EQ(expected.records[i].resourceType, actual.records[i].resourceType);
    EXPECT_EQ(expected.records[i].resourceId, actual.records[i].resourceId);
    EXPECT_EQ(expected.records[i].data, actual.records[i].data);
  }
}

// The database as the reader gives it: the header, and each record read through its entry.
PdbDatabase ReadThrough(PdbFileReader& reader) {
  PdbDatabase database = reader.Header();
  for (const PdbRecordEntry& entry : reader.Entries()) {
    // Read fills exactly the buffer it is given, so the vector is sized from the entry first. An
    // empty record asks for 0 bytes, which must succeed too.
    PdbRecord record{entry.attributes, entry.uniqueId, entry.resourceType, entry.resourceId,
                     std::vector<uint8_t>(entry.size)};
    std::string error;
    EXPECT_TRUE(reader.Read(entry, 0, record.data, error)) << error;
    database.records.push_back(std::move(record));
  }
  return database;
}

class PdbFileTest : public testsupport::Sandbox {
 protected:
  // What the reader makes of a file of these bytes, against what parsing the image makes of it:
  // the same database or the same error.
  void ExpectReaderAgreesWithParsing(const std::vector<uint8_t>& bytes) {
    WriteFile("read.pdb", Text(bytes));
    PdbDatabase parsed;
    std::string parseError;
    // The parser's answer is the measure here, whether or not it is the right one; that is for the
    // calling test to check. Open must accept and refuse the same files, and on refusal give the
    // same text.
    const bool parses = ReadPdbFile(PathOf("read.pdb"), parsed, parseError);
    PdbFileReader reader;
    std::string error;
    ASSERT_EQ(reader.Open(PathOf("read.pdb"), error), parses) << error;
    if (parses) {
      ExpectSameDatabase(parsed, ReadThrough(reader));
    } else {
      EXPECT_EQ(error, parseError);
    }
  }
};

TEST_F(PdbFileTest, RecordDatabaseIsLaidOutAsTheStandardFormat) {
  const std::vector<uint8_t> bytes = SerializePdb(DailyDatabase());
  const uint8_t* data = bytes.data();
  const std::size_t listEnd = 78 + 3 * 8;
  // 102 bytes of header and list, 2 of gap, 344 of app info and 4 of sort info put the first
  // record at 452; its 10 bytes, none for the second and 5 for the third end the file at 467.
  ASSERT_EQ(bytes.size(), listEnd + 2 + 344 + 4 + 10 + 0 + 5);

  EXPECT_STREQ(reinterpret_cast<const char*>(data), "daily");
  for (std::size_t i = 5; i < 32; ++i) EXPECT_EQ(data[i], 0) << i;
  EXPECT_EQ(ReadBigEndian16(data + 32), 0x0008);
  EXPECT_EQ(ReadBigEndian16(data + 34), 0x0300);
  EXPECT_EQ(ReadBigEndian32(data + 36), 0xC0000001u);
  EXPECT_EQ(ReadBigEndian32(data + 40), 0xC0000002u);
  EXPECT_EQ(ReadBigEndian32(data + 44), 0xC0000003u);
  EXPECT_EQ(ReadBigEndian32(data + 48), 7u);
  EXPECT_EQ(ReadBigEndian32(data + 52), listEnd + 2);  // app info right after the gap
  EXPECT_EQ(ReadBigEndian32(data + 56), listEnd + 2 + 344);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + 60), 8), "dataQVMZ");
  EXPECT_EQ(ReadBigEndian32(data + 68), 0x00500000u);
  EXPECT_EQ(ReadBigEndian32(data + 72), 0u);
  EXPECT_EQ(ReadBigEndian16(data + 76), 3);

  // Record list: offset, attributes, 3-byte unique id.
  const uint8_t* entry = data + 78;
  EXPECT_EQ(ReadBigEndian32(entry), listEnd + 2 + 344 + 4);
  // The dirty flag 0x40 with category 2; the second record's 0x9F below is 0x80 for deleted, 0x10
  // for secret and category 15.
  EXPECT_EQ(entry[4], 0x42);
  EXPECT_EQ(entry[5], 0x12);
  EXPECT_EQ(entry[6], 0x34);
  EXPECT_EQ(entry[7], 0x56);
  EXPECT_EQ(entry[8 + 4], 0x9F);
  // No size is stored: a record ends where the next one starts. The empty one therefore shares its
  // offset, 462, with the third.
  EXPECT_EQ(ReadBigEndian32(entry + 8), ReadBigEndian32(entry + 16));  // empty record
  EXPECT_EQ(data[listEnd], 0);
  EXPECT_EQ(data[listEnd + 1], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + ReadBigEndian32(entry)), 10),
            "IBM record");
}

TEST_F(PdbFileTest, DatabasesRoundTripThroughFiles) {
  for (const PdbDatabase& original : {DailyDatabase(), ResourceDatabase(), PdbDatabase{}}) {
    SCOPED_TRACE(original.name);
    std::string error;
    ASSERT_TRUE(WritePdbFile(PathOf("db.pdb"), original, error)) << error;
    PdbDatabase read;
    ASSERT_TRUE(ReadPdbFile(PathOf("db.pdb"), read, error)) << error;
    ExpectSameDatabase(original, read);
    EXPECT_EQ(Bytes(ReadFile("db.pdb")), SerializePdb(read));
  }
}

TEST_F(PdbFileTest, ResourceDatabaseUsesTenByteEntries) {
  const std::vector<uint8_t> bytes = SerializePdb(ResourceDatabase());
  // Entries of 10 bytes hold 4 of type, 2 of id and 4 of offset. 78 + 20 + 2 puts the first
  // resource at 100, and its 8 bytes put the second at 108 and the end at 112.
  ASSERT_EQ(bytes.size(), 78u + 2 * 10 + 2 + 8 + 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 78), 4), "code");
  EXPECT_EQ(ReadBigEndian16(bytes.data() + 82), 1);
  EXPECT_EQ(ReadBigEndian32(bytes.data() + 84), 100u);
  EXPECT_EQ(ReadBigEndian16(bytes.data() + 92), 1000);
  EXPECT_EQ(ReadBigEndian32(bytes.data() + 94), 108u);
}

TEST_F(PdbFileTest, AcceptsFileWithoutTheGap) {
  PdbDatabase original = DailyDatabase();
  // Without a sort info block only the app info offset and the three record offsets have to move.
  original.sortInfo.clear();
  std::vector<uint8_t> bytes = SerializePdb(original);
  // Remove the two gap bytes and move every offset back by two.
  const std::size_t listEnd = 78 + 3 * 8;
  // Bytes 102 and 103 go, so app info moves from 104 to 102 and the first record from 448 to 446.
  bytes.erase(bytes.begin() + listEnd, bytes.begin() + listEnd + 2);
  WriteBigEndian32(bytes.data() + 52, ReadBigEndian32(bytes.data() + 52) - 2);
  for (int i = 0; i < 3; ++i) {
    uint8_t* entry = bytes.data() + 78 + i * 8;
    WriteBigEndian32(entry, ReadBigEndian32(entry) - 2);
  }
  PdbDatabase read;
  std::string error;
  ASSERT_TRUE(ParsePdb(bytes, read, error)) << error;
  ExpectSameDatabase(original, read);
}

// A valid file with one change made to it.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
  const char* message;  // part of the error
};

TEST_F(PdbFileTest, DamagedFilesFailWithAMessage) {
  const std::size_t listEnd = 78 + 3 * 8;
  // Offsets refer to the valid image of 467 bytes, with the list ending at 102, app info at 104
  // and records at 452, 462 and 462. Setting the resource flag makes the same three entries count
  // 10 bytes each; the list then ends at 108, and the app info offset 104 falls inside it.
  const std::vector<Damage> damages = {
      {"empty file", [](auto& b) { b.clear(); }, "shorter than the 78-byte"},
      {"header cut", [](auto& b) { b.resize(77); }, "shorter than the 78-byte"},
      {"name without terminator", [](auto& b) { std::memset(b.data(), 'x', 32); }, "no terminator"},
      {"record list past the end", [](auto& b) { WriteBigEndian16(b.data() + 76, 5000); },
       "past the end"},
      {"record list cut", [=](auto& b) { b.resize(listEnd - 1); }, "past the end"},
      {"record offset past the end",
       [](auto& b) { WriteBigEndian32(b.data() + 78 + 16, 0x7FFFFFF0); }, "past the end"},
      {"record offset inside the list", [](auto& b) { WriteBigEndian32(b.data() + 78, 80); },
       "inside the header"},
      {"record offset inside the header", [](auto& b) { WriteBigEndian32(b.data() + 78, 0); },
       "inside the header"},
      {"records out of order",
       [](auto& b) {
         // Record 1 starts at 462, so record 2 is moved to 461, one byte too early.
         WriteBigEndian32(b.data() + 78 + 16, ReadBigEndian32(b.data() + 78 + 8) - 1);
       },
       "before record 1"},
      {"app info offset beyond the file",
       [](auto& b) { WriteBigEndian32(b.data() + 52, static_cast<uint32_t>(b.size() + 1)); },
       "past the end"},
      {"app info after the records",
       [](auto& b) { WriteBigEndian32(b.data() + 52, static_cast<uint32_t>(b.size() - 1)); },
       "before the application info block"},
      {"sort info inside the list", [](auto& b) { WriteBigEndian32(b.data() + 56, 90); },
       "inside the header"},
      {"chained record list", [](auto& b) { WriteBigEndian32(b.data() + 72, 1); }, "second list"},
      {"resource flag on a record database",
       [](auto& b) { WriteBigEndian16(b.data() + 32, 0x0001); }, "inside the header"},
      {"huge offset wrapping", [](auto& b) { WriteBigEndian32(b.data() + 78, 0xFFFFFFFF); },
       "past the end"},
  };
  const std::vector<uint8_t> valid = SerializePdb(DailyDatabase());
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::vector<uint8_t> bytes = valid;
    damage.apply(bytes);
    PdbDatabase read;
    read.name = "untouched";
    std::string error;
    EXPECT_FALSE(ParsePdb(bytes, read, error));
    EXPECT_NE(error.find(damage.message), std::string::npos) << error;
    EXPECT_EQ(read.name, "untouched");  // a failed parse leaves the database alone
    ExpectReaderAgreesWithParsing(bytes);
  }
}

TEST_F(PdbFileTest, EveryPrefixOfAFileFailsCleanlyOrParses) {
  for (const PdbDatabase& original : {DailyDatabase(), ResourceDatabase()}) {
    const std::vector<uint8_t> valid = SerializePdb(original);
    for (std::size_t length = 0; length <= valid.size(); ++length) {
      // A copy of exactly this length, so reads past it are caught by the sanitizer.
      const std::vector<uint8_t> prefix(valid.begin(), valid.begin() + length);
      PdbDatabase read;
      std::string error;
      // The end of the last record is not stored, so a file cut inside that record can still
      // parse, with the record shorter. That is why only the count is compared.
      if (ParsePdb(prefix, read, error)) {
        EXPECT_EQ(read.records.size(), original.records.size()) << length;
      } else {
        EXPECT_FALSE(error.empty()) << length;
      }
      SCOPED_TRACE(length);
      ExpectReaderAgreesWithParsing(prefix);
    }
  }
}

TEST_F(PdbFileTest, ReaderReadsRecordsWhereTheListPutsThemFromTheFileAsOpened) {
  for (const PdbDatabase& original : {DailyDatabase(), ResourceDatabase(), PdbDatabase{}}) {
    SCOPED_TRACE(original.name);
    std::string error;
    ASSERT_TRUE(WritePdbFile(PathOf("db.pdb"), original, error)) << error;
    PdbFileReader reader;
    ASSERT_TRUE(reader.Open(PathOf("db.pdb"), error)) << error;
    EXPECT_TRUE(reader.Header().records.empty());
    // Replaced after the open, as the handheld program replaces a database: the reader keeps
    // to what it opened.
    ASSERT_TRUE(WritePdbFile(PathOf("db.pdb"), DailyDatabase(), error)) << error;
    // Moving the reader must carry the open file along. The path now holds the daily database, so
    // for the other two samples a reader that opened it again would give the wrong records.
    PdbFileReader moved = std::move(reader);
    ExpectSameDatabase(original, ReadThrough(moved));
  }

  std::string error;
  ASSERT_TRUE(WritePdbFile(PathOf("db.pdb"), DailyDatabase(), error)) << error;
  PdbFileReader reader;
  ASSERT_TRUE(reader.Open(PathOf("db.pdb"), error)) << error;
  const PdbRecordEntry first = reader.Entries()[0];  // "IBM record"
  std::vector<uint8_t> part(6);
  // Offset 4 in the 10 bytes of "IBM record" leaves exactly the 6 of "record". Seven from there
  // would end at 11, past the record though not past the file, and must fail.
  ASSERT_TRUE(reader.Read(first, 4, part, error)) << error;
  EXPECT_EQ(Text(part), "record");
  part.resize(7);
  EXPECT_FALSE(reader.Read(first, 4, part, error));
  EXPECT_FALSE(reader.Read(first, 11, {}, error));
  reader.Close();
  EXPECT_FALSE(reader.Read(first, 0, {}, error));

  EXPECT_FALSE(reader.Open(PathOf("missing.pdb"), error));
  EXPECT_NE(error.find("missing.pdb"), std::string::npos) << error;
  EXPECT_FALSE(reader.Open(Root(), error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(reader.IsOpen());
}

// Records handed over in pieces of a given length; one record can be made to fail.
class PieceByPieceRecords final : public PdbRecordSource {
 public:
  // The database is kept by reference and has to outlive this object. A piece of 0 would never end
  // the loop in Write, so it must be at least 1.
  PieceByPieceRecords(const PdbDatabase& database, std::size_t piece)
      : database_(database), piece_(piece) {}
  std::size_t Count() const override { return database_.records.size(); }
  // The size is that of the stored record even for one set to come longer or shorter, which is how
  // Write breaks the entry's promise.
  PdbRecordEntry Entry(std::size_t index) const override {
    const PdbRecord& record = database_.records[index];
    return {record.attributes,
            record.uniqueId,
            record.resourceType,
            record.resourceId,
            0,
            static_cast<uint32_t>(record.data.size())};
  }
  // Hands the bytes to the sink in pieces, the last one perhaps shorter: "IBM record" in pieces of
  // 3 goes as 3, 3, 3 and 1. An empty record does not call the sink at all and still succeeds.
  // When the sink refuses a piece, the rest is dropped and the result is false.
  bool Write(std::size_t index, const Sink& write, std::string& error) override {
    if (index == failing_) {
      error = "the bytes are gone";
      return false;
    }
    std::span<const uint8_t> bytes = database_.records[index].data;
    if (index == longer_) {
      // Kept in a member because the span still points at it in the loop below.
      extra_ = database_.records[index].data;
      extra_.push_back('!');
      bytes = extra_;
    }
    // Needs a record with at least one byte, as the size minus 1 would wrap on an empty one.
    if (index == shorter_) bytes = bytes.first(bytes.size() - 1);
    for (std::size_t at = 0; at < bytes.size(); at += piece_) {
      if (!write(bytes.subspan(at, std::min(piece_, bytes.size() - at)))) return false;
    }
    return true;
  }

  // SIZE_MAX matches no record, so unless one of these is set the records come whole.
  std::size_t failing_ = SIZE_MAX, longer_ = SIZE_MAX, shorter_ = SIZE_MAX;

 private:
  const PdbDatabase& database_;
  std::size_t piece_;
  std::vector<uint8_t> extra_;
};

TEST_F(PdbFileTest, RecordsWrittenOneByOneMakeTheSameFile) {
  for (const PdbDatabase& database : {DailyDatabase(), ResourceDatabase(), PdbDatabase{}}) {
    // 1 and 3 split the records, while 1000 is more than the longest of them and hands each over
    // whole.
    for (std::size_t piece : {1, 3, 1000}) {
      SCOPED_TRACE(database.name + " in pieces of " + std::to_string(piece));
      PieceByPieceRecords records(database, piece);
      // The records are taken out, so the bytes can only come from the source.
      PdbDatabase header = database;
      header.records.clear();
      std::string error;
      ASSERT_TRUE(WritePdbFile(PathOf("db.pdb"), header, records, error)) << error;
      EXPECT_EQ(Bytes(ReadFile("db.pdb")), SerializePdb(database));
    }
  }

  // A record that cannot be had, or comes shorter or longer than its entry said, fails the
  // write and leaves the old file whole.
  const std::string before = ReadFile("db.pdb");
  const PdbDatabase daily = DailyDatabase();
  struct Fault {
    const char* what;
    std::size_t PieceByPieceRecords::*record;
  };
  for (const Fault& fault : {Fault{"failing", &PieceByPieceRecords::failing_},
                             Fault{"shorter", &PieceByPieceRecords::shorter_},
                             Fault{"longer", &PieceByPieceRecords::longer_}}) {
    SCOPED_TRACE(fault.what);
    PieceByPieceRecords records(daily, 2);
    // Record 2 is the last, "third", with 5 bytes. The two before it are good, so the error must
    // name the faulty one and not just the first.
    records.*fault.record = 2;
    std::string error;
    EXPECT_FALSE(WritePdbFile(PathOf("db.pdb"), daily, records, error));
    EXPECT_NE(error.find("record 2"), std::string::npos) << error;
    EXPECT_EQ(ReadFile("db.pdb"), before);
  }
}

TEST_F(PdbFileTest, RecordsPastWhatThirtyTwoBitOffsetsReachAreRefused) {
  // Two records of 2 GiB each, as their entries say: no byte of them is asked for.
  class HugeRecords final : public PdbRecordSource {
   public:
    std::size_t Count() const override { return 2; }
    PdbRecordEntry Entry(std::size_t index) const override {
      // Each size fits in 32 bits, but the two add up to 0x100000000, which a 32-bit sum would
      // turn into 0.
      return {0, static_cast<uint32_t>(index + 1), 0, 0, 0, 0x80000000u};
    }
    // Reached only if the sizes were not refused first; its text would then stand in the error
    // instead of the 4 GiB message.
    bool Write(std::size_t, const Sink&, std::string& error) override {
      error = "asked for the bytes";
      return false;
    }
  } records;
  std::string error;
  ASSERT_TRUE(WritePdbFile(PathOf("db.pdb"), DailyDatabase(), error)) << error;
  const std::string before = ReadFile("db.pdb");
  EXPECT_FALSE(WritePdbFile(PathOf("db.pdb"), PdbDatabase{}, records, error));
  EXPECT_NE(error.find("4 GiB"), std::string::npos) << error;
  EXPECT_EQ(ReadFile("db.pdb"), before);
}

TEST_F(PdbFileTest, ReadingADamagedFileLeavesItUntouched) {
  std::vector<uint8_t> bytes = SerializePdb(DailyDatabase());
  WriteBigEndian16(bytes.data() + 76, 5000);
  WriteFile("daily.pdb", Text(bytes));
  PdbDatabase read;
  std::string error;
  EXPECT_FALSE(ReadPdbFile(PathOf("daily.pdb"), read, error));
  EXPECT_NE(error.find("daily.pdb"), std::string::npos) << error;
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  EXPECT_EQ(Bytes(ReadFile("daily.pdb")), bytes);
}

TEST_F(PdbFileTest, FilesThatCannotBeReadOrWritten) {
  PdbDatabase database = DailyDatabase();
  std::string error;
  EXPECT_FALSE(ReadPdbFile(PathOf("missing.pdb"), database, error));
  EXPECT_NE(error.find("missing.pdb"), std::string::npos) << error;
  EXPECT_FALSE(ReadPdbFile(Root(), database, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  EXPECT_FALSE(WritePdbFile(PathOf("no-folder/daily.pdb"), database, error));
  EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
  WriteFile("plain", "x");
  EXPECT_FALSE(WritePdbFile(PathOf("plain/daily.pdb"), database, error));

  // A failed replacement keeps the old file whole.
  ASSERT_TRUE(WritePdbFile(PathOf("daily.pdb"), database, error)) << error;
  const std::string before = ReadFile("daily.pdb");
  // The name field has 32 bytes and needs a terminating zero, so 31 characters are the most and
  // this is one too many.
  database.name = std::string(32, 'n');
  EXPECT_FALSE(WritePdbFile(PathOf("daily.pdb"), database, error));
  EXPECT_EQ(ReadFile("daily.pdb"), before);
}

TEST_F(PdbFileTest, NewUniqueIdsAreFreshAndNeverZero) {
  PdbDatabase database;
  database.records.push_back({0, 1, 0, 0, {}});
  database.records.push_back({0, 2, 0, 0, {}});
  database.uniqueIdSeed = 0;
  EXPECT_EQ(database.NewUniqueId(), 3u);  // skips 0 and the ids in use
  EXPECT_EQ(database.uniqueIdSeed, 4u);

  database.uniqueIdSeed = 0x00FFFFFF;
  EXPECT_EQ(database.NewUniqueId(), 0x00FFFFFFu);
  // 3 is given again because an id counts as in use only when a record has it, and none was added
  // for the first 3.
  EXPECT_EQ(database.NewUniqueId(), 3u);  // wraps past 0, 1 and 2
  database.records.push_back({0, 3, 0, 0, {}});
  database.records.push_back({0, 4, 0, 0, {}});
  database.uniqueIdSeed = 3;
  EXPECT_EQ(database.NewUniqueId(), 5u);
}

TEST_F(PdbFileTest, NewUniqueIdSkipsARunOfIdsInUseAcrossTheTop) {
  struct Case {
    const char* what;
    uint32_t seed;
    uint32_t firstUsed;  // ids from here on, wrapping past the top to 1, are in use
    uint32_t used;
    uint32_t expected;
  };
  // The first run takes 100 to 3099, so 3100 is next; in the second the seed itself is free. From
  // 0x00FFFF00 the run takes 0x100 ids to the top and the other 0x200 from 1 on, so 0x201 is next.
  // In the last case the seed counts as 5, and 5 and 6 are in use.
  for (const Case& c : {
           Case{"a run right at the seed", 100, 100, 3000, 3100},
           Case{"a run after the seed", 100, 101, 3000, 100},
           Case{"a run through the top", 0x00FFFF00, 0x00FFFF00, 0x300, 0x201},
           Case{"every id up to the top", 0x00FFFFF0, 0x00FFFFF0, 0x10, 1},
           // The high byte of a record id is no part of it.
           Case{"a seed beyond 24 bits", 0x01000005, 5, 2, 7},
       }) {
    SCOPED_TRACE(c.what);
    PdbDatabase database;
    uint32_t id = c.firstUsed;
    for (uint32_t i = 0; i < c.used; ++i) {
      database.records.push_back({0, id, 0, 0, {}});
      id = id == 0x00FFFFFF ? 1 : id + 1;
    }
    // The records in any order: the answer does not depend on it.
    std::reverse(database.records.begin(), database.records.end());
    database.uniqueIdSeed = c.seed;
    EXPECT_EQ(database.NewUniqueId(), c.expected);
    EXPECT_EQ(database.uniqueIdSeed, (c.expected + 1) & 0x00FFFFFF);
  }

  // A database that grows by one new record at a time gives each a new id.
  PdbDatabase growing;
  growing.uniqueIdSeed = 0x00FFFFFE;
  for (uint32_t i = 0; i < 5000; ++i) {
    // The id is worked out before the record is added, and the record is there before the next
    // call, so each new id is then seen as taken.
    growing.records.push_back({0, growing.NewUniqueId(), 0, 0, {}});
  }
  std::vector<uint32_t> ids;
  for (const PdbRecord& record : growing.records) ids.push_back(record.uniqueId);
  std::sort(ids.begin(), ids.end());
  // The ids run 0x00FFFFFE, 0x00FFFFFF and then 1 to 4998, so the sorted list starts at 1, ends at
  // the top and has no equal neighbours.
  EXPECT_EQ(ids.front(), 1u);
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(ids.back(), 0x00FFFFFFu);
}

TEST_F(PdbFileTest, CategoryBlocksOf276BytesOrMore) {
  CategoryBlock block;
  block.renamed = 0x8001;
  std::strcpy(block.names[0], "Unfiled");
  std::strcpy(block.names[15], "Watch list 16");
  for (int i = 0; i < 16; ++i) block.ids[i] = static_cast<uint8_t>(i + 1);
  block.lastUniqueId = 16;
  std::vector<uint8_t> bytes = SerializeCategoryBlock(block);
  // 2 bytes for renamed, 16 names of 16 bytes up to offset 258, 16 ids up to 274, the last unique
  // id and a zero byte make 276.
  ASSERT_EQ(bytes.size(), 276u);
  EXPECT_EQ(bytes[0], 0x80);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 2)), "Unfiled");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 2 + 15 * 16)),
            "Watch list 16");
  EXPECT_EQ(bytes[258], 1);
  EXPECT_EQ(bytes[273], 16);
  EXPECT_EQ(bytes[274], 16);
  EXPECT_EQ(bytes[275], 0);

  for (std::size_t size : {276u, 278u, 344u}) {
    std::vector<uint8_t> longer = bytes;
    // The bytes past 276 are filled with 0xEE, which must not reach the fields. For 276 itself
    // nothing is added.
    longer.resize(size, 0xEE);
    CategoryBlock read;
    ASSERT_TRUE(ParseCategoryBlock(longer, read)) << size;
    EXPECT_EQ(read.renamed, 0x8001);
    EXPECT_STREQ(read.names[0], "Unfiled");
    EXPECT_STREQ(read.names[15], "Watch list 16");
    EXPECT_EQ(read.ids[15], 16);
    EXPECT_EQ(read.lastUniqueId, 16);
  }
  CategoryBlock untouched;
  bytes.resize(275);
  EXPECT_FALSE(ParseCategoryBlock(bytes, untouched));
  EXPECT_EQ(untouched.renamed, 0);
}

TEST_F(PdbFileTest, PalmTimeCountsFrom1904) {
  platform::TestClock clock(platform::TimePoint{});  // 1 January 1970
  platform::ScopedClock scoped(clock);
  // From 1904 to 1970 are 66 years with 17 leap days, 24107 days of 86400 seconds.
  EXPECT_EQ(PalmTimeNow(), 2082844800u);
  clock.Advance(std::chrono::hours(24));
  EXPECT_EQ(PalmTimeNow(), 2082844800u + 86400u);
  // As the handheld keeps it: local time. New York in January is five hours behind UTC.
  const testsupport::ScopedTimeZone newYork("America/New_York");
  EXPECT_EQ(PalmTimeNow(), 2082844800u + 86400u - 5 * 3600u);
}

// Records given ids of their own (the notes carry their stock's id) still leave the seed above
// every id, as other tools expect.
TEST_F(PdbFileTest, TheSeedStaysAboveTheIdsRecordsTake) {
  PdbDatabase database;
  database.name = "notes";
  database.uniqueIdSeed = 3;
  for (const uint32_t id : {0x20u, 0x7u}) {
    PdbRecord record;
    record.uniqueId = id;
    record.data = {'n'};
    database.records.push_back(record);
    // Taking 0x20 lifts the seed from 3 to 0x21; taking 0x7 afterwards must not lower it.
    database.TakeUniqueId(id);
  }
  std::string error;
  ASSERT_TRUE(WritePdbFile(PathOf("notes.pdb"), database, error)) << error;
  PdbDatabase read;
  ASSERT_TRUE(ReadPdbFile(PathOf("notes.pdb"), read, error)) << error;
  EXPECT_EQ(read.uniqueIdSeed, 0x21u);
  EXPECT_EQ(read.NewUniqueId(), 0x21u);
}

}  // namespace
}  // namespace palm
