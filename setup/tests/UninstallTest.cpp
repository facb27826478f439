// The uninstaller in-process on an installation that setup made: what it removes, what it
// leaves, and what it says in the cases that matter.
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

class UninstallTest : public SetupInstallation {
 protected:
  // An installation in Pellor/ with a user whose Pellor folder has files, and a cache folder.
  void Installed() {
    Hotsync({"user", "add", "Alice"});
    InstallInto("Pellor/");
    std::filesystem::create_directories(PathOf("H/Users/Alice/Pellor"));
    WriteFile("H/Users/Alice/Pellor/stocks.txt", "IBM 0 0 0 8192 0 0 1500 0\r\n");
    std::filesystem::create_directories(PathOf("H/PellorTemp"));
    for (const char* name : {"_IBMd.txt", "Kestrun.log", "Kestrun.bak1"})
      WriteFile(std::string("H/PellorTemp/") + name, "cached");
    ui::driver::Reset();
  }

  // The uninstaller as it starts from the install folder, answering the question with answer.
  void Uninstall(std::optional<int> answer) {
    SetupState state;
    state.caption = ProgramName(PathOf("Pellor/Uninstall"));
    BuildSourcePaths(state, PathOf("Pellor/Uninstall"));
    BindConduitManager(state);
    BindHotSyncApi(state);
    if (answer) ui::driver::QueueMessageAnswer(*answer);
    RunUninstaller(state);
    ReleaseBindings(state);
  }

  bool InstalledFilesRemain() {
    for (const InstalledFile& file : kFileList) {
      if (file.targetName != nullptr && Exists(std::string("Pellor/") + file.targetName))
        return true;
    }
    return false;
  }
};

TEST_F(UninstallTest, RemovesWhatSetupInstalledAndTheCacheFolderAndSaysWhatHappened) {
  const struct {
    const char* name;
    std::function<void()> before;
    bool syncing;  // a HotSync under way meanwhile
    std::optional<int> answer;
    bool removed;       // the installed files, the registration and the cache folder
    bool folderGone;    // the install folder itself
    bool managerAgain;  // a running HotSync Manager was stopped and started again
    std::vector<std::string> messages;
  } cases[] = {
      {"a running manager",
       [this] { Hotsync({"run"}); },
       false,
       ui::kIdYes,
       true,
       true,
       true,
       {kQuestion, kSuccess}},
      {"the manager not running",
       [] {},
       false,
       ui::kIdYes,
       true,
       true,
       false,
       {kQuestion, kSuccess}},
      // Unattended, No is the default.
      {"no answer", [] {}, false, std::nullopt, false, false, false, {kQuestion}},
      {"a file of the user's",
       [this] { WriteFile("Pellor/notes of mine.txt", "mine"); },
       false,
       ui::kIdYes,
       true,
       false,
       false,
       {kQuestion, kErrors}},
      {"a HotSync under way",
       [this] { Hotsync({"run"}); },
       true,
       ui::kIdYes,
       false,
       false,
       false,
       {kQuestion, kErrors}},
      // Without the HotSync API the manager can be neither asked nor restarted; the rest goes.
      {"no HotSync API",
       [this] {
         Hotsync({"run"});
         std::filesystem::remove(PathOf("H/hsapi.so"));
       },
       false,
       ui::kIdYes,
       true,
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
    EXPECT_EQ(MessageTexts(), c.messages) << c.name;
    if (!c.messages.empty() && c.messages.back() != kQuestion) {
      const std::vector<ui::driver::ShownMessage> shown = ui::driver::ShownMessages();
      const ui::driver::ShownMessage& question = shown.end()[-2];
      EXPECT_EQ(question.caption, "Uninstall") << c.name;
      EXPECT_EQ(question.flags,
                ui::kMessageYesNo | ui::kMessageIconQuestion | ui::kMessageDefaultButton2);
    }
    EXPECT_EQ(InstalledFilesRemain(), !c.removed) << c.name;
    EXPECT_EQ(Exists("H/PellorTemp"), !c.removed) << c.name;
    EXPECT_EQ(Hotsync({"conduit", "list"}).empty(), c.removed || c.messages.empty()) << c.name;
    EXPECT_EQ(Exists("Pellor"), !c.folderGone) << c.name;
    if (Exists("Pellor/notes of mine.txt")) {
      EXPECT_EQ(ReadFile("Pellor/notes of mine.txt"), "mine");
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
