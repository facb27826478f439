// A sandboxed HotSync installation with a setup folder beside it: the build's programs and
// libraries under the names setup expects, placeholder handheld files and the read-me. setup
// runs in-process (its windows in the headless layer, driven from the test's thread as a user
// would) or as the program.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "platform/FileLock.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Ui.h"
#include "setup/HotSyncBindings.h"
#include "setup/InstallConduit.h"
#include "setup/SetupApp.h"
#include "setup/SetupFiles.h"
#include "setup/SetupTemplates.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/HotSyncInstallation.h"
#include "testsupport/RealTime.h"
#include "testsupport/ScopedEnvironment.h"

namespace setup::testing {

using testsupport::Describe;
using testsupport::ProgramRun;

inline std::vector<std::string> MessageTexts() {
  std::vector<std::string> texts;
  for (const ui::driver::ShownMessage& shown : ui::driver::ShownMessages())
    texts.push_back(shown.text);
  return texts;
}

// Waits until the condition holds, looking every few milliseconds; false after 20 s.
inline bool Eventually(const std::function<bool()>& condition) {
  return testsupport::Eventually(condition, std::chrono::seconds(20));
}

// A valid resource database of that name, as the handheld's files are.
inline std::vector<uint8_t> PlaceholderPrc(const std::string& name) {
  palm::PdbDatabase database;
  database.name = name;
  database.attributes = palm::kResourceDatabase;
  database.type = 0x64617461;     // 'data'
  database.creator = 0x51564D5A;  // 'QVMZ'
  palm::PdbRecord text;
  text.resourceType = 0x74535452;  // 'tSTR'
  text.resourceId = 1000;
  text.data = {'P', 'l', 'a', 'c', 'e', 'h', 'o', 'l', 'd', 'e', 'r', 0};
  database.records.push_back(text);
  return palm::SerializePdb(database);
}

// A local account other than this process's user and root, playing someone else on the same
// PC: made once with useradd (without a home or a login) and kept for later runs. Giving it
// folders takes root, so for anyone else there is none; the test then skips with kNoOtherAccount.
struct OtherAccount {
  uid_t uid;
  gid_t gid;  // its own group, of which it alone is a member
};

inline constexpr char kOtherAccountName[] = "pellor-setup-other";

inline constexpr char kNoOtherAccount[] =
    "needs root, to make a second local account (useradd pellor-setup-other) and give it "
    "folders, and this test does not run as root or useradd failed";

// useradd's output goes to outputPrefix + ".out" and ".err".
inline std::optional<OtherAccount> FindOtherAccount(const std::string& outputPrefix) {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* account = ::getpwnam(kOtherAccountName);
  // Another test process may be making it at the same moment, holding the account files' lock.
  for (int attempt = 0; account == nullptr && attempt < 5; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    testsupport::RunProgram({"/usr/sbin/useradd", "--system", "--user-group", "--no-create-home",
                             "--shell", "/usr/sbin/nologin", kOtherAccountName},
                            nullptr, outputPrefix);
    account = ::getpwnam(kOtherAccountName);
  }
  if (account == nullptr || account->pw_uid == 0) return std::nullopt;
  return OtherAccount{account->pw_uid, account->pw_gid};
}

// Holds a user's sync lock, as `hotsync sync` does while a HotSync is under way.
class SyncUnderWay {
 public:
  explicit SyncUnderWay(const std::string& lockFile) {
    EXPECT_EQ(lock_.Exclusive(lockFile, true), platform::LockOutcome::kTaken) << lockFile;
  }

 private:
  platform::FileLock lock_;
};

class SetupInstallation : public hotsynctest::HotSyncInstallation {
 protected:
  // setup proposes the proxy of the environment, so the programs get none but a test's own.
  SetupInstallation()
      : HotSyncInstallation(
            {.cleared = {"PALM_HOTSYNC_DIR=", "PELLOR_UI", "http_proxy=", "HTTP_PROXY="},
             .inProcess = true}) {}

  void SetUp() override {
    ui::driver::Reset();
    HotSyncInstallation::SetUp();
    if (HasFatalFailure()) return;
    MakeSetupFolder("package/");
  }

  void TearDown() override {
    if (wizard_.joinable()) EndWizard();
    if (Exists("H/hotsync.pid")) Run({PathOf("H/hotsync"), "stop"});
    ui::driver::Reset();
    HotSyncInstallation::TearDown();
  }

  // The build's files under their installed names (links), placeholders for the handheld files.
  void MakeSetupFolder(const std::string& folder) {
    std::filesystem::create_directories(PathOf(folder));
    for (const char* name : {"dravolt.so", "kestrun", "condmgr.so", "hsapi.so", "libpellorui.so",
                             "libpelloruiwx.so", "libpellorclock.so"}) {
      std::filesystem::create_symlink(std::string(BUILD_BIN_DIR) + name, PathOf(folder + name));
    }
    std::filesystem::create_symlink(SETUP_PROGRAM, PathOf(folder + "setup"));
    std::filesystem::create_symlink(README_TEXT, PathOf(folder + "readme.txt"));
    for (const char* name : {"pellor", "Sarnith", "Velmora"}) {
      const std::vector<uint8_t> bytes = PlaceholderPrc(std::string(name) + " placeholder");
      WriteFile(folder + name + ".prc", std::string(bytes.begin(), bytes.end()));
    }
  }

  // hotsync with these arguments; its standard output. A failure is not a fatal one here: the
  // test goes on to check what it can.
  std::string Hotsync(std::vector<std::string> arguments) {
    const ProgramRun run = RunHotsync(std::move(arguments));
    EXPECT_EQ(run.status, 0) << Describe(run);
    return run.out;
  }

  std::string ManagerPid() { return Exists("H/hotsync.pid") ? ReadFile("H/hotsync.pid") : ""; }

  // The state of setup's start from a setup folder: source paths and the two bindings.
  void Start(SetupState& state, const std::string& folder = "package/") {
    state.caption = "setup";
    BuildSourcePaths(state, PathOf(folder + "setup"));
    EXPECT_EQ(BindConduitManager(state), platform::S_OK);
    EXPECT_EQ(BindHotSyncApi(state), platform::S_OK);
  }

  // setup installed into installFolder without the wizard: the Summary page's action.
  void InstallInto(const std::string& installFolder, const ProxyChoice& proxy = {}) {
    SetupState state;
    Start(state);
    ASSERT_EQ(BindInstallAide(state), platform::S_OK);
    state.installDir = PathOf(installFolder);
    ASSERT_EQ(InstallConduit(state, proxy), platform::S_OK);
    ReleaseBindings(state);
  }

  // setup from the setup folder on a thread of its own, as the user sees it: the test presses
  // and types, and reads what the pages show.
  void StartWizard(const std::string& program = "package/setup") {
    // The wizard's windows wait for the test instead of ending unattended.
    ui::driver::SetWatcher([] {});
    wizardDone_ = false;
    wizard_ = std::thread([this, path = PathOf(program)] {
      CSetupApp app(path);
      app.Run();
      wizardDone_ = true;
    });
  }
  // The page once it shows (null after 20 s).
  ui::WindowHandle Page(int id) { return ui::driver::WaitForDialog(id, 20000); }
  void Press(ui::WindowHandle page, int item) { EXPECT_TRUE(ui::driver::Press(page, item)); }
  // Next on the page with that id, then the page that follows.
  ui::WindowHandle Next(int from, int to) {
    const ui::WindowHandle page = Page(from);
    EXPECT_NE(page, nullptr) << "no page " << from;
    Press(page, kNextButton);
    return Page(to);
  }
  // Ends the wizard as an unattended one ends (Escape), and waits for the program to end.
  void EndWizard() {
    ui::driver::SetWatcher(nullptr);
    wizard_.join();
  }
  // Whether the wizard's program ends by itself.
  bool WizardEnds() {
    return Eventually([this] { return wizardDone_.load(); });
  }

  testsupport::ScopedVariable lowerProxy_{"http_proxy", nullptr};
  testsupport::ScopedVariable upperProxy_{"HTTP_PROXY", nullptr};
  std::thread wizard_;
  std::atomic<bool> wizardDone_{false};
};

}  // namespace setup::testing
