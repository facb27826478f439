// Conduit registrations and creator values as hotsync keeps them and the Conduit Manager reads
// them, and a conduit's configuration with the sync type it chooses.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "palm/ConduitManager.h"
#include "palm/tests/HotSyncFixture.h"

namespace {

using namespace hotsynctest;

// Registers two conduits, reads them back through the list, through the stored values and through
// condmgr.so, then checks the refusals and the removal. QVMZ stays registered until the end
// because the first refusal below depends on it.
TEST_F(HotSyncTest, ConduitsAreRegisteredListedAndRemoved) {
  // A relative path is made absolute from the folder hotsync runs in.
  std::filesystem::create_directories(PathOf("lib"));
  std::filesystem::copy_file(TEST_CONDUIT, PathOf("lib/dravolt.so"));
  // With a null buffer getcwd allocates the string itself, so it has to be freed. The child
  // process inherits the folder set by chdir, and that is what the relative path is resolved
  // against.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(Root().c_str()), 0);
  const Outcome added =
      Hotsync({"conduit", "add", "QVMZ", "lib/dravolt.so", "--directory", "Pellor"});
  // The working directory belongs to the whole test process, so it is restored before the status
  // is asserted: a failed ASSERT returns at once and would leave later tests running in this
  // sandbox.
  ASSERT_EQ(chdir(previous), 0);
  std::free(previous);
  ASSERT_EQ(added.status, 0) << Describe(added);
  AddConduit("TEST", TEST_CONDUIT, "Test");
  EXPECT_EQ(Hotsync({"conduit", "list"}).out,
            "QVMZ\tPellor\t" + PathOf("lib/dravolt.so") + "\nTEST\tTest\t" TEST_CONDUIT "\n");
  // What the Conduit Manager reads back.
  EXPECT_EQ(Hotsync({"get", "QVMZ", "Conduit"}).out, PathOf("lib/dravolt.so") + "\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "Directory"}).out, "Pellor\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "Integrate"}).out, "0\n");
  {
    Library condmgr(hotSyncDir_ + "condmgr.so");
    auto getString = condmgr.Find<decltype(&CmGetCreatorValueString)>("CmGetCreatorValueString");
    ASSERT_NE(getString, nullptr);
    char path[260] = {};
    int32_t size = sizeof path;
    EXPECT_EQ(getString("QVMZ", palm::kConduitValue, path, &size, ""), 0);
    EXPECT_EQ(std::string(path), PathOf("lib/dravolt.so"));
  }

  struct Refused {
    std::vector<std::string> words;
    const char* says;
  };
  // Each row leaves out the leading "conduit". The first row names a good library, so only the
  // existing registration can cause its refusal. The rows with x.so expect a complaint about the
  // creator or the folder name, not about the library, which pins down the order of the checks.
  for (const Refused& refused :
       std::vector<Refused>{{{"add", "QVMZ", TEST_CONDUIT, "--directory", "Other"}, "already"},
                            {{"add", "LONGER", "x.so", "--directory", "X"}, "not a creator"},
                            {{"add", "ABCD", "x.so", "--directory", ".."}, "not a folder name"},
                            {{"add", "ABCD", "x.so", "--directory", "a/b"}, "not a folder name"},
                            {{"add", "ABCD", "x.so", "--directory", ""}, "not a folder name"},
                            {{"add", "ABCD", "absent.so", "--directory", "X"}, "cannot register"},
                            {{"add", "ABCD", LIBRARY_WITHOUT_CONDUIT, "--directory", "X"},
                             "is no conduit: it has no OpenConduit"},
                            {{"remove", "NONE"}, "no conduit is registered"}}) {
    // The row is const, so the command is built in a copy: {"remove", "NONE"} runs as conduit
    // remove NONE.
    std::vector<std::string> words = refused.words;
    words.insert(words.begin(), "conduit");
    const Outcome outcome = Hotsync(words);
    EXPECT_EQ(outcome.status, 1) << refused.words[1];
    EXPECT_TRUE(Contains(outcome.err, refused.says)) << outcome.err;
  }
  // A malformed command line ends with 2, while a well-formed request that is refused ends with 1.
  EXPECT_EQ(Hotsync({"conduit", "add", "ABCD", "x.so"}).status, 2);  // no --directory

  EXPECT_EQ(Hotsync({"conduit", "remove", "QVMZ"}).status, 0);
  EXPECT_EQ(Hotsync({"conduit", "list"}).out, "TEST\tTest\t" TEST_CONDUIT "\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "Conduit"}).status, 1);
}

TEST_F(HotSyncTest, CreatorValuesKeepTextAndNumbers) {
  EXPECT_EQ(Hotsync({"set", "QVMZ", "ProxyServer", "proxy.example.org"}).status, 0);
  EXPECT_EQ(Hotsync({"set", "--dword", "QVMZ", "ProxyPort", "8080"}).status, 0);
  // Hexadecimal input is read back in decimal: 0x30000 is 3 * 65536 = 196608.
  EXPECT_EQ(Hotsync({"set", "--dword", "QVMZ", "AccelTime", "0x30000"}).status, 0);
  EXPECT_EQ(Hotsync({"get", "QVMZ", "ProxyServer"}).out, "proxy.example.org\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "ProxyPort"}).out, "8080\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "AccelTime"}).out, "196608\n");

  // Trailing letters, a prefix without digits, empty text, a sign and numbers beyond 32 bits are
  // refused. 4294967296 is 2^32, one more than the largest value, which is accepted below.
  for (const char* bad : {"12x", "0x", "", "4294967296", "-1", "0x1FFFFFFFF"}) {
    const Outcome refused = Hotsync({"set", "--dword", "QVMZ", "ProxyPort", bad});
    EXPECT_EQ(refused.status, 1) << bad;
  }
  EXPECT_EQ(Hotsync({"set", "--dword", "QVMZ", "Top", "4294967295"}).status, 0);
  EXPECT_EQ(Hotsync({"get", "QVMZ", "Top"}).out, "4294967295\n");
  // The refused attempts above all aimed at ProxyPort, so this shows that they left the stored
  // number alone.
  EXPECT_EQ(Hotsync({"get", "QVMZ", "ProxyPort"}).out, "8080\n");

  const Outcome absent = Hotsync({"get", "QVMZ", "UseProxy"});
  EXPECT_EQ(absent.status, 1);
  EXPECT_TRUE(Contains(absent.err, "UseProxy")) << absent.err;
  EXPECT_EQ(absent.out, "");

  Library condmgr(hotSyncDir_ + "condmgr.so");
  auto getDword = condmgr.Find<decltype(&CmGetCreatorValueDword)>("CmGetCreatorValueDword");
  ASSERT_NE(getDword, nullptr);
  // Starts at 0 so that 8080 can only have come from the call.
  uint32_t port = 0;
  EXPECT_EQ(getDword("QVMZ", "ProxyPort", &port, 0), 0);
  EXPECT_EQ(port, 8080u);

  EXPECT_EQ(Hotsync({"link-timeout"}).out, "Link time-out: 20000 ms\n");
  EXPECT_EQ(Hotsync({"link-timeout", "300"}).status, 0);
  EXPECT_EQ(Hotsync({"link-timeout"}).out, "Link time-out: 300 ms\n");
  EXPECT_EQ(Hotsync({"link-timeout", "0"}).status, 2);
  const Outcome soon = Hotsync({"link-timeout", "soon"});
  EXPECT_EQ(soon.status, 2);
  EXPECT_EQ(soon.err,
            "hotsync: 'soon' is not a time-out in milliseconds (a whole number above 0)\n"
            "Try 'hotsync --help'.\n");
}

TEST_F(HotSyncTest, ConfigureChoosesTheDefaultOrTheNextHotSyncOnly) {
  PrepareAlice("");
  // Every call runs a real HotSync, so it also uses up a choice made for the next one only.
  // "properties " is 11 characters long, so the search starts at "type=" and the cut falls at the
  // space after it, giving for example "properties type=6".
  auto syncedType = [&]() {
    const Outcome synced = Hotsync({"sync", "Alice"});
    EXPECT_EQ(synced.status, 0) << Describe(synced);
    const std::vector<std::string> results = Results();
    return results.empty() ? std::string() : results[0].substr(0, results[0].find(' ', 11));
  };
  const std::string seenPrefix = "directory=" + hotSyncDir_ + "Users/Alice ";

  // The first number is the sync type the conduit answers with, the second how long it holds: 1
  // makes it the default, 2 applies it to the next HotSync.
  WriteFile("H/Users/Alice/cfg.txt", "6 1");
  const Outcome asDefault = Hotsync({"configure", "Alice", "TEST"});
  ASSERT_EQ(asDefault.status, 0) << Describe(asDefault);
  EXPECT_TRUE(Contains(asDefault.out, "as the default")) << asDefault.out;
  EXPECT_EQ(ReadFile("H/Users/Alice/cfg-seen.txt"),
            seenPrefix + "type=0 new=0 permanence=0 size=352 kind=0\n");
  // Synced twice because a default must outlast the first HotSync.
  EXPECT_EQ(syncedType(), "properties type=6");
  EXPECT_EQ(syncedType(), "properties type=6");

  // The default goes back to 0, yet the record still shows 6, since the conduit is told the type
  // in force before it answers.
  WriteFile("H/Users/Alice/cfg.txt", "0 1");
  ASSERT_EQ(Hotsync({"configure", "Alice", "TEST"}).status, 0);
  EXPECT_EQ(ReadFile("H/Users/Alice/cfg-seen.txt"),
            seenPrefix + "type=6 new=6 permanence=0 size=352 kind=0\n");
  WriteFile("H/Users/Alice/cfg.txt", "6 2");
  const Outcome nextOnly = Hotsync({"configure", "Alice", "TEST"});
  ASSERT_EQ(nextOnly.status, 0) << Describe(nextOnly);
  EXPECT_TRUE(Contains(nextOnly.out, "next HotSync only")) << nextOnly.out;
  // Any other answer changes nothing, and the record shows the type in force.
  WriteFile("H/Users/Alice/cfg.txt", "9 3");
  ASSERT_EQ(Hotsync({"configure", "Alice", "TEST"}).status, 0);
  EXPECT_EQ(ReadFile("H/Users/Alice/cfg-seen.txt"),
            seenPrefix + "type=6 new=6 permanence=0 size=352 kind=0\n");
  // The type chosen for one HotSync survived the ignored answer. It is used here once, and the
  // following HotSync falls back to the default 0.
  EXPECT_EQ(syncedType(), "properties type=6");
  EXPECT_EQ(syncedType(), "properties type=0");

  RegisterThenReplace("NCFG", LIBRARY_WITHOUT_CONDUIT, "None");
  const Outcome cannot = Hotsync({"configure", "Alice", "NCFG"});
  EXPECT_EQ(cannot.status, 1);
  EXPECT_TRUE(Contains(cannot.err, "cannot be configured")) << cannot.err;
  EXPECT_EQ(Hotsync({"configure", "Alice", "NONE"}).status, 1);
}

}  // namespace
