/*
 * Checks the store kept as text in hotsync-store.txt: what is written, what a load accepts and
 * refuses, and that updates from several processes keep one another's entries. The fixture gives
 * each test an installation folder with an empty store. Tests change it through UpdateStore, which
 * hands a Store to a callback and then writes it out, or put text into the file directly, and then
 * load it again or compare the raw text. A refused load or update must leave the file as it was.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "palm/store/Store.h"
#include "palm/tests/StoreTestSupport.h"

namespace {

using palm::Store;
using palm::UpdateStore;

class StoreTest : public palmtest::InstallationTest {};

TEST_F(StoreTest, EveryKindOfEntrySurvivesSaveAndLoad) {
  // Chosen for what quoting and escaping have to carry: no text at all, spaces, backslashes, line
  // ends, quotes, trailing blanks, control bytes and bytes above 0x7F. The string with a NUL is
  // given its length of 8, since it would otherwise end after three characters.
  const std::vector<std::string> texts = {
      "",
      "/opt/pellor/dravolt.so",
      "two words",
      "back\\slash \\n not a line feed",
      "line\nfeed and\r\ncarriage return",
      "\"quoted\" and # not a comment",
      "\ttab  ",
      std::string("nul\0byte", 8),
      "\x01\x1f\x7f\x80\xff",
      "caf\xc3\xa9",
  };
  std::string error;
  ASSERT_TRUE(UpdateStore(
      HotSyncDir(),
      [&](Store& store) {
        store.AddUser("Alice");
        store.AddUser("Bob \"B\" Smith\\");
        store.Register("QVMZ", 1);
        store.Register("a b ", -7);
        // The same text goes into the name and the value, so both fields of the line are put
        // through quoting and parsing.
        for (std::size_t i = 0; i < texts.size(); ++i)
          store.SetString("QVMZ", "name " + texts[i], texts[i]);
        store.SetDword("QVMZ", "ProxyPort", 8080);
        store.SetDword("WXYZ", "Max", 4294967295u);
        // A default of 0 and a choice of 6 for the next sync. The next choice wins in SyncTypeFor
        // while the default stays readable; without one, as for the second user, the default of -2
        // applies.
        store.SetSyncChoice("Alice", "QVMZ", {0, 6});
        store.SetSyncChoice("Bob \"B\" Smith\\", "QVMZ", {-2, std::nullopt});
        store.SetLinkTimeoutMs(300);
        return true;
      },
      error))
      << error;

  Store store;
  ASSERT_TRUE(Store::Load(HotSyncDir(), store, error)) << error;
  EXPECT_EQ(store.Users(), (std::vector<std::string>{"Alice", "Bob \"B\" Smith\\"}));
  EXPECT_EQ(store.RegisteredCreators(), (std::vector<std::string>{"QVMZ", "a b "}));
  for (const std::string& text : texts) {
    const palm::CreatorValue* value = store.FindValue("QVMZ", "name " + text);
    ASSERT_NE(value, nullptr) << text;
    EXPECT_FALSE(value->isDword);
    EXPECT_EQ(value->text, text);
  }
  ASSERT_NE(store.FindValue("a b ", palm::kTypeValue), nullptr);
  // Register keeps its number as an unsigned 32-bit value, so -7 comes back as 4294967289.
  EXPECT_EQ(store.FindValue("a b ", palm::kTypeValue)->dword, static_cast<uint32_t>(-7));
  EXPECT_EQ(store.FindValue("WXYZ", "Max")->dword, 4294967295u);
  EXPECT_EQ(store.SyncTypeFor("Alice", "QVMZ"), 6);
  EXPECT_EQ(store.SyncChoice("Alice", "QVMZ").defaultType, 0);
  EXPECT_EQ(store.SyncTypeFor("Bob \"B\" Smith\\", "QVMZ"), -2);
  EXPECT_EQ(store.SyncTypeFor("Carol", "QVMZ"), 0);
  EXPECT_EQ(store.LinkTimeoutMs(), 300u);

  // Plain entries read as a person would write them.
  const std::string text = StoreText();
  // The line feeds at both ends make the search match a whole line, so needless quotes around a
  // plain word would fail it.
  EXPECT_NE(text.find("\nuser Alice\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nregister QVMZ\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nstring QVMZ \"name /opt/pellor/dravolt.so\" /opt/pellor/dravolt.so\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\ndword QVMZ ProxyPort 8080\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nsync Alice QVMZ default 0 next 6\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nsetting LinkTimeoutMs 300\n"), std::string::npos) << text;
}

TEST_F(StoreTest, AnEmptyStoreHasDefaultsAndCreateStoreKeepsAnExistingOne) {
  Store store;
  std::string error;
  ASSERT_TRUE(Store::Load(HotSyncDir(), store, error)) << error;
  EXPECT_TRUE(store.Users().empty());
  EXPECT_TRUE(store.RegisteredCreators().empty());
  EXPECT_EQ(store.LinkTimeoutMs(), palm::kDefaultLinkTimeoutMs);

  AddUsers({"Alice"});
  const std::string before = StoreText();
  EXPECT_FALSE(palm::CreateStore(HotSyncDir(), error));
  EXPECT_NE(error.find("exists"), std::string::npos) << error;
  EXPECT_EQ(StoreText(), before);
}

TEST_F(StoreTest, HandEditedEntriesAreRead) {
  // The quote and the bad escape in the first comment must not be parsed, line ends and blanks may
  // vary, and the last line has no line feed. In the quoted value \x41 is the letter A and the
  // double backslash stands for a single one.
  WriteFile("HotSync/hotsync-store.txt",
            "# edited by hand: the \"old proxy \\q\r\n"
            "  \t# indented comment\n"
            "\n"
            "   user\tAlice   \r\n"
            "string QVMZ ProxyServer \"proxy \\x41\\\\\"\n"
            "dword QVMZ UseProxy 1");
  Store store;
  std::string error;
  ASSERT_TRUE(Store::Load(HotSyncDir(), store, error)) << error;
  EXPECT_EQ(store.Users(), std::vector<std::string>{"Alice"});
  EXPECT_EQ(store.FindValue("QVMZ", "ProxyServer")->text, "proxy A\\");
  EXPECT_EQ(store.FindValue("QVMZ", "UseProxy")->dword, 1u);
}

TEST_F(StoreTest, NonsenseIsRefusedWithFileAndLineAndChangesNothing) {
  struct Case {
    std::string text;
    int line;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"user Alice\nbogus thing\n", 2, "unknown statement"},
      {"# comment\n\nuser Alice\r\nregister QVMZ\nregister QVMZ\n", 5, "twice"},
      {"user Alice\nuser Alice\n", 2, "twice"},
      {"user a/b\n", 1, "user name"},
      {"register QVM\n", 1, "creator"},
      {"string QVMZZ Name x\n", 1, "creator"},
      {"string QVMZ Name\n", 1, "string CREATOR NAME TEXT"},
      {"string QVMZ Name \"unterminated\n", 1, "unterminated"},
      {"string QVMZ Name \"bad \\q\"\n", 1, "escape"},
      {"string QVMZ Name \"\\x4\"\n", 1, "hexadecimal"},
      {"string QVMZ Name \"x\"y\n", 1, "closing quote"},
      {"string QVMZ Name a\\b\n", 1, "unquoted"},
      {"string QVMZ Name \"a\x01\"\n", 1, "control character"},
      {"dword QVMZ Port -1\n", 1, "number"},
      {"dword QVMZ Port 4294967296\n", 1, "number"},
      {"dword QVMZ Port \"12\"\n", 1, "number"},
      {"dword QVMZ Port 12\nstring QVMZ Port x\n", 2, "twice"},
      {"sync Alice QVMZ default x\n", 1, "sync USER CREATOR"},
      {"sync Alice QVMZ dflt 0\n", 1, "sync USER CREATOR"},
      {"sync Alice QVMZ default 0 next\n", 1, "sync USER CREATOR"},
      {"setting LinkTimeoutMs abc\n", 1, "milliseconds"},
      {"setting LinkTimoutMs 300\n", 1, "unknown setting"},
      {"\"user\" Alice\n", 1, "keyword"},
  };
  const std::string path = HotSyncDir() + "hotsync-store.txt";
  for (const Case& c : cases) {
    WriteFile("HotSync/hotsync-store.txt", c.text);
    Store store;
    store.AddUser("Kept");
    std::string error;
    EXPECT_FALSE(Store::Load(HotSyncDir(), store, error)) << c.text;
    // A backward search from position 0 can match there alone, so this tests that the message
    // begins with the path and line.
    EXPECT_EQ(error.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u)
        << c.text << " gave " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " gave " << error;
    EXPECT_EQ(store.Users(), std::vector<std::string>{"Kept"}) << c.text;

    bool changed = false;
    error.clear();
    // The callback must not run at all: saving from a store that could not be read would replace
    // the text someone has to correct.
    EXPECT_FALSE(UpdateStore(
        HotSyncDir(), [&](Store&) { return changed = true; }, error));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(StoreText(), c.text);
  }
}

TEST_F(StoreTest, WhatLoadWouldRefuseIsNeverSaved) {
  AddUsers({"Alice"});
  const std::string before = StoreText();
  // The changes break the rule that a creator has four characters, once too short and once too
  // long, and the rules for user names. The callback answers true, so the refusal has to come from
  // the store's own check.
  for (const auto& change : std::vector<std::function<void(Store&)>>{
           [](Store& store) { store.SetString("QVM", "Name", "x"); },
           [](Store& store) { store.Register("QVMZZ", 1); },
           [](Store& store) { store.AddUser("a/b"); },
           [](Store& store) { store.SetSyncChoice("..", "QVMZ", {}); },
       }) {
    std::string error;
    EXPECT_FALSE(UpdateStore(
        HotSyncDir(),
        [&](Store& store) {
          change(store);
          return true;
        },
        error));
    EXPECT_NE(error.find("left as it was"), std::string::npos) << error;
    EXPECT_EQ(StoreText(), before);
  }
}

TEST_F(StoreTest, AMissingInstallationIsAnError) {
  Store store;
  std::string error;
  EXPECT_FALSE(Store::Load(PathOf("nowhere"), store, error));
  // A missing folder is not taken for an empty store, and the message shows the file's path
  // although the folder was given without a trailing slash.
  EXPECT_NE(error.find("nowhere/hotsync-store.txt"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(UpdateStore(
      PathOf("nowhere"), [](Store&) { return true; }, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(palm::CreateStore(PathOf("nowhere"), error));
}

TEST_F(StoreTest, ConcurrentUpdatesFromSeveralProcessesLoseNothing) {
  constexpr int kProcesses = 2;
  constexpr int kValuesEach = 50;
  std::vector<pid_t> children;
  for (int process = 0; process < kProcesses; ++process) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, since a failed expectation would be recorded in
    // its own copy of the test state. It leaves by _exit so that it does not run the fixture's
    // cleanup or the tests that follow.
    if (child == 0) {
      int failures = 0;
      for (int i = 0; i < kValuesEach; ++i) {
        std::string error;
        const std::string name = "P" + std::to_string(process) + "-" + std::to_string(i);
        if (!UpdateStore(
                HotSyncDir(),
                [&](Store& store) {
                  store.SetDword("QVMZ", name, static_cast<uint32_t>(i));
                  return true;
                },
                error))
          ++failures;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Store store;
  std::string error;
  ASSERT_TRUE(Store::Load(HotSyncDir(), store, error)) << error;
  // The processes write different names. Two updates that started from the same old text would
  // lose one of the values, so a total below 100 or a missing name shows that updates overlapped.
  EXPECT_EQ(store.Values("QVMZ").size(), static_cast<std::size_t>(kProcesses * kValuesEach));
  for (int process = 0; process < kProcesses; ++process) {
    for (int i = 0; i < kValuesEach; ++i) {
      const std::string name = "P" + std::to_string(process) + "-" + std::to_string(i);
      const palm::CreatorValue* value = store.FindValue("QVMZ", name);
      ASSERT_NE(value, nullptr) << name;
      EXPECT_EQ(value->dword, static_cast<uint32_t>(i));
    }
  }
}

}  // namespace
