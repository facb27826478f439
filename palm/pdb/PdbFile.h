// Palm database files (.pdb): the 78-byte header, the record list, the application info block
// and the records, read and written as any PDB tool or a real device expects them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace palm {

inline constexpr uint8_t kRecordDeleted = 0x80;
inline constexpr uint8_t kRecordDirty = 0x40;
inline constexpr uint8_t kRecordBusy = 0x20;
inline constexpr uint8_t kRecordSecret = 0x10;
inline constexpr uint8_t kCategoryMask = 0x0F;
inline constexpr std::size_t kDatabaseNameSize = 32;   // 31 characters and a terminator
inline constexpr uint16_t kResourceDatabase = 0x0001;  // database attribute of a .prc

// A record of a record database, or a resource of a resource database (.prc).
struct PdbRecord {
  uint8_t attributes = 0;     // flags in the high four bits, the category in the low four
  uint32_t uniqueId = 0;      // 24 bits
  uint32_t resourceType = 0;  // resource databases only
  uint16_t resourceId = 0;    // resource databases only
  std::vector<uint8_t> data;

  uint8_t Category() const { return attributes & kCategoryMask; }
};

struct PdbDatabase {
  std::string name;  // at most 31 characters
  uint16_t attributes = 0;
  uint16_t version = 0;
  uint32_t creationTime = 0;  // seconds since 1 January 1904
  uint32_t modificationTime = 0;
  uint32_t backupTime = 0;
  uint32_t modificationNumber = 0;
  uint32_t type = 0;
  uint32_t creator = 0;
  uint32_t uniqueIdSeed = 0;
  std::vector<uint8_t> appInfo;   // empty: no application info block
  std::vector<uint8_t> sortInfo;  // empty: no sort info block
  std::vector<PdbRecord> records;

  bool IsResourceDatabase() const { return (attributes & kResourceDatabase) != 0; }
  // A unique id no record of the database carries yet.
  uint32_t NewUniqueId();
  // A record takes an id given from outside (the notes carry their stock's id): the seed stays
  // above it, as other tools take the seed for the next id to give.
  void TakeUniqueId(uint32_t id);
};

// A record's place in a database file, as the record list gives it: its bytes run from offset up
// to the next block or the file's end.
struct PdbRecordEntry {
  uint8_t attributes = 0;
  uint32_t uniqueId = 0;
  uint32_t resourceType = 0;
  uint16_t resourceId = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// A database file read as far as its records: Open reads and checks the header, the record list
// and the info blocks, refusing what ReadPdbFile refuses with the same message, and keeps the
// file open; a record's bytes are read only when asked for. A file replaced after Open is still
// read as it was then.
class PdbFileReader {
 public:
  PdbFileReader() = default;
  ~PdbFileReader();
  PdbFileReader(PdbFileReader&& other) noexcept;
  PdbFileReader& operator=(PdbFileReader&& other) noexcept;

  bool Open(const std::string& path, std::string& error);
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }

  // The header fields and the info blocks; its records stay empty.
  PdbDatabase& Header() { return header_; }
  std::vector<PdbRecordEntry>& Entries() { return entries_; }
  // Fills out with the record's bytes from its byte `from` on.
  bool Read(const PdbRecordEntry& entry, std::size_t from, std::span<uint8_t> out,
            std::string& error) const;

 private:
  std::string path_;
  int descriptor_ = -1;
  PdbDatabase header_;
  std::vector<PdbRecordEntry> entries_;
};

// Where a database written record by record gets its records: each one's entry (whose size
// counts; its offset does not) and then its bytes, handed to write in one or more pieces.
class PdbRecordSource {
 public:
  using Sink = std::function<bool(std::span<const uint8_t>)>;
  virtual ~PdbRecordSource() = default;
  virtual std::size_t Count() const = 0;
  virtual PdbRecordEntry Entry(std::size_t index) const = 0;
  // Stops when write answers false; false with a message when the bytes cannot be had.
  virtual bool Write(std::size_t index, const Sink& write, std::string& error) = 0;
};

// Parses a whole file image; on failure answers false with a message saying what is wrong.
bool ParsePdb(std::span<const uint8_t> bytes, PdbDatabase& database, std::string& error);
std::vector<uint8_t> SerializePdb(const PdbDatabase& database);

// The file is left as it was when reading fails; writing replaces it atomically.
bool ReadPdbFile(const std::string& path, PdbDatabase& database, std::string& error);
bool WritePdbFile(const std::string& path, const PdbDatabase& database, std::string& error);
// The same file, the records (those of header are not looked at) taken from records one by one
// as the file is written, so that no image of the whole file is made.
bool WritePdbFile(const std::string& path, const PdbDatabase& header, PdbRecordSource& records,
                  std::string& error);

// Seconds since 1 January 1904, as the handheld counts time.
uint32_t PalmTimeNow();

// The standard category block at the start of an application info block: renamed flags, 16
// names of 16 bytes, 16 ids, the last id and a pad byte (276 bytes; some writers add 2 more).
inline constexpr std::size_t kCategoryBlockSize = 276;
struct CategoryBlock {
  uint16_t renamed = 0;
  char names[16][16] = {};
  uint8_t ids[16] = {};
  uint8_t lastUniqueId = 0;
};
bool ParseCategoryBlock(std::span<const uint8_t> appInfo, CategoryBlock& block);
std::vector<uint8_t> SerializeCategoryBlock(const CategoryBlock& block);  // 276 bytes

}  // namespace palm
