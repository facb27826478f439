// The world the handheld program's tests run it in: a HotSync installation in a sandbox with the
// user Alice, and records made as the conduit and the handheld application make them.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "palm/store/Installation.h"
#include "palm/store/Store.h"
#include "platform/ByteOrder.h"
#include "stockdata/PriceBar.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PdbRecords.h"
#include "testsupport/Sandbox.h"

namespace handheldtest {

// Builds the records, databases and sandboxed HotSync installation that the tests run the handheld
// program against. The free functions lay out big-endian byte blocks at fixed offsets,
// PellorDatabase supplies a database header for them, and WriteDatabase puts the result where the
// program looks for Alice's databases. SetUp has to run first, because the other members build
// their paths and arguments from hotSyncDir_. A test then calls Handheld or Shown, which go
// through RunProgram into a child process, and checks the exit status, the output or the files
// left behind.
inline constexpr uint8_t kDirty = palm::kRecordDirty;
inline constexpr uint8_t kDeleted = palm::kRecordDeleted;

// Packs a date into 16 bits: years since 1904 from bit 9 up, the month in bits 5 to 8, the day in
// bits 0 to 4. 2024-03-05 gives 120 * 512 + 3 * 32 + 5 = 61541, or 0xF065. The seven bits left for
// the year end at 2031; a later year loses its top bit in the cast.
inline uint16_t Date(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1904) << 9 | month << 5 | day);
}

using pdbtest::Bytes;
using pdbtest::Record;

// A stock record as the conduit writes it: the header, then bars of (date, close).
inline std::vector<uint8_t> StockRecord(const std::string& symbol, uint16_t dateAdded,
                                        uint16_t flags,
                                        const std::vector<std::pair<uint16_t, uint16_t>>& bars,
                                        std::vector<uint32_t> settings = {0, 0, 0, 0}) {
  // The header takes 92 bytes and each bar 26, so two bars make 144 bytes. What is not written
  // below stays zero, including the high and low of each bar, which is why the show tests expect
  // 0.00 there.
  std::vector<uint8_t> data(92 + 26 * bars.size(), 0);
  platform::WriteBigEndian16(&data[0], dateAdded);
  platform::WriteBigEndian16(&data[2], static_cast<uint16_t>(bars.size()));
  // Copied without a terminator, which the zero fill supplies. The symbol must end before offset
  // 64, where the settings begin.
  std::memcpy(&data[12], symbol.data(), symbol.size());
  // All four settings are read by index, so a caller who passes its own must give four. They do
  // not lie side by side: bytes 68 to 71 are skipped.
  platform::WriteBigEndian32(&data[64], settings[0]);
  platform::WriteBigEndian32(&data[72], settings[1]);
  platform::WriteBigEndian32(&data[76], settings[2]);
  platform::WriteBigEndian32(&data[80], settings[3]);
  platform::WriteBigEndian16(&data[84], flags);
  for (std::size_t k = 0; k < bars.size(); ++k) {
    uint8_t* bar = &data[92 + 26 * k];
    platform::WriteBigEndian32(bar, 1000 + k);  // volume, so that bars are not all zero
    platform::WriteBigEndian16(bar + 8, bars[k].first);
    // The open is made up as the close minus 5: a close of 12345 is stored with an open of 12340.
    // A close under 5 would wrap around to a large unsigned price.
    platform::WriteBigEndian16(bar + 10, bars[k].second - 5);
    platform::WriteBigEndian16(bar + 12, bars[k].second);
  }
  return data;
}

// One note takes 256 bytes, with its text from offset 6. A text of up to 249 bytes keeps a closing
// zero, and 250 is the most that fits. A record with several notes is made by joining such blocks
// end to end.
inline std::vector<uint8_t> NoteBytes(uint32_t flags, uint16_t date, const std::string& text) {
  std::vector<uint8_t> note(256, 0);
  platform::WriteBigEndian32(&note[0], flags);
  platform::WriteBigEndian16(&note[4], date);
  std::memcpy(&note[6], text.data(), text.size());
  return note;
}

// The name also decides the file, because WriteDatabase passes it to DatabaseFile.
inline palm::PdbDatabase PellorDatabase(const std::string& name) {
  palm::PdbDatabase database;
  database.name = name;
  database.type = 0x64617461;     // 'data'
  database.creator = 0x51564D5A;  // 'QVMZ'
  database.version = 0x0300;
  return database;
}

// The 344-byte block of "daily" with some names, flags and a proxy.
inline std::vector<uint8_t> WatchListBlock(uint16_t flags, const std::vector<std::string>& names) {
  std::vector<uint8_t> block(344, 0);
  platform::WriteBigEndian16(&block[0], flags);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Each name has a slot of 16 bytes, so the third starts at 2 + 16 * 2 = 34. At most sixteen
    // names fit before offset 258, and a longer name would run on into the next slot.
    std::memcpy(&block[2 + 16 * i], names[i].data(), names[i].size());
  }
  for (int i = 0; i < 16; ++i) block[258 + i] = static_cast<uint8_t>(i);
  block[274] = 15;
  std::memcpy(&block[276], "proxy.example", 13);
  platform::WriteBigEndian16(&block[340], 8080);
  return block;
}

using RunResult = testsupport::ProgramRun;

class HandheldTest : public testsupport::Sandbox {
 protected:
  // The order matters: the sandbox first, since the folders lie in it, then the store, which
  // AddUser updates.
  void SetUp() override {
    Sandbox::SetUp();
    hotSyncDir_ = PathOf("H/");
    ASSERT_EQ(::mkdir(hotSyncDir_.c_str(), 0755), 0);
    WriteFile("H/hotsync", "#!/bin/sh\nexit 0\n");
    ::chmod(PathOf("H/hotsync").c_str(), 0755);
    std::string error;
    ASSERT_TRUE(palm::CreateStore(hotSyncDir_, error)) << error;
    AddUser("Alice");
  }

  void AddUser(const std::string& user) {
    std::string error;
    ASSERT_TRUE(palm::UpdateStore(
        hotSyncDir_,
        [&](palm::Store& store) {
          store.AddUser(user);
          return true;
        },
        error))
        << error;
    // mkdir makes one level at a time, so the shared parents come before the user's own folders.
    // Its results are ignored, since for a second user the parents already exist.
    for (const char* folder : {"H/Users", "H/Handhelds"}) ::mkdir(PathOf(folder).c_str(), 0755);
    ::mkdir(palm::UserDirectory(hotSyncDir_, user).c_str(), 0755);
    ::mkdir(palm::InstallFolder(hotSyncDir_, user).c_str(), 0755);
    ::mkdir(palm::HandheldFolder(hotSyncDir_, user).c_str(), 0755);
  }

  // An environment of the program's own: HOME and the configuration folder inside the sandbox,
  // and $PALM_HOTSYNC_DIR only when given.
  std::vector<std::string> Environment(const std::string& installationVariable = "") {
    std::vector<std::string> environment = {"HOME=" + Root(), "XDG_CONFIG_HOME=" + PathOf("config"),
                                            "PATH=/usr/bin:/bin"};
    // getenv gives null for a variable that is not set, so the list gets these only when the test
    // run itself has them.
    for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TMPDIR"}) {
      if (const char* value = std::getenv(passed)) {
        environment.push_back(std::string(passed) + "=" + value);
      }
    }
    if (!installationVariable.empty()) {
      environment.push_back("PALM_HOTSYNC_DIR=" + installationVariable);
    }
    return environment;
  }

  // Runs the program with exactly these arguments.
  RunResult RunProgram(const std::vector<std::string>& arguments,
                       const std::string& installationVariable = "") {
    std::vector<std::string> argv = {HANDHELD_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::vector<std::string> environment = Environment(installationVariable);
    RunResult result = testsupport::RunProgram(argv, &environment, PathOf("handheld"));
    EXPECT_NE(result.status, -1) << "handheld did not run";
    return result;
  }

  // The handheld of Alice, with the sandbox's folder `folder` as the current folder.
  RunResult HandheldIn(const std::string& folder, const std::vector<std::string>& arguments) {
    // With sh -c, the first argument after the script becomes $0 and the rest become "$@", so
    // paths and arguments need no quoting. A failed cd stops before the program starts, and exec
    // lets the program's own exit status come back.
    std::vector<std::string> argv = {"/bin/sh",
                                     "-c",
                                     "cd \"$0\" && exec \"$@\"",
                                     PathOf(folder),
                                     HANDHELD_PROGRAM,
                                     "--dir",
                                     hotSyncDir_,
                                     "--user",
                                     "Alice"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::vector<std::string> environment = Environment();
    RunResult result = testsupport::RunProgram(argv, &environment, PathOf("handheld"));
    EXPECT_NE(result.status, -1) << "handheld did not run";
    return result;
  }

  // The handheld of Alice in the sandbox's installation.
  RunResult Handheld(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--dir", hotSyncDir_, "--user", "Alice"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram(all);
  }

  std::string DatabaseFile(const std::string& name) const {
    return palm::HandheldFolder(hotSyncDir_, "Alice") + name + ".pdb";
  }
  // Names the same file as DatabaseFile, but relative to the sandbox, the form the tests hand to
  // ReadFile.
  std::string DatabaseName(const std::string& name) const {
    return "H/Handhelds/Alice/" + name + ".pdb";
  }

  // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. After a
  // failed read the test goes on with whatever the database then holds.
  palm::PdbDatabase ReadDatabase(const std::string& name) {
    palm::PdbDatabase database;
    std::string error;
    EXPECT_TRUE(palm::ReadPdbFile(DatabaseFile(name), database, error)) << error;
    return database;
  }

  void WriteDatabase(const palm::PdbDatabase& database) {
    std::string error;
    ASSERT_TRUE(palm::WritePdbFile(DatabaseFile(database.name), database, error)) << error;
  }

  // What the show commands print, with the sandbox's path made constant.
  std::string Shown(const std::vector<std::string>& arguments) {
    RunResult result = Handheld(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string text = result.out;
    // Each pass replaces the first occurrence left and searches again from the start. The loop
    // ends only because the replacement text does not itself contain the sandbox's path.
    for (std::size_t at; (at = text.find(Root())) != std::string::npos;) {
      text.replace(at, Root().size(), "<root>/");
    }
    return text;
  }

  std::string hotSyncDir_;
};

// The header fields of a price record that the conduit computes: the plot ranges.
struct PriceRanges {
  uint16_t priceMax = 0;
  uint16_t priceMin = 0;
  // Volumes count hundreds of shares: 95000 is shown as 9,500,000.
  uint32_t volumeMax = 0;
  uint32_t volumeMin = 0;
  // In thousandths, so 2350 is shown as 2.35.
  uint16_t strengthScale = 1000;
};

// A price record with every field of its bars as given.
inline std::vector<uint8_t> PriceRecord(const std::string& symbol, uint16_t flags,
                                        const PriceRanges& ranges,
                                        const std::vector<stockdata::PriceBar>& bars) {
  // Unlike StockRecord, this leaves the date added and the four settings at zero, which the text
  // shows as "no date" and "0, 0, 0, 0".
  std::vector<uint8_t> data(92 + 26 * bars.size(), 0);
  platform::WriteBigEndian16(&data[2], static_cast<uint16_t>(bars.size()));
  platform::WriteBigEndian32(&data[4], ranges.volumeMax);
  platform::WriteBigEndian32(&data[8], ranges.volumeMin);
  std::memcpy(&data[12], symbol.data(), symbol.size());
  platform::WriteBigEndian16(&data[84], flags);
  platform::WriteBigEndian16(&data[86], ranges.priceMax);
  platform::WriteBigEndian16(&data[88], ranges.priceMin);
  platform::WriteBigEndian16(&data[90], ranges.strengthScale);
  for (std::size_t k = 0; k < bars.size(); ++k) {
    const stockdata::PriceBar& bar = bars[k];
    uint8_t* at = &data[92 + 26 * k];
    platform::WriteBigEndian32(at, bar.volume);
    platform::WriteBigEndian32(at + 4, bar.volumeAverage);
    platform::WriteBigEndian16(at + 8, bar.date);
    platform::WriteBigEndian16(at + 10, bar.open);
    // The record keeps the close ahead of the high and the low, so the offsets do not follow the
    // usual open, high, low, close.
    platform::WriteBigEndian16(at + 12, bar.close);
    platform::WriteBigEndian16(at + 14, bar.high);
    platform::WriteBigEndian16(at + 16, bar.low);
    platform::WriteBigEndian16(at + 18, bar.averageA);
    platform::WriteBigEndian16(at + 20, bar.averageB);
    at[22] = bar.strengthA;
    at[24] = bar.strengthB;
    at[25] = bar.markers;
  }
  return data;
}

}  // namespace handheldtest
