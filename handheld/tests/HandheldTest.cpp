// The handheld program, run as the handheld user runs it, against an installation in a sandbox:
// what it refuses, the user and the installation it finds, and what it does with damaged files,
// a HotSync under way and a failed write.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "handheld/tests/HandheldFixture.h"
#include "palm/pdb/PdbFile.h"
#include "palm/store/Installation.h"
#include "platform/FileLock.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/ScopedEnvironment.h"

namespace {

using namespace handheldtest;

// ---- the arguments ---------------------------------------------------------------------

TEST_F(HandheldTest, BadArgumentsAreRefusedBeforeTheHandheldIsTouched) {
  // Most rows break one rule in an otherwise complete command. The date rows sit at the edges of
  // ParseDate: 2023 has no 29 February, 1904 would pack to a year field of 0, which means no date,
  // 2032 needs 128 in a field of seven bits, and "2024-3-5" has 8 characters instead of 10.
  const std::vector<std::vector<std::string>> cases = {
      {"add-stock", "IBM", "--list", "16"},
      {"add-stock", "IBM", "--list", "-1"},
      {"add-stock", "IBM", "--list", "two"},
      {"add-stock", "IBM", "--list", ""},
      {"add-stock", "IBM", "--list"},
      {"add-stock", "IBM", "--date", "2023-02-29"},
      {"add-stock", "IBM", "--date", "1904-01-01"},
      {"add-stock", "IBM", "--date", "2032-01-01"},
      {"add-stock", "IBM", "--date", "2024-13-01"},
      {"add-stock", "IBM", "--date", "2024-3-5"},
      {"add-stock", ""},
      {"add-stock", "ABCDEFGHIJKLMNOP"},
      {"add-stock", "IBM", "--weekly"},
      {"add-stock"},
      {"edit-stock", "IBM"},
      {"remove-stock", "IBM", "--list", "2"},
      {"note", "IBM", "2024-02-30", "text"},
      {"note", "IBM", "2024-03-05", std::string(250, 'x')},
      {"rename-list", "16", "Tech"},
      {"rename-list", "2", "ABCDEFGHIJKLMNOP"},
      // The handheld's keyboard has no control characters; a blank is a character like others.
      {"add-stock", "BRK\tA"},
      {"add-stock", "BRK\nA"},
      {"rename-list", "2", "Tech\nGrowth"},
      {"rename-list", "2", "Tech\x7f"},
      {"show", "../daily"},
      {"frobnicate"},
      {"show", "--verbose"},
      {"show", "--last", "0"},
      {"show", "--last", "3x"},
      {"show", "--json", "--last", "3"},
      {"note", "IBM", "2024-03-05", "text", "--last", "3"},
      {},
  };
  for (const auto& arguments : cases) {
    // Brackets make an empty argument visible in a failure message: a blank stock name shows as
    // [add-stock][].
    std::string shown;
    for (const std::string& argument : arguments) shown += "[" + argument + "]";
    RunResult result = Handheld(arguments);
    // Status 2 stands for a command that is wrong in itself; the tests below expect 1 when a
    // proper command fails on what it finds.
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_NE(result.err.find("handheld: "), std::string::npos) << shown;
    // The rows share one sandbox, so a row that did create the database would make the rows after
    // it fail too; the first failure is the one to look at.
    EXPECT_FALSE(Exists(DatabaseName("daily"))) << shown;
  }
  EXPECT_EQ(RunProgram({"--dir", hotSyncDir_, "add-stock", "IBM"}).status, 2);  // no --user
}

// ---- the user, the installation, damaged files ---------------------------------------------

TEST_F(HandheldTest, UnknownUsersAreRefused) {
  // Not in the store, though a handheld folder exists.
  ::mkdir(PathOf("H/Handhelds/Bob").c_str(), 0755);
  // The store is asked before the folder, so the folder made above does not make Bob a user, and
  // no database may appear in it.
  RunResult stranger = RunProgram({"--dir", hotSyncDir_, "--user", "Bob", "add-stock", "IBM"});
  EXPECT_EQ(stranger.status, 1);
  EXPECT_NE(stranger.err.find("unknown user \"Bob\""), std::string::npos) << stranger.err;
  EXPECT_FALSE(Exists("H/Handhelds/Bob/daily.pdb"));

  // In the store, but without a handheld.
  AddUser("Carol");
  // Asserted, because with the folder still there the run below would not get as far as the
  // message it looks for. The call also needs the folder to be empty.
  ASSERT_EQ(::rmdir(PathOf("H/Handhelds/Carol").c_str()), 0);
  RunResult noHandheld = RunProgram({"--dir", hotSyncDir_, "--user", "Carol", "show"});
  EXPECT_EQ(noHandheld.status, 1);
  EXPECT_NE(noHandheld.err.find("no handheld"), std::string::npos) << noHandheld.err;

  // A name that is a path. HandheldUser::Open checks the name before it builds a folder path from
  // it.
  RunResult escape = RunProgram({"--dir", hotSyncDir_, "--user", "../Alice", "show"});
  EXPECT_EQ(escape.status, 1);

  // The folder was not made, and the installation is looked for before the user, so the message is
  // about the folder although Alice exists.
  RunResult noInstallation = RunProgram({"--dir", PathOf("nowhere"), "--user", "Alice", "show"});
  EXPECT_EQ(noInstallation.status, 1);
  EXPECT_NE(noInstallation.err.find("not a HotSync installation"), std::string::npos);
}

TEST_F(HandheldTest, TheInstallationIsFoundThroughTheVariableOrTheRecord) {
  // No --dir in this test: the second argument hands the folder over through the variable, and the
  // runs without it have to find the record.
  ASSERT_EQ(RunProgram({"--user", "Alice", "add-stock", "IBM"}, hotSyncDir_).status, 0);
  // Without either, the location that `hotsync install` recorded.
  EXPECT_EQ(RunProgram({"--user", "Alice", "add-stock", "MSFT"}).status, 1);
  ::mkdir(PathOf("config").c_str(), 0755);
  ::mkdir(PathOf("config/palm-hotsync").c_str(), 0755);
  // The record is one line, and its line feed must not become part of the folder name, or the next
  // run would find no installation.
  WriteFile("config/palm-hotsync/location", hotSyncDir_ + "\n");
  ASSERT_EQ(RunProgram({"--user", "Alice", "add-stock", "MSFT"}).status, 0);
  // Two records show that both ways led to the same handheld: IBM came through the variable, MSFT
  // through the record.
  EXPECT_EQ(ReadDatabase("daily").records.size(), 2u);
}

TEST_F(HandheldTest, ADamagedDatabaseIsReportedAndLeftAsItIs) {
  ASSERT_EQ(Handheld({"add-stock", "IBM"}).status, 0);
  // Gives `show notes` something to show. It must fail all the same, because Show reads daily for
  // its lookup even when only notes are asked for.
  ASSERT_EQ(Handheld({"note", "IBM", "2024-03-05", "text"}).status, 0);
  std::string daily = ReadFile(DatabaseName("daily"));
  // A PDB header takes 78 bytes and a record entry 8, so the first entry would end at byte 86; the
  // cut falls one byte short of that.
  daily.resize(85);  // the record list runs past the end of the file
  WriteFile(DatabaseName("daily"), daily);
  // At 14 bytes this is too short even for a header, a second kind of damage beside the cut list.
  WriteFile(DatabaseName("weekly"), "not a database");

  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"add-stock", "MSFT"},
                                             {"edit-stock", "IBM", "--list", "1"},
                                             {"remove-stock", "IBM"},
                                             {"note", "IBM", "2024-03-05", "more"},
                                             {"rename-list", "1", "Tech"},
                                             {"show"},
                                             {"show", "notes"},
                                             {"show", "weekly", "--json"}}) {
    RunResult result = Handheld(arguments);
    EXPECT_EQ(result.status, 1) << arguments[0];
    EXPECT_NE(result.err.find(".pdb"), std::string::npos) << result.err;
    // No partial output: Show collects its text and hands it over only after everything has been
    // read.
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  EXPECT_EQ(ReadFile(DatabaseName("daily")), daily);
  EXPECT_EQ(ReadFile(DatabaseName("weekly")), "not a database");
}

TEST_F(HandheldTest, AHotSyncUnderWayKeepsTheHandheldInTheCradle) {
  ASSERT_EQ(Handheld({"add-stock", "IBM"}).status, 0);
  const std::string before = ReadFile(DatabaseName("daily"));
  // What `hotsync sync` holds while it runs.
  platform::FileLock lock;
  // Asserted, since the refusals below mean nothing unless the lock is really held. The program
  // opens the lock file for itself and does not wait for this lock, so each run ends at once
  // instead of hanging the test.
  ASSERT_EQ(lock.Exclusive(palm::SyncLockFile(hotSyncDir_, "Alice"), false),
            platform::LockOutcome::kTaken);
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"add-stock", "MSFT"}, {"remove-stock", "IBM"}, {"show"}}) {
    // `show` is refused as well, although it only reads: the lock covers the whole handheld, not
    // just changes to it.
    RunResult result = Handheld(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("A HotSync for Alice is under way; try again when it ends"),
              std::string::npos)
        << result.err;
  }
  EXPECT_EQ(ReadFile(DatabaseName("daily")), before);
  lock.Release();
  // The refusals must leave nothing behind that blocks a later command; releasing the lock is
  // enough.
  EXPECT_EQ(Handheld({"add-stock", "MSFT"}).status, 0);
}

TEST_F(HandheldTest, AFailedWriteLeavesTheOldFile) {
  ASSERT_EQ(Handheld({"add-stock", "IBM"}).status, 0);
  const std::string before = ReadFile(DatabaseName("daily"));
  // Declared outside the block so that the result outlives the limit, which ends at the closing
  // brace, before the checks.
  RunResult result;
  {
    // The child inherits the limit, and SIGXFSZ stays ignored across exec.
    testsupport::FileSizeLimit limit(before.size() + 50);
    // The limit leaves 50 bytes over the size of the file with one stock. The file with a second
    // stock does not fit, so the write itself fails, after the arguments, the user and the old
    // database were all accepted.
    result = Handheld({"add-stock", "MSFT"});
  }
  // An ordinary failure status, so the program noticed the failed write and reported it instead of
  // being ended by the signal.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReadFile(DatabaseName("daily")), before);
}

TEST_F(HandheldTest, HelpShowsTheUsage) {
  // Neither --dir nor --user is given, so help has to be answered before the missing user is
  // refused with 2.
  RunResult result = RunProgram({"--help"});
  EXPECT_EQ(result.status, 0);
  // rfind with position 0 can match only at the very start, which makes this a test of the prefix.
  EXPECT_EQ(result.out.rfind("Usage: handheld [--dir DIR] --user NAME COMMAND ...\n", 0), 0u);
  for (const char* command : {"add-stock", "edit-stock", "remove-stock", "note", "rename-list",
                              "show [DATABASE] [--json]"}) {
    EXPECT_NE(result.out.find(command), std::string::npos) << command;
  }
}

}  // namespace
