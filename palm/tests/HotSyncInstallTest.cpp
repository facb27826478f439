// hotsync install and the installation every command finds: the programs, the store, the
// users and their folders, and the handheld program the installation carries.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "palm/tests/HotSyncFixture.h"

namespace {

using namespace hotsynctest;

TEST_F(HotSyncTest, InstallCopiesTheProgramsAndRecordsTheLocation) {
  for (const char* file : {"hotsync", "handheld", "sync20.so", "hslog20.so", "condmgr.so",
                           "instaide.so", "hsapi.so", "libpellorui.so", "libpellorclock.so"}) {
    struct stat status;
    ASSERT_EQ(stat(PathOf(std::string("H/") + file).c_str(), &status), 0) << file;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << file;
    // Only the two programs are started as processes and need the execute bit; the libraries are
    // loaded.
    if (std::strcmp(file, "hotsync") == 0 || std::strcmp(file, "handheld") == 0) {
      EXPECT_NE(status.st_mode & S_IXUSR, 0u) << file;
    }
  }
  EXPECT_TRUE(Exists("H/hotsync-store.txt"));
  EXPECT_TRUE(Exists("H/Users"));
  EXPECT_TRUE(Exists("H/Handhelds"));
  // The home here is the sandbox's, set by the fixture's environment, so the test leaves the real
  // user's recorded location alone.
  EXPECT_EQ(ReadFile("home/.config/palm-hotsync/location"), hotSyncDir_ + "\n");

  // Installing again updates the programs and keeps the store.
  AddUser("Alice");
  // The folder is not empty this time, but it holds an installation, which is why it is accepted
  // where the busy folder of the next test is refused. Alice is the witness that the store
  // survived.
  const Outcome again = Run({HOTSYNC_PROGRAM, "install", hotSyncDir_});
  EXPECT_EQ(again.status, 0) << Describe(again);
  EXPECT_EQ(Hotsync({"users"}).out, "Alice\n");
}

TEST_F(HotSyncTest, InstallRefusesAFolderInUseAndAProgramThatIsMissing) {
  ASSERT_EQ(mkdir(PathOf("busy").c_str(), 0755), 0);
  WriteFile("busy/notes.txt", "mine");
  const Outcome busy = Run({HOTSYNC_PROGRAM, "install", PathOf("busy")});
  EXPECT_EQ(busy.status, 1) << Describe(busy);
  EXPECT_TRUE(Contains(busy.err, "not empty")) << busy.err;
  // The refusal has to come before the first copy: no program may appear and the user's own file
  // must keep its text.
  EXPECT_FALSE(Exists("busy/hotsync"));
  EXPECT_EQ(ReadFile("busy/notes.txt"), "mine");

  // A hotsync that was copied without the handheld program beside it.
  ASSERT_EQ(mkdir(PathOf("partial").c_str(), 0755), 0);
  // instaide.so and hsapi.so are left out as well, yet the error must name the handheld program.
  for (const char* file : {"hotsync", "sync20.so", "hslog20.so", "condmgr.so", "libpellorui.so",
                           "libpellorclock.so"}) {
    WriteFile(std::string("partial/") + file, ReadFile(std::string("H/") + file));
  }
  // Writing the bytes to a new file does not carry over the mode, so the copy is made executable
  // before it is run.
  ASSERT_EQ(chmod(PathOf("partial/hotsync").c_str(), 0755), 0);
  // The copied program installs from the folder it lies in, so the path in the error is under
  // partial, not under H, where a complete set exists.
  const Outcome missing = Run({PathOf("partial/hotsync"), "install", PathOf("fresh")});
  EXPECT_EQ(missing.status, 1) << Describe(missing);
  EXPECT_TRUE(Contains(missing.err, "partial/handheld")) << missing.err;
  // The set of programs is checked before the target folder is made, so a failed install leaves
  // nothing to clean up.
  EXPECT_FALSE(Exists("fresh"));
}

TEST_F(HotSyncTest, UsageAndTheInstallationTheCommandsFind) {
  const Outcome help = Hotsync({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"usage: hotsync", "Commands:", "Options:", "PALM_HOTSYNC_DIR",
                           "PELLOR_UI", "PELLOR_UI_SCRIPT", "Exit status:"}) {
    EXPECT_TRUE(Contains(help.out, part)) << part;
  }
  const Outcome version = Hotsync({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(Contains(version.out, "hotsync (Pellor desktop) ")) << version.out;

  // The first element spells out its type because the compiler takes the list's element type from
  // it; the braces after it could not supply one. It also stands for hotsync run with no
  // arguments. The others are an unknown command or option, and commands with too few, too many or
  // unsuitable arguments.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{},
                                              {"frobnicate"},
                                              {"user", "remove", "Alice"},
                                              {"sync"},
                                              {"link-timeout", "1", "2"},
                                              {"run", "--fast"},
                                              {"--frobnicate"},
                                              {"install"}}) {
    const Outcome outcome = Hotsync(bad);
    EXPECT_EQ(outcome.status, 2) << Describe(outcome);
    EXPECT_TRUE(Contains(outcome.err, "hotsync: ")) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "Try 'hotsync --help'.")) << outcome.err;
  }

  // --dir comes before $PALM_HOTSYNC_DIR, which comes before the recorded location, for a
  // program outside any installation (the build's own).
  const Outcome second = Run({HOTSYNC_PROGRAM, "install", PathOf("Second")});
  ASSERT_EQ(second.status, 0) << Describe(second);  // now the recorded one
  // InSecond marks the second installation. The first has no users, so below an empty list means H
  // answered and InSecond means Second did.
  ASSERT_EQ(Run({PathOf("Second/hotsync"), "user", "add", "InSecond"}).status, 0);
  const std::string outside = HOTSYNC_PROGRAM;
  // The variable and the recorded location both name Second, so the empty list shows that --dir
  // outranks them.
  EXPECT_EQ(
      Run({outside, "--dir", hotSyncDir_, "users"}, {"PALM_HOTSYNC_DIR=" + PathOf("Second")}).out,
      "");
  EXPECT_EQ(Run({outside, "users"}, {"PALM_HOTSYNC_DIR=" + PathOf("Second")}).out, "InSecond\n");
  // This is the line that tells the variable from the recorded location: they name different
  // folders, and the variable wins. In the run before, both name Second.
  EXPECT_EQ(Run({outside, "users"}, {"PALM_HOTSYNC_DIR=" + hotSyncDir_}).out, "");
  EXPECT_EQ(Run({outside, "users"}).out, "InSecond\n");

  // A program inside an installation uses it before anything else but --dir, so a copied
  // installation acts on itself.
  const std::string first = hotSyncDir_ + "hotsync";
  // Both other sources name Second, but the program lies in H and lists H's users.
  EXPECT_EQ(Run({first, "users"}, {"PALM_HOTSYNC_DIR=" + PathOf("Second")}).out, "");
  std::filesystem::copy(hotSyncDir_, PathOf("Copy"), std::filesystem::copy_options::recursive);
  EXPECT_EQ(Run({PathOf("Copy/hotsync"), "user", "add", "InCopy"}).status, 0);
  EXPECT_EQ(Run({PathOf("Copy/hotsync"), "users"}).out, "InCopy\n");
  // The user added through the copy does not show up in the original, so the two stores are
  // separate.
  EXPECT_EQ(Run({first, "users"}).out, "");
  // --dir outranks even the installation the program lies in.
  EXPECT_EQ(Run({first, "--dir", PathOf("Copy"), "users"}).out, "InCopy\n");

  // The home folder exists but holds no installation. The recorded location still names Second,
  // yet a wrong variable is an error and does not fall through to it.
  const Outcome nowhere = Run({outside, "users"}, {"PALM_HOTSYNC_DIR=" + PathOf("home")});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_TRUE(Contains(nowhere.err, "not a HotSync installation")) << nowhere.err;
  // With the record gone, no variable and no --dir, a program outside an installation has nothing
  // left to go by, and the error points to hotsync install.
  ASSERT_EQ(unlink(PathOf("home/.config/palm-hotsync/location").c_str()), 0);
  const Outcome unrecorded = Run({outside, "users"});
  EXPECT_EQ(unrecorded.status, 1);
  EXPECT_TRUE(Contains(unrecorded.err, "hotsync install")) << unrecorded.err;
}

TEST_F(HotSyncTest, UsersAreAddedOnceWithTheirFolders) {
  AddUser("Alice");
  // A space is allowed, and the folder keeps the name as it is.
  AddUser("Bob Smith");
  EXPECT_TRUE(Exists("H/Users/Alice/Install"));
  EXPECT_TRUE(Exists("H/Handhelds/Alice"));
  EXPECT_TRUE(Exists("H/Users/Bob Smith/Install"));
  EXPECT_EQ(Hotsync({"users"}).out, "Alice\nBob Smith\n");

  const Outcome duplicate = Hotsync({"user", "add", "Alice"});
  EXPECT_EQ(duplicate.status, 1);
  EXPECT_TRUE(Contains(duplicate.err, "exists already")) << duplicate.err;
  // The name becomes a folder name, so no text, a parent reference, a slash and a control
  // character (\a is the bell) are refused.
  for (const char* bad : {"", "..", "a/b", "bell\a"}) {
    const Outcome refused = Hotsync({"user", "add", bad});
    EXPECT_EQ(refused.status, 1) << bad;
  }
  // For a/b, not even the outer folder may have been made.
  EXPECT_FALSE(Exists("H/Users/a"));
  EXPECT_EQ(Hotsync({"users"}).out, "Alice\nBob Smith\n");
}

TEST_F(HotSyncTest, TheInstalledHandheldProgramAddsAStock) {
  AddUser("Alice");
  const Outcome added = Run({hotSyncDir_ + "handheld", "--dir", hotSyncDir_, "--user", "Alice",
                             "add-stock", "IBM", "--list", "2"});
  ASSERT_EQ(added.status, 0) << Describe(added);
  const palm::PdbDatabase daily = ReadHandheld("daily.pdb");
  ASSERT_EQ(daily.records.size(), 1u);
  const palm::PdbRecord& stock = daily.records[0];
  // The dirty bit marks the record as changed on the handheld, and the category comes from --list
  // 2.
  EXPECT_NE(stock.attributes & palm::kRecordDirty, 0);
  EXPECT_EQ(stock.Category(), 2);
  // The symbol starts at byte 12 and three bytes are read, up to byte 14. Asserting the size first
  // stops the test before it could read past a shorter record.
  ASSERT_GE(stock.data.size(), 16u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stock.data.data()) + 12, 3), "IBM");
}

}  // namespace
