// A fresh HotSync installation in a sandbox for whole HotSyncs of a user through the hotsync
// program, with dravolt.so registered as the conduit of "QVMZ" and the handheld program playing
// the user. The market hosts point at a closed loopback port until a test starts a market, so
// nothing leaves the machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "platform/ByteOrder.h"
#include "stockdata/PackedDate.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/HotSyncInstallation.h"
#include "testsupport/TextLines.h"

namespace dravolt::testing {

using testsupport::Describe;
using testsupport::ProgramRun;

using testsupport::Contains;
using testsupport::Count;
using testsupport::Lines;

inline std::string SymbolOf(const palm::PdbRecord& record) {
  if (record.data.size() < 28) return {};
  return std::string(reinterpret_cast<const char*>(record.data.data() + 12),
                     ::strnlen(reinterpret_cast<const char*>(record.data.data() + 12), 16));
}

inline std::uint16_t Word(const palm::PdbRecord& record, std::size_t offset) {
  return platform::ReadBigEndian16(record.data.data() + offset);
}

inline std::uint32_t DoubleWord(const palm::PdbRecord& record, std::size_t offset) {
  return platform::ReadBigEndian32(record.data.data() + offset);
}

// "%d" of the packed date as stocks.txt writes it.
inline std::string DateNumber(unsigned year, unsigned month, unsigned day) {
  return std::to_string(stockdata::MakePackedDate(year - 1904, month, day));
}

class DravoltInstallation : public hotsynctest::HotSyncInstallation {
 protected:
  // The programs find the installation through the location hotsync install recorded.
  DravoltInstallation() : HotSyncInstallation({.named = false}) {}

  void SetUp() override {
    HotSyncInstallation::SetUp();
    if (HasFatalFailure()) return;
    Hotsync({"user", "add", "Alice"});
    Hotsync({"conduit", "add", "QVMZ", DRAVOLT_CONDUIT, "--directory", "Pellor"});
    PointHostsAt(kNowhere);
  }

  void Handheld(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {PathOf("H/handheld"), "--user", "Alice"});
    const ProgramRun run = Run(arguments);
    ASSERT_EQ(run.status, 0) << Describe(run);
  }

  // A HotSync that ends well; without a market no stock can be brought up to date, and then it
  // ends with errors that name each stock.
  ProgramRun Sync() {
    const ProgramRun run = Run({PathOf("H/hotsync"), "sync", "Alice"});
    EXPECT_TRUE(run.status == 0 || (!market_ && OnlyStocksLeftBehind(run))) << Describe(run);
    return run;
  }

  // A HotSync whose only errors are the stocks it could not bring up to date.
  static bool OnlyStocksLeftBehind(const ProgramRun& run) {
    return run.status == 1 && Contains(run.out, "stocks were brought up to date.") &&
           Contains(run.out, "HotSync completed with errors");
  }

  // A HotSync in which some stock could not be brought up to date.
  ProgramRun SyncWithErrors() {
    const ProgramRun run = Run({PathOf("H/hotsync"), "sync", "Alice"});
    EXPECT_EQ(run.status, 1) << Describe(run);
    EXPECT_TRUE(Contains(run.out, "HotSync completed with errors")) << run.out;
    return run;
  }

  // A HotSync whose Cancel a script presses once the status line reads this text. A HotSync
  // that Cancel cut short ends with status 1 and says so last.
  ProgramRun CanceledSync(const std::string& status) {
    WriteFile("cancel.txt", "wait 103 1003 " + status + "\npress 103 2\n");
    extraEnvironment_ = {"PELLOR_UI_SCRIPT=" + PathOf("cancel.txt"), "PELLOR_UI=headless"};
    const ProgramRun run = Run({PathOf("H/hotsync"), "sync", "Alice"});
    extraEnvironment_.clear();
    EXPECT_EQ(run.status, 1) << Describe(run);
    EXPECT_TRUE(Contains(run.out, "[-1] The conduit of QVMZ was canceled by the user\n"))
        << run.out;
    const std::size_t last = run.out.rfind("[-1] HotSync canceled on ");
    EXPECT_NE(last, std::string::npos) << run.out;
    if (last != std::string::npos) {
      EXPECT_EQ(run.out.find('\n', last), run.out.size() - 1) << run.out;
    }
    EXPECT_TRUE(Contains(run.err, "was canceled")) << run.err;
    return run;
  }

  palm::PdbDatabase Database(const std::string& name) {
    palm::PdbDatabase database;
    std::string error;
    EXPECT_TRUE(palm::ReadPdbFile(PathOf("H/Handhelds/Alice/" + name + ".pdb"), database, error))
        << name << ": " << error;
    return database;
  }

  std::string PcFile(const std::string& name) { return ReadFile("H/Users/Alice/Pellor/" + name); }
  bool HasPcFile(const std::string& name) { return Exists("H/Users/Alice/Pellor/" + name); }
  std::string Log() { return ReadFile("H/Users/Alice/HotSync.log"); }

  // stocks.txt lines with the record id (field 4) taken out, and those ids.
  static std::vector<std::string> WithoutIds(const std::vector<std::string>& lines,
                                             std::vector<std::uint32_t>* ids = nullptr) {
    std::vector<std::string> result;
    for (const std::string& line : lines) {
      std::istringstream fields(line);
      std::vector<std::string> words;
      for (std::string word; fields >> word;) words.push_back(word);
      if (words.size() != 9) {
        result.push_back("malformed: " + line);
        continue;
      }
      if (ids != nullptr) ids->push_back(static_cast<std::uint32_t>(std::stol(words[3])));
      words[3] = "#";
      std::string joined;
      for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
      result.push_back(joined);
    }
    return result;
  }
};

}  // namespace dravolt::testing
