// testconduit.so: a conduit for the end-to-end tests of the HotSync Manager. OpenConduit runs
// the script "<userFolder>script.txt" against the Sync Manager and the log, one operation a line,
// and writes what each answered to "<userFolder>results.txt", after a first line with the sync
// properties it was given. CfgConduit answers the configuration record from "<user
// directory>/cfg.txt" ("TYPE PERMANENCE") and notes what it saw in "cfg-seen.txt" there.
//
// Operations: register | unregister | open NAME | create NAME CREATOR TYPE VERSION | close |
// write ID CATEGORY HEXBYTES | readmodified CAPACITY | readcategory CATEGORY CAPACITY |
// readinfo CAPACITY | writeinfo HEXBYTES | purge | version | yield N | datetime |
// log CODE STAMP TEXT | logf CODE STAMP TEXT | sleep MS | waitfor FILE (in the user folder, at
// most 10 s) | swap | value CREATOR NAME (a creator value, through the Conduit Manager) |
// return N
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "palm/Conduit.h"
#include "palm/ConduitManager.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/Clock.h"

namespace {

// Each byte becomes two upper-case digits, so 0x0A gives "0A" and the text is always twice as long
// as the size. An empty range gives an empty string, which leaves "data=" with nothing after it in
// the results.
std::string Hex(const uint8_t* bytes, std::size_t size) {
  std::string text;
  // Two digits and the terminating zero that snprintf writes.
  char pair[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

// The inverse of Hex: "0AFF" gives the bytes 10 and 255. The digits must be hexadecimal, since
// std::stoul throws when it finds no number. The loop needs a full pair, so a single last digit is
// left out and an empty text gives no bytes.
std::vector<uint8_t> FromHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Any length other than four yields 0, so CreatorNumber only gets texts of exactly four
// characters.
uint32_t FourCharacters(const std::string& text) {
  return text.size() == 4 ? CreatorNumber(text.c_str()) : 0;
}

// The rest of the line after the words already read.
std::string Rest(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  const std::size_t start = rest.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : rest.substr(start);
}

// Carries the state that one script builds up from line to line: the conduit handle, the database
// opened or created last, and the value OpenConduit will return. The properties are held by
// reference and the results file is not owned, so both must outlive the runner; OpenConduit opens
// and closes the file.
class ScriptRunner {
 public:
  ScriptRunner(const SyncProperties& properties, std::FILE* results)
      : properties_(properties), results_(results) {}

  void Run(const std::string& operation, std::istringstream& words, int lineNumber);
  int32_t Result() const { return result_; }

 private:
  void Say(const std::string& line) {
    std::fprintf(results_, "%s\n", line.c_str());
    // Flushing after each line puts it in the file at once, so earlier answers survive if a later
    // operation hangs or crashes the process.
    std::fflush(results_);
  }
  void SayRecord(const std::string& operation, int32_t result, const SyncRawRecord& record,
                 const std::vector<uint8_t>& buffer);

  const SyncProperties& properties_;
  std::FILE* results_;
  uint32_t conduitHandle_ = 0;
  // Set only when open or create succeeds, so a failed attempt leaves the former handle in use.
  // Close does not reset it, which means that operations after a close still pass the old handle
  // to the Sync Manager.
  uint8_t database_ = 0;
  // Changes together with the handle, because readinfo and writeinfo send the name along in their
  // info structure.
  std::string databaseName_;
  // Only unregister and return change this, and the later of the two wins. Failures of other
  // operations are written to the results but do not alter what OpenConduit returns.
  int32_t result_ = 0;
};

// On failure only the operation and its code are written, as the record's other fields are then of
// no interest to the results.
void ScriptRunner::SayRecord(const std::string& operation, int32_t result,
                             const SyncRawRecord& record, const std::vector<uint8_t>& buffer) {
  char line[128];
  if (result != 0) {
    std::snprintf(line, sizeof line, "%s %d", operation.c_str(), result);
    Say(line);
    return;
  }
  // The reported size can exceed the capacity the script asked for, so the dump stops at the
  // smaller of the two. With a capacity of 100 and a recordSize of 300 the line says size=300 but
  // shows 100 bytes.
  const std::size_t filled = record.recordSize < buffer.size() ? record.recordSize : buffer.size();
  std::snprintf(line, sizeof line, "%s 0 id=%u attr=0x%02X cat=%d size=%u data=", operation.c_str(),
                record.recordId, record.attributes, record.category, record.recordSize);
  // The hex text is joined on as a string, outside the fixed line buffer, so its length is not
  // bound by those 128 characters.
  Say(line + Hex(buffer.data(), filled));
}

// Takes the operation's arguments from the stream, which already stands behind the operation word.
// Each call writes one result line, normally the operation followed by the code it got; the line
// number serves logf alone.
void ScriptRunner::Run(const std::string& operation, std::istringstream& words, int lineNumber) {
  const std::string prefix = operation + " ";
  if (operation == "register") {
    Say(prefix + std::to_string(SyncRegisterConduit(&conduitHandle_)));
  } else if (operation == "unregister") {
    result_ = SyncUnRegisterConduit(conduitHandle_);
    Say(prefix + std::to_string(result_));
  } else if (operation == "open") {
    std::string name;
    words >> name;
    uint8_t handle = 0;
    const int32_t result = SyncOpenDB(name.c_str(), properties_.cardNumber, &handle,
                                      kSyncOpenRead | kSyncOpenWrite | kSyncOpenExclusive);
    if (result == 0) {
      database_ = handle;
      databaseName_ = name;
    }
    Say(prefix + std::to_string(result));
  } else if (operation == "create") {
    std::string name, creator, type;
    unsigned version = 0;
    words >> name >> creator >> type >> version;
    SyncDatabaseCreation creation{};
    creation.creator = FourCharacters(creator);
    creation.cardNumber = static_cast<uint8_t>(properties_.cardNumber);
    std::snprintf(creation.name, sizeof creation.name, "%s", name.c_str());
    creation.type = FourCharacters(type);
    creation.version = static_cast<uint16_t>(version);
    const int32_t result = SyncCreateDB(&creation);
    if (result == 0) {
      // The handle comes back inside the creation structure, so a script can write to a new
      // database without an open in between.
      database_ = creation.databaseHandle;
      databaseName_ = name;
    }
    Say(prefix + std::to_string(result));
  } else if (operation == "close") {
    Say(prefix + std::to_string(SyncCloseDB(database_)));
  } else if (operation == "purge") {
    Say(prefix + std::to_string(SyncPurgeAllRecs(database_)));
  } else if (operation == "write") {
    uint32_t id = 0;
    int category = 0;
    std::string hex;
    words >> id >> category >> hex;
    std::vector<uint8_t> bytes = FromHex(hex);
    SyncRawRecord record{};
    record.databaseHandle = database_;
    record.recordId = id;
    record.category = static_cast<int16_t>(category);
    record.recordSize = static_cast<uint32_t>(bytes.size());
    // The record only points into the local vector, which therefore has to stay alive and
    // unchanged until SyncWriteRec returns.
    record.buffer = bytes.data();
    const int32_t result = SyncWriteRec(&record);
    // The id is taken from the record after the call, not from the script's argument, so an id
    // changed by the call shows up in the results.
    Say(prefix + std::to_string(result) +
        (result == 0 ? " id=" + std::to_string(record.recordId) : std::string()));
  } else if (operation == "readmodified" || operation == "readcategory") {
    // readmodified takes no category from the script and keeps this value; for readcategory the
    // script's number replaces it before the capacity is read.
    int category = kSyncAllCategories;
    if (operation == "readcategory") words >> category;
    unsigned capacity = 0;
    words >> capacity;
    std::vector<uint8_t> buffer(capacity);
    SyncRawRecord record{};
    record.databaseHandle = database_;
    record.category = static_cast<int16_t>(category);
    record.bufferCapacity = static_cast<uint16_t>(capacity);
    record.buffer = buffer.data();
    const int32_t result = operation == "readmodified" ? SyncReadNextModifiedRec(&record)
                                                       : SyncReadNextRecInCategory(&record);
    SayRecord(operation, result, record, buffer);
  } else if (operation == "readinfo") {
    unsigned capacity = 0;
    words >> capacity;
    std::vector<uint8_t> buffer(capacity);
    SyncDatabaseInfo info{};
    std::snprintf(info.name, sizeof info.name, "%s", databaseName_.c_str());
    info.bufferCapacity = static_cast<uint16_t>(capacity);
    info.buffer = buffer.data();
    const int32_t result = SyncReadDBAppInfoBlock(database_, &info);
    if (result != 0) {
      Say(prefix + std::to_string(result));
    } else {
      // As with records, size= reports the whole block while the dump ends at the capacity, so a
      // block of 40 bytes read with capacity 16 shows 16 bytes.
      const std::size_t filled = info.blockSize < capacity ? info.blockSize : capacity;
      Say(prefix + "0 size=" + std::to_string(info.blockSize) +
          " data=" + Hex(buffer.data(), filled));
    }
  } else if (operation == "writeinfo") {
    std::string hex;
    words >> hex;
    std::vector<uint8_t> bytes = FromHex(hex);
    SyncDatabaseInfo info{};
    std::snprintf(info.name, sizeof info.name, "%s", databaseName_.c_str());
    info.blockSize = static_cast<uint16_t>(bytes.size());
    info.buffer = bytes.data();
    Say(prefix + std::to_string(SyncWriteDBAppInfoBlock(database_, &info)));
  } else if (operation == "version") {
    uint32_t major = 0, minor = 0;
    const int32_t result = SyncGetAPIVersion(&major, &minor);
    Say(prefix + std::to_string(result) + " major=" + std::to_string(major) +
        " minor=" + std::to_string(minor));
  } else if (operation == "yield") {
    // A bare "yield" keeps this 1, because an extraction at the end of the line leaves the
    // variable untouched. A word that is not a number would store 0.
    unsigned cycles = 1;
    words >> cycles;
    Say(prefix + std::to_string(SyncYieldCycles(static_cast<uint16_t>(cycles))));
  } else if (operation == "datetime") {
    int32_t value = 0;
    const int32_t result = SyncReadSysDateTime(&value);
    // Printed as unsigned so that values from 0x80000000 up do not appear negative.
    Say(prefix + std::to_string(result) + " value=" + std::to_string(static_cast<uint32_t>(value)));
  } else if (operation == "log" || operation == "logf") {
    int code = 0, stamp = 0;
    words >> code >> stamp;
    const std::string text = Rest(words);
    const int32_t result =
        operation == "log" ? LogAddEntry(text.c_str(), code, stamp)
                           : LogAddFormattedEntry(code, stamp, "%s #%d", text.c_str(), lineNumber);
    Say(prefix + std::to_string(result));
  } else if (operation == "sleep") {
    unsigned milliseconds = 0;
    words >> milliseconds;
    platform::CurrentClock().Sleep(std::chrono::milliseconds(milliseconds));
    Say(prefix + "0");
  } else if (operation == "waitfor") {
    std::string name;
    words >> name;
    const std::string path = std::string(properties_.userFolder) + name;
    const platform::Deadline deadline(std::chrono::seconds(10));
    bool found;
    // The file is tested before the deadline, so one that already exists is found at once, without
    // sleeping. Otherwise it is tried again about every 10 ms until the deadline has passed, which
    // gives -1.
    while (!(found = access(path.c_str(), F_OK) == 0) && !deadline.Passed()) {
      platform::CurrentClock().Sleep(std::chrono::milliseconds(10));
    }
    Say(prefix + (found ? "0" : "-1"));
  } else if (operation == "swap") {
    char line[96];
    // The inputs of the second pair are those of the first with their bytes reversed. Where all
    // four calls reverse bytes, the line reads hh16=3412 hh32=78563412 host16=1234
    // host32=12345678.
    std::snprintf(line, sizeof line, "swap hh16=%04X hh32=%08X host16=%04X host32=%08X",
                  SyncHostToHHWord(0x1234), SyncHostToHHDWord(0x12345678u),
                  SyncHHToHostWord(0x3412), SyncHHToHostDWord(0x78563412u));
    Say(line);
  } else if (operation == "value") {
    std::string creator, name;
    words >> creator >> name;
    char value[64] = {};
    // Tells the call how much room the value buffer has; the buffer starts zeroed, so it prints as
    // an empty text if nothing is written to it.
    int32_t size = sizeof value;
    const int32_t result =
        CmGetCreatorValueString(creator.c_str(), name.c_str(), value, &size, "(none)");
    Say(prefix + std::to_string(result) + " " + value);
  } else if (operation == "return") {
    // A bare "return" keeps the result that was set before, for example by unregister.
    words >> result_;
    Say(prefix + std::to_string(result_));
  } else {
    // The script goes on after an unknown word, and the result stays as it was.
    Say("unknown " + operation);
  }
}

// Assembles the value byte by byte, so neither the alignment of the field nor the byte order of
// the host matters: 02 01 00 00 gives 258. Widening to uint32_t first keeps the shift by 24 out of
// the sign bit of an int.
uint32_t ReadLittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

void WriteLittleEndian32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

extern "C" {

// C linkage keeps the plain symbol name, and default visibility exports it even in a build that
// hides symbols. Returns -1 if the results file cannot be created; a missing script just runs no
// operations and returns 0.
__attribute__((visibility("default"))) int32_t OpenConduit(void*, SyncProperties& properties) {
  // The length is bounded by the field, so a folder that fills it without a terminating zero is
  // still read correctly.
  const std::string folder(properties.userFolder,
                           ::strnlen(properties.userFolder, sizeof properties.userFolder));
  std::FILE* results = std::fopen((folder + "results.txt").c_str(), "w");
  if (results == nullptr) return -1;
  // The highest byte comes first, so 0x64617465 is written as "date".
  char creator[5] = {
      static_cast<char>(properties.creator >> 24), static_cast<char>(properties.creator >> 16),
      static_cast<char>(properties.creator >> 8), static_cast<char>(properties.creator), 0};
  std::fprintf(results, "properties type=%d user=%.64s folder=%s creator=%s card=%u\n",
               properties.syncType, properties.userName, folder.c_str(), creator,
               properties.cardNumber);
  std::fflush(results);

  ScriptRunner runner(properties, results);
  std::ifstream script(folder + "script.txt");
  std::string line;
  for (int lineNumber = 1; std::getline(script, line); ++lineNumber) {
    std::istringstream words(line);
    std::string operation;
    // Blank lines and lines whose first word starts with '#' are skipped but still counted, so the
    // number logf reports matches the line in the script file.
    if (!(words >> operation) || operation[0] == '#') continue;
    runner.Run(operation, words, lineNumber);
  }
  std::fclose(results);
  return runner.Result();
}

// The record is treated as raw bytes and read and written at fixed offsets. The answer is 0 in
// every case, and without a record nothing is read or noted.
__attribute__((visibility("default"))) int32_t CfgConduit(int32_t kind, void* configuration,
                                                          uint32_t* size) {
  if (configuration == nullptr) return 0;
  auto* record = static_cast<uint8_t*>(configuration);
  const char* text = reinterpret_cast<const char*>(record + kConfigUserDirectoryOffset);
  const std::string directory(text, ::strnlen(text, kConfigUserDirectorySize));

  // What the manager preset, before the answer overwrites it.
  const auto typeInForce = static_cast<int32_t>(ReadLittleEndian32(record + kConfigSyncTypeOffset));
  const auto presetType =
      static_cast<int32_t>(ReadLittleEndian32(record + kConfigNewSyncTypeOffset));
  const auto presetPermanence =
      static_cast<int32_t>(ReadLittleEndian32(record + kConfigPermanentOffset));
  if (std::FILE* seen = std::fopen((directory + "/cfg-seen.txt").c_str(), "w")) {
    std::fprintf(seen, "directory=%s type=%d new=%d permanence=%d size=%u kind=%d\n",
                 directory.c_str(), typeInForce, presetType, presetPermanence,
                 size != nullptr ? *size : 0u, kind);
    std::fclose(seen);
  }
  std::ifstream choice(directory + "/cfg.txt");
  uint32_t type = 0, permanence = 0;
  // Both numbers must be read before either is stored. With a missing or incomplete cfg.txt the
  // record keeps its preset values.
  if (choice >> type >> permanence) {
    WriteLittleEndian32(record + kConfigNewSyncTypeOffset, type);
    WriteLittleEndian32(record + kConfigPermanentOffset, permanence);
  }
  return 0;
}

__attribute__((visibility("default"))) int32_t GetConduitName(char* name, uint16_t size) {
  if (name != nullptr) std::strncpy(name, "TestConduit", size);
  return 0;
}

}  // extern "C"
