// One HotSync through hotsync sync: every Sync Manager and log operation a conduit makes, the
// queued files, the link, one HotSync a user at a time, and what goes wrong.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "palm/HotSyncApi.h"
#include "palm/InstallAide.h"
#include "palm/tests/HotSyncFixture.h"
#include "testsupport/RealTime.h"

namespace {

using namespace hotsynctest;

// The conduit answers each script line with one line in results.txt, after a first line with its
// properties, so the answer to script line n is results[n]. Commands that fail, such as opening
// before registering, are part of the script and do not end it. The 35 script lines therefore give
// 36 results.
TEST_F(HotSyncTest, HotSyncDrivesEverySyncManagerAndLogOperation) {
  PrepareAlice(
      "version\n"
      "swap\n"
      "open daily\n"  // before registering
      "register\n"
      "open missing\n"
      "open daily\n"
      "open daily\n"  // opens are exclusive
      "readmodified 4\n"
      "readmodified 16\n"
      "readmodified 16\n"
      "readcategory 3 16\n"
      "readcategory 3 16\n"
      "readcategory 3 16\n"
      "readinfo 2\n"
      "write 258 5 454545\n"
      "write 0 7 4646\n"
      "writeinfo 0A0B0C\n"
      "close\n"
      "create notes TEST DATA 3\n"
      "readinfo 16\n"
      "write 0 1 4747\n"
      "close\n"
      "create scratch TEST DATA 1\n"
      "write 0 0 48\n"
      "purge\n"
      "close\n"
      "create daily TEST DATA 1\n"
      "yield 1\n"
      "yield 1000\n"
      "datetime\n"
      "log -1 0 plain entry from the conduit\n"
      "log 22 1 stamped entry\n"
      "logf 20 0 formatted\n"
      "unregister\n"
      "value QVMZ ProxyServer\n");
  ASSERT_EQ(Hotsync({"set", "QVMZ", "ProxyServer", "proxy.example.org"}).status, 0);
  palm::PdbDatabase daily = Database("daily");
  // "readinfo 2" must give the first two of these four bytes with the full size 4, and writeinfo
  // later replaces all four by three.
  daily.appInfo = {1, 2, 3, 4};
  // Chosen so that each kind of read has something to find and something to skip: readmodified
  // must give 258 and 259, both dirty, and pass over 257 and 260, while readcategory 3 must give
  // 258 and 260.
  daily.records = {Record(257, 2, {0xAA}),
                   Record(258, palm::kRecordDirty | 3, {'B', 'B', 'B', 'B', 'B', 'B'}),
                   Record(259, palm::kRecordDeleted | palm::kRecordDirty | 1, {'C', 'C'}),
                   Record(260, 3, {'D', 'D'})};
  WriteHandheld("daily.pdb", daily);

  const Outcome synced = Hotsync({"sync", "Alice"});
  ASSERT_EQ(synced.status, 0) << Describe(synced);

  const std::vector<std::string> results = Results();
  const std::vector<std::string> expected = {
      "properties type=0 user=Alice folder=" + hotSyncDir_ +
          "Users/Alice/Test/ creator=TEST card=0",
      "version 0 major=2 minor=1", "swap hh16=3412 hh32=78563412 host16=1234 host32=12345678",
      "open " + Code(kSyncErrNotRegistered), "register 0", "open " + Code(kSyncErrNotFound),
      "open 0", "open " + Code(kSyncErrAlreadyOpen),
      // A buffer smaller than the record is filled and the full size reported.
      "readmodified 0 id=258 attr=0x40 cat=3 size=6 data=42424242",
      "readmodified 0 id=259 attr=0xC0 cat=1 size=2 data=4343",
      "readmodified " + Code(kSyncErrNoMoreRecords),
      "readcategory 0 id=258 attr=0x40 cat=3 size=6 data=424242424242",
      "readcategory 0 id=260 attr=0x00 cat=3 size=2 data=4444",
      "readcategory " + Code(kSyncErrNoMoreRecords), "readinfo 0 size=4 data=0102",
      "write 0 id=258", "write 0 id=#", "writeinfo 0", "close 0", "create 0",
      "readinfo #",  // an error: the database has no application info block
      "write 0 id=#", "close 0", "create 0", "write 0 id=#", "purge 0", "close 0",
      "create " + Code(kSyncErrExists), "yield 0", "yield 0", "datetime 0 value=#", "log 0",
      "log 0", "logf 0", "unregister 0",
      "value 0 proxy.example.org",  // the conduit reads the installation's store
  };
  ASSERT_EQ(results.size(), expected.size()) << ReadFile("H/Users/Alice/Test/results.txt");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(Matches(results[i], expected[i])) << results[i] << " is not " << expected[i];
  }
  // results[16] answers "write 0 7 4646", where id 0 asks for a new record, and the number follows
  // the 11 characters of "write 0 id=". A script line added above it shifts this position and the
  // 30 of datetime.
  const uint32_t newId = static_cast<uint32_t>(std::stoul(results[16].substr(11)));
  EXPECT_NE(newId, 0u);
  const long handheldTime = std::stol(results[30].substr(std::strlen("datetime 0 value=")));
  // Both are counts of seconds, and some time passes between the conduit's reading and this one,
  // so a difference of 5 is allowed.
  EXPECT_LE(std::labs(handheldTime - static_cast<long>(palm::PalmTimeNow())), 5);

  // The handheld: the PC's writes are clean, the handheld's dirty and deleted records stay.
  daily = ReadHandheld("daily.pdb");
  // The four prepared records plus the one written with id 0, which comes last. Record 258 held
  // the dirty bit and category 3; its write gave attributes 5, so the dirty bit is gone and only
  // category 5 is left.
  ASSERT_EQ(daily.records.size(), 5u);
  struct Expected {
    uint32_t id;
    uint8_t attributes;
    std::vector<uint8_t> data;
  };
  const std::vector<Expected> records = {
      {257, 2, {0xAA}},
      {258, 5, {0x45, 0x45, 0x45}},
      {259, palm::kRecordDeleted | palm::kRecordDirty | 1, {'C', 'C'}},
      {260, 3, {'D', 'D'}},
      {newId, 7, {0x46, 0x46}}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(daily.records[i].uniqueId, records[i].id) << i;
    EXPECT_EQ(daily.records[i].attributes, records[i].attributes) << i;
    EXPECT_EQ(daily.records[i].data, records[i].data) << i;
  }
  EXPECT_EQ(daily.appInfo, (std::vector<uint8_t>{0x0A, 0x0B, 0x0C}));

  const palm::PdbDatabase notes = ReadHandheld("notes.pdb");
  EXPECT_EQ(notes.name, "notes");
  EXPECT_EQ(notes.creator, CreatorNumber("TEST"));
  EXPECT_EQ(notes.type, CreatorNumber("DATA"));
  EXPECT_EQ(notes.version, 3);
  ASSERT_EQ(notes.records.size(), 1u);
  EXPECT_EQ(notes.records[0].attributes, 1);
  EXPECT_EQ(notes.records[0].data, (std::vector<uint8_t>{0x47, 0x47}));
  EXPECT_TRUE(ReadHandheld("scratch.pdb").records.empty());

  // The log, and its echo on the terminal.
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "[-1] plain entry from the conduit\n")) << log;
  // The time is not known beforehand, so the stamped entry is looked for line by line by its shape
  // rather than as fixed text.
  bool stamped = false;
  for (const std::string& line : Lines(log)) {
    stamped = stamped || Matches(line, "#-#-# #:#:#  [22] stamped entry");
  }
  EXPECT_TRUE(stamped) << log;
  EXPECT_TRUE(Contains(log, "[20] formatted #33\n")) << log;
  EXPECT_TRUE(Contains(log, "Longest silence on the link: ")) << log;
  EXPECT_TRUE(Contains(log, "HotSync started for Alice")) << log;
  EXPECT_TRUE(Contains(log, "HotSync completed")) << log;
  EXPECT_TRUE(Contains(synced.out, "plain entry from the conduit")) << synced.out;
}

// Puts four files in the queue, one through instaide.so and three directly, and expects the two
// good ones on the handheld while the other two are set aside without stopping them.
TEST_F(HotSyncTest, QueuedFilesAreInstalledAndDamagedOnesSetAside) {
  AddUser("Alice");
  palm::PdbDatabase application = Database("Pellor");
  application.attributes = palm::kResourceDatabase;
  application.type = CreatorNumber("appl");
  palm::PdbRecord code;
  code.resourceType = CreatorNumber("code");
  code.resourceId = 1;
  code.data = {0x4E, 0x75};
  application.records = {code};
  const std::vector<uint8_t> applicationBytes = palm::SerializePdb(application);
  // On the handheld a file takes the name of its database, so the queued pellor.prc arrives as
  // Pellor.prc, and memo.pdb below as MemoDB.pdb.
  WriteFile("pellor.prc", std::string(applicationBytes.begin(), applicationBytes.end()));
  {
    Library instaide(hotSyncDir_ + "instaide.so");
    auto installFile = instaide.Find<decltype(&PltInstallFile)>("PltInstallFile");
    ASSERT_NE(installFile, nullptr);
    ASSERT_EQ(installFile("Alice", PathOf("pellor.prc").c_str()), 0);
  }
  palm::PdbDatabase memo = Database("MemoDB");
  memo.records = {Record(1, 0, {'h', 'i'})};
  const std::vector<uint8_t> memoBytes = palm::SerializePdb(memo);
  const std::string memoText(memoBytes.begin(), memoBytes.end());
  WriteFile("H/Users/Alice/Install/memo.pdb", memoText);
  // 40 bytes end inside the 78-byte header, so this cannot be a database.
  WriteFile("H/Users/Alice/Install/broken.pdb", memoText.substr(0, 40));
  // A well-formed image whose name, used as a path below Alice's folder, would land in
  // H/Handhelds/escape.pdb. The check further down looks in just that place.
  const std::vector<uint8_t> escapeBytes = palm::SerializePdb(Database("../escape"));
  WriteFile("H/Users/Alice/Install/escape.pdb",
            std::string(escapeBytes.begin(), escapeBytes.end()));

  const Outcome synced = Hotsync({"sync", "Alice"});
  EXPECT_EQ(synced.status, 1) << Describe(synced);
  EXPECT_EQ(ReadFile("H/Handhelds/Alice/Pellor.prc"),
            std::string(applicationBytes.begin(), applicationBytes.end()));
  EXPECT_EQ(ReadFile("H/Handhelds/Alice/MemoDB.pdb"), memoText);
  EXPECT_FALSE(Exists("H/Handhelds/escape.pdb"));
  // Installed files leave the queue; the others are moved aside, whole.
  EXPECT_FALSE(Exists("H/Users/Alice/Install/pellor.prc"));
  EXPECT_FALSE(Exists("H/Users/Alice/Install/memo.pdb"));
  EXPECT_FALSE(Exists("H/Users/Alice/Install/broken.pdb"));
  EXPECT_EQ(ReadFile("H/Users/Alice/Install/broken.pdb.rejected"), memoText.substr(0, 40));
  EXPECT_TRUE(Exists("H/Users/Alice/Install/escape.pdb.rejected"));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Installed Pellor")) << log;
  EXPECT_TRUE(Contains(log, "Could not install broken.pdb")) << log;
  EXPECT_TRUE(Contains(log, "Could not install escape.pdb")) << log;

  // The next HotSync has nothing left to install.
  const Outcome next = Hotsync({"sync", "Alice"});
  // The .rejected files are still in the queue folder, so a 0 here also shows that they are not
  // tried again.
  EXPECT_EQ(next.status, 0) << Describe(next);
}

// The script stays silent for 700 against a limit of 300, so the calls after the sleep must answer
// kSyncErrLinkLost and the HotSync fails, while the work done before it stands.
TEST_F(HotSyncTest, SilencePastTheLinkTimeOutDropsTheLink) {
  PrepareAlice(
      "register\n"
      "create daily TEST DATA 1\n"
      "close\n"
      "sleep 700\n"
      "open daily\n"
      "datetime\n"
      "unregister\n");
  ASSERT_EQ(Hotsync({"link-timeout", "300"}).status, 0);
  const Outcome synced = Hotsync({"sync", "Alice"});
  EXPECT_EQ(synced.status, 1) << Describe(synced);
  const std::vector<std::string> results = Results();
  ASSERT_EQ(results.size(), 8u);
  EXPECT_EQ(results[1], "register 0");
  EXPECT_EQ(results[2], "create 0");
  EXPECT_EQ(results[3], "close 0");
  EXPECT_EQ(results[5], "open " + Code(kSyncErrLinkLost));
  // Only the start is compared, as a datetime answer can go on after its code with a value.
  EXPECT_TRUE(results[6].starts_with("datetime " + Code(kSyncErrLinkLost))) << results[6];
  EXPECT_EQ(results[7], "unregister " + Code(kSyncErrLinkLost));

  const std::string log = Log();
  const long silence = NumberAfter(log, "Longest silence on the link: ");
  // The measured silence includes the whole sleep, so 700 is a firm lower bound; the upper one
  // only catches a wild number.
  EXPECT_GE(silence, 700) << log;
  EXPECT_LT(silence, 10000) << log;
  EXPECT_TRUE(Contains(log, "link to the handheld was lost")) << log;
  // What was closed before the silence is on the handheld.
  EXPECT_EQ(ReadHandheld("daily.pdb").name, "daily");
}

// The first HotSync is held inside its conduit by "waitfor go" until the test creates the file go,
// which makes the overlap certain instead of a matter of timing.
TEST_F(HotSyncTest, ASecondHotSyncForTheSameUserIsRefused) {
  PrepareAlice("register\nwaitfor go\nunregister\n");
  AddUser("Bob");
  const pid_t first = Start({hotSyncDir_ + "hotsync", "sync", "Alice"});
  // Wait until the first HotSync is inside its conduit.
  testsupport::Eventually(
      [&] { return Contains(ReadFile("H/Users/Alice/Test/results.txt"), "register 0"); });

  const Outcome second = Hotsync({"sync", "Alice"});
  EXPECT_EQ(second.status, 1) << Describe(second);
  EXPECT_TRUE(Contains(second.err, "A HotSync for Alice is already under way")) << second.err;
  const Outcome status = Hotsync({"status"});
  // Only the background manager counts as running here; a HotSync started with sync is reported on
  // a line of its own.
  EXPECT_EQ(status.out, "not running\nHotSync under way for Alice\n");
  {
    Library hsapi(hotSyncDir_ + "hsapi.so");
    auto syncStatus = hsapi.Find<decltype(&HsGetSyncStatus)>("HsGetSyncStatus");
    ASSERT_NE(syncStatus, nullptr);
    uint32_t busy = 0;
    EXPECT_EQ(syncStatus(&busy), 0);
    EXPECT_NE(busy, 0u);
  }
  // Another user's HotSync goes ahead.
  EXPECT_EQ(Hotsync({"sync", "Bob"}).status, 0);

  // Lets the first conduit go on. Its last answer must be a good unregister, so the refused
  // HotSync did not disturb it.
  WriteFile("H/Users/Alice/Test/go", "");
  const Outcome firstDone = Wait(first);
  EXPECT_EQ(firstDone.status, 0) << Describe(firstDone);
  EXPECT_EQ(Results().back(), "unregister 0");
  EXPECT_EQ(Hotsync({"status"}).out, "not running\n");
}

// Three conduits fail in three ways, as a file that is no library, a missing file and a library
// without OpenConduit, and each must be logged with its cause while the fourth still runs.
TEST_F(HotSyncTest, AConduitThatCannotRunIsLoggedAndTheHotSyncGoesOn) {
  AddUser("Alice");
  WriteFile("notelf.so", "this is not a shared library");
  RegisterThenReplace("BADA", PathOf("notelf.so"), "A");
  RegisterThenReplace("BADB", PathOf("absent.so"), "B");
  RegisterThenReplace("BADC", LIBRARY_WITHOUT_CONDUIT, "C");
  AddConduit("TEST", TEST_CONDUIT, "Test");
  palm::PdbDatabase daily = Database("daily");
  // The dirty record gives a conduit something to change, so equal bytes before and after mean
  // that the HotSync left the database alone.
  daily.records = {Record(1, palm::kRecordDirty, {'x'})};
  WriteHandheld("daily.pdb", daily);
  const std::string before = ReadFile("H/Handhelds/Alice/daily.pdb");

  const Outcome synced = Hotsync({"sync", "Alice"});
  EXPECT_EQ(synced.status, 1) << Describe(synced);
  EXPECT_TRUE(Contains(synced.err, "had errors")) << synced.err;
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Could not load the conduit of BADA: ")) << log;
  EXPECT_TRUE(Contains(log, "notelf.so")) << log;
  EXPECT_TRUE(Contains(log, "Could not load the conduit of BADB: ")) << log;
  EXPECT_TRUE(Contains(log, "absent.so")) << log;
  EXPECT_TRUE(Contains(log, "has no OpenConduit")) << log;
  EXPECT_TRUE(Contains(log, "completed with errors")) << log;
  // Nothing of theirs was made or touched; the good conduit still ran.
  EXPECT_FALSE(Exists("H/Users/Alice/A"));
  EXPECT_FALSE(Exists("H/Users/Alice/B"));
  EXPECT_FALSE(Exists("H/Users/Alice/C"));
  EXPECT_EQ(ReadFile("H/Handhelds/Alice/daily.pdb"), before);
  // This test writes no script for the good conduit, so its properties line is the only one, and
  // it is the proof that it ran.
  EXPECT_EQ(Results().size(), 1u);
}

TEST_F(HotSyncTest, BadInputChangesNothing) {
  PrepareAlice("register\ncreate made TEST DATA 1\nclose\nunregister\n");
  const Outcome unknown = Hotsync({"sync", "Mallory"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(Contains(unknown.err, "no HotSync user named Mallory")) << unknown.err;
  EXPECT_FALSE(Exists("H/Users/Mallory"));
  EXPECT_FALSE(Exists("H/Handhelds/Mallory"));
  EXPECT_EQ(Hotsync({"configure", "Mallory", "TEST"}).status, 1);

  // A conduit that answers an error makes the HotSync fail.
  WriteFile("H/Users/Alice/Test/script.txt", "return 5\n");
  // This script replaces the one that creates made, so the handheld folder is still empty and the
  // rmdir below, which removes only empty folders, can work.
  EXPECT_EQ(Hotsync({"sync", "Alice"}).status, 1);
  EXPECT_TRUE(Contains(Log(), "ended with error 5")) << Log();
  // The script that creates made comes back, so a later HotSync that went ahead by mistake would
  // leave made.pdb, which the last checks look for.
  WriteFile("H/Users/Alice/Test/script.txt",
            "register\ncreate made TEST DATA 1\nclose\nunregister\n");

  // A handheld that is not there.
  ASSERT_EQ(rmdir(PathOf("H/Handhelds/Alice").c_str()), 0);
  const Outcome noHandheld = Hotsync({"sync", "Alice"});
  EXPECT_EQ(noHandheld.status, 1);
  EXPECT_TRUE(Contains(noHandheld.err, "handheld of Alice is missing")) << noHandheld.err;
  // The failed HotSync must not make the folder anew. It is put back next, so that the sync in the
  // loop is stopped by the store and not by a missing handheld.
  EXPECT_FALSE(Exists("H/Handhelds/Alice"));
  ASSERT_EQ(mkdir(PathOf("H/Handhelds/Alice").c_str(), 0755), 0);

  // A store edited into nonsense stops every command that reads it, and stays as it was.
  const std::string nonsense = "this is\nnot a store {{{\n";
  WriteFile("H/hotsync-store.txt", nonsense);
  const std::string log = Log();
  for (const std::vector<std::string>& words : {std::vector<std::string>{"sync", "Alice"},
                                                {"users"},
                                                {"user", "add", "Bob"},
                                                {"conduit", "list"},
                                                {"set", "QVMZ", "ProxyServer", "x"},
                                                {"get", "QVMZ", "ProxyServer"},
                                                {"configure", "Alice", "TEST"},
                                                {"link-timeout", "300"}}) {
    // Commands that would change the store, such as user add and set, are among these; they must
    // refuse too, for writing would replace the damaged text.
    const Outcome outcome = Hotsync(words);
    EXPECT_EQ(outcome.status, 1) << words[0];
    EXPECT_TRUE(Contains(outcome.err, "hotsync-store.txt")) << words[0] << ": " << outcome.err;
  }
  EXPECT_EQ(ReadFile("H/hotsync-store.txt"), nonsense);
  EXPECT_FALSE(Exists("H/Handhelds/Alice/made.pdb"));
  EXPECT_FALSE(Exists("H/Users/Bob"));
  EXPECT_EQ(Log(), log);
}

}  // namespace
