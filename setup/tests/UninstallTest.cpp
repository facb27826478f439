// The uninstaller in-process on an installation that setup made: what it removes, what it
// leaves, and what it says in the cases that matter.
#include <algorithm>
#include <optional>

#include "setup/Uninstaller.h"
#include "setup/tests/SetupInstallation.h"

namespace setup::testing {
namespace {

constexpr char kQuestion[] = "Are you sure you want to completely remove Pellor from your system?";
constexpr char kSuccess[] =
    "Uninstall successful!\n\nTo complete the uninstall, delete Pellor from your handheld.";
constexpr char kErrors[] =
    "Uninstall encountered errors.  Some files may remain on your hard disk.\n\nDon't forget to "
    "delete Pellor from your handheld.";
constexpr char kSyncUnderWay[] =
    "A HotSync is under way, so Uninstall has removed nothing.\n\nPlease run Uninstall again "
    "once the HotSync has finished.";

std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "   " : "\n   ") + name;
  return list;
}

std::string ChangedFilesLeft(const std::string& folder, const std::vector<std::string>& names) {
  return "Uninstall left these files in " + folder +
         ", because they are not the ones setup installed there (they were changed or replaced "
         "since):\n\n" +
         Listed(names);
}

std::string ManagersFilesLeft(const std::string& folder, const std::vector<std::string>& names) {
  return "Uninstall left these files in " + folder +
         " alone, because that is the HotSync Manager's own folder and some of them may be the "
         "manager's:\n\n" +
         Listed(names);
}

std::vector<std::string> InstalledNames() {
  std::vector<std::string> names;
  for (const InstalledFile& file : kFileList) {
    if (file.targetName != nullptr) names.push_back(file.targetName);
  }
  return names;
}

class UninstallTest : public SetupInstallation {
 protected:
  // An installation in Pellor/ with a user whose Pellor folder has files, and a cache folder.
  void Installed() {
    Hotsync({"user", "add", "Alice"});
    InstallInto("Pellor/");
    std::filesystem::create_directories(PathOf("H/Users/Alice/Pellor"));
    WriteFile("H/Users/Alice/Pellor/stocks.txt", "IBM 0 0 0 8192 0 0 1500 0\r\n");
    std::filesystem::create_directories(PathOf("H/PellorTemp/.user-12345"));
    WriteFile("H/PellorTemp/.user-12345/_IBMd.txt", "an account's own copy");
    for (const char* name : {"_IBMd.txt", "Kestrun.log", "Kestrun.bak1"})
      WriteFile(std::string("H/PellorTemp/") + name, "cached");
    ui::driver::Reset();
  }

  // The uninstaller as it starts from the install folder, answering the question with answer.
  void Uninstall(std::optional<int> answer, const std::string& folder = "Pellor/") {
    SetupState state;
    state.caption = ProgramName(PathOf(folder + "Uninstall"));
    BuildSourcePaths(state, PathOf(folder + "Uninstall"));
    BindConduitManager(state);
    BindHotSyncApi(state);
    if (answer) ui::driver::QueueMessageAnswer(*answer);
    RunUninstaller(state);
    ReleaseBindings(state);
  }

  std::vector<std::string> InstalledFilesLeft() {
    std::vector<std::string> left;
    for (const std::string& name : InstalledNames()) {
      if (Exists("Pellor/" + name)) left.push_back(name);
    }
    return left;
  }
};

TEST_F(UninstallTest, RemovesWhatSetupInstalledAndTheCacheFolderAndSaysWhatHappened) {
  const struct {
    const char* name;
    std::function<void()> before;
    bool syncing;  // a HotSync under way meanwhile
    std::optional<int> answer;
    bool removed;                   // the registration, the cache folder and setup's files
    std::vector<std::string> kept;  // installed names that stay even so, and are named
    bool folderGone;                // the install folder itself
    bool managerAgain;              // a running HotSync Manager was stopped and started again
    std::vector<std::string> messages;
  } cases[] = {
      {"a running manager",
       [this] { Hotsync({"run"}); },
       false,
       ui::kIdYes,
       true,
       {},
       true,
       true,
       {kQuestion, kSuccess}},
      {"the manager not running",
       [] {},
       false,
       ui::kIdYes,
       true,
       {},
       true,
       false,
       {kQuestion, kSuccess}},
      // Unattended, No is the default.
      {"no answer", [] {}, false, std::nullopt, false, {}, false, false, {kQuestion}},
      {"a file of the user's",
       [this] { WriteFile("Pellor/notes of mine.txt", "mine"); },
       false,
       ui::kIdYes,
       true,
       {},
       false,
       false,
       {kQuestion, kErrors}},
      // The user put a read-me of their own in place of setup's: it is not setup's to delete.
      {"the user's own readme.txt",
       [this] { WriteFile("Pellor/readme.txt", "my own notes"); },
       false,
       ui::kIdYes,
       true,
       {"readme.txt"},
       false,
       false,
       {kQuestion, kErrors}},
      // Made by a setup that kept no manifest: every installed name goes.
      {"an older installation",
       [this] { std::filesystem::remove(PathOf("Pellor/Uninstall.manifest")); },
       false,
       ui::kIdYes,
       true,
       {},
       true,
       false,
       {kQuestion, kSuccess}},
      {"a HotSync under way",
       [this] { Hotsync({"run"}); },
       true,
       ui::kIdYes,
       false,
       {},
       false,
       false,
       {kQuestion, kSyncUnderWay}},
      // `hotsync sync` needs no manager in the background.
      {"a HotSync under way, the manager not running",
       [] {},
       true,
       ui::kIdYes,
       false,
       {},
       false,
       false,
       {kQuestion, kSyncUnderWay}},
      {"a HotSync under way, no HotSync API",
       [this] { std::filesystem::remove(PathOf("H/hsapi.so")); },
       true,
       ui::kIdYes,
       false,
       {},
       false,
       false,
       {"Could not load hsapi.so.", kQuestion, kSyncUnderWay}},
      // Without the HotSync API the manager can be neither asked nor restarted; the rest goes.
      {"no HotSync API",
       [this] {
         Hotsync({"run"});
         std::filesystem::remove(PathOf("H/hsapi.so"));
       },
       false,
       ui::kIdYes,
       true,
       {},
       true,
       false,
       {"Could not load hsapi.so.", kQuestion, kSuccess}},
      // Nothing says which folder is the installation: nothing is asked or removed.
      {"no registration",
       [this] {
         Hotsync({"conduit", "remove", "QVMZ"});
       },
       false,
       ui::kIdYes,
       false,
       {},
       false,
       false,
       {}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Installed();
    c.before();
    const std::string manager = ManagerPid();
    {
      std::optional<SyncUnderWay> sync;
      if (c.syncing) sync.emplace(PathOf("H/Users/Alice/.hotsync.lock"));
      Uninstall(c.answer);
    }
    std::vector<std::string> messages = c.messages;
    if (!c.kept.empty())
      messages.insert(messages.end() - 1, ChangedFilesLeft(PathOf("Pellor/"), c.kept));
    EXPECT_EQ(MessageTexts(), messages) << c.name;
    if (!c.messages.empty() && c.messages.back() != kQuestion) {
      const std::vector<ui::driver::ShownMessage> shown = ui::driver::ShownMessages();
      const ui::driver::ShownMessage& question = shown[c.messages[0] == kQuestion ? 0 : 1];
      EXPECT_EQ(question.caption, "Uninstall") << c.name;
      EXPECT_EQ(question.flags,
                ui::kMessageYesNo | ui::kMessageIconQuestion | ui::kMessageDefaultButton2);
      EXPECT_EQ(shown.back().caption, "Uninstall") << c.name;
      EXPECT_EQ(shown.back().flags, ui::kMessageOk) << c.name;
    }
    EXPECT_EQ(InstalledFilesLeft(), c.removed ? c.kept : InstalledNames()) << c.name;
    EXPECT_EQ(Exists("H/PellorTemp"), !c.removed) << c.name;
    EXPECT_EQ(Hotsync({"conduit", "list"}).empty(), c.removed || c.messages.empty()) << c.name;
    EXPECT_EQ(Exists("Pellor"), !c.folderGone) << c.name;
    if (Exists("Pellor/notes of mine.txt")) {
      EXPECT_EQ(ReadFile("Pellor/notes of mine.txt"), "mine");
    }
    if (std::find(c.kept.begin(), c.kept.end(), "readme.txt") != c.kept.end()) {
      EXPECT_EQ(ReadFile("Pellor/readme.txt"), "my own notes") << c.name;
    }
    // The users' files and the HotSync Manager's own stay.
    EXPECT_EQ(ReadFile("H/Users/Alice/Pellor/stocks.txt"), "IBM 0 0 0 8192 0 0 1500 0\r\n")
        << c.name;
    EXPECT_TRUE(Exists("H/hotsync") && Exists("H/condmgr.so")) << c.name;
    if (!manager.empty()) {
      EXPECT_NE(ManagerPid(), "") << c.name << ": the HotSync Manager is not running";
      EXPECT_EQ(ManagerPid() != manager, c.managerAgain) << c.name;
    }
  }
}

// setup no longer installs into the HotSync Manager's own folder, but an older one did, copying
// its files beside the manager's (some under the same names) and keeping no manifest. The
// uninstaller deletes nothing there, says so, and every hotsync command still works.
TEST_F(UninstallTest, AnInstallationInTheHotSyncManagersFolderLeavesTheManagersFilesAlone) {
  Hotsync({"user", "add", "Alice"});
  SetupState state;
  Start(state);
  ASSERT_EQ(BindInstallAide(state), platform::S_OK);
  state.installDir = PathOf("H/");
  EXPECT_TRUE(platform::Failed(InstallConduit(state, ProxyChoice())));
  ReleaseBindings(state);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("the HotSync Manager's own folder"), std::string::npos);
  EXPECT_FALSE(Exists("H/dravolt.so"));

  // What the older setup left there: its own files, the manager's three in their place (the
  // same names), and the registration.
  for (const InstalledFile& file : kFileList) {
    if (file.targetName == nullptr || Exists(std::string("H/") + file.targetName)) continue;
    std::filesystem::copy_file(PathOf(std::string("package/") + file.sourceName),
                               PathOf(std::string("H/") + file.targetName));
  }
  Hotsync({"conduit", "add", "QVMZ", PathOf("H/dravolt.so"), "--directory", "Pellor"});
  std::vector<std::pair<std::string, std::string>> managers;
  for (const char* name : {"condmgr.so", "libpellorui.so", "libpellorclock.so"})
    managers.emplace_back(name, ReadFile(std::string("H/") + name));
  ui::driver::Reset();

  Uninstall(ui::kIdYes, "H/");
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{kQuestion, ManagersFilesLeft(PathOf("H/"), InstalledNames()),
                                      kErrors}));
  for (const auto& [name, bytes] : managers) EXPECT_EQ(ReadFile("H/" + name), bytes) << name;
  EXPECT_EQ(Hotsync({"conduit", "list"}), "");
  EXPECT_EQ(Hotsync({"users"}), "Alice\n");
}

// The cache folder is shared by every local user: one that is a link is not followed, so what
// it points at stays.
TEST_F(UninstallTest, ACacheFolderThatIsALinkIsNotFollowed) {
  Installed();
  std::filesystem::remove_all(PathOf("H/PellorTemp"));
  std::filesystem::create_directories(PathOf("elsewhere"));
  WriteFile("elsewhere/precious.txt", "not the cache's");
  std::filesystem::create_directory_symlink(PathOf("elsewhere"), PathOf("H/PellorTemp"));
  Uninstall(ui::kIdYes);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kQuestion, kSuccess}));
  EXPECT_EQ(ReadFile("elsewhere/precious.txt"), "not the cache's");
  EXPECT_FALSE(Exists("Pellor"));
}

}  // namespace
}  // namespace setup::testing
