// The setup folder that ./run package makes, end to end: setup run twice with a script over a
// HotSync installation whose manager runs, the HotSync that puts pellor.prc onto the handheld,
// and the installed Uninstall.
#include <algorithm>

#include "setup/tests/SetupInstallation.h"

namespace setup::testing {
namespace {

// The wizard as a user who takes every proposal clicks through it.
constexpr char kAcceptEverything[] =
    "press 107 12324\n"
    "press 108 12324\n"
    "press 109 12324\n"
    "press 110 12324\n"
    "press 111 12325\n";

class SetupProgramTest : public SetupInstallation {
 protected:
  void SetUp() override {
    SetupInstallation::SetUp();
    const ProgramRun packaged = Run({PACKAGE_SCRIPT, BUILD_TREE, PathOf("folder")},
                                    {std::string("CMAKE=") + CMAKE_PROGRAM});
    ASSERT_EQ(packaged.status, 0) << Describe(packaged);
    WriteFile("accept.txt", kAcceptEverything);
  }

  // A program with the script, the proxy of the environment and nothing else of this process's.
  ProgramRun Scripted(const std::string& program, const std::string& script) {
    return Run({PathOf(program)}, {"PELLOR_UI_SCRIPT=" + PathOf(script),
                                   "http_proxy=http://me:secret@proxy.example:8080/"});
  }

  std::string ManagerStatus() { return Hotsync({"status"}).substr(0, 7); }
};

TEST_F(SetupProgramTest, TheFolderInstallsPellorAndASecondRunKeepsOneRegistration) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf("folder")))
    files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{
                       "Sarnith.prc", "Velmora.prc", "condmgr.so", "dravolt.so", "hsapi.so",
                       "kestrun", "libpellorclock.so", "libpellorui.so", "libpelloruiwx.so",
                       "pellor.png", "pellor.prc", "readme.txt", "setup"}));
  for (const auto& [file, name] : {std::pair<const char*, const char*>{"pellor.prc", "Pellor"},
                                   {"Sarnith.prc", "Sarnith"},
                                   {"Velmora.prc", "Velmora"}}) {
    palm::PdbDatabase database;
    std::string error;
    ASSERT_TRUE(palm::ReadPdbFile(PathOf(std::string("folder/") + file), database, error)) << error;
    EXPECT_EQ(database.name, std::string(name) + " placeholder");
    EXPECT_TRUE(database.IsResourceDatabase());
  }

  Hotsync({"user", "add", "Alice"});
  Hotsync({"user", "add", "Bob"});
  Hotsync({"set", "QVMZ", "QuoteHost", "127.0.0.1:1"});
  Hotsync({"run"});
  const std::string firstManager = ManagerPid();

  const ProgramRun first = Scripted("folder/setup", "accept.txt");
  EXPECT_EQ(first.status, 0) << Describe(first);
  EXPECT_EQ(Hotsync({"conduit", "list"}), "QVMZ\tPellor\t" + PathOf("Pellor/dravolt.so") + "\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "ProxyServer"}), "proxy.example\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "ProxyPort"}), "8080\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "UseProxy"}), "1\n");
  for (const char* name :
       {"pellor.prc", "Sarnith.prc", "Velmora.prc", "dravolt.so", "kestrun", "readme.txt",
        "condmgr.so", "libpellorui.so", "libpelloruiwx.so", "libpellorclock.so"}) {
    EXPECT_EQ(ReadFile(std::string("Pellor/") + name), ReadFile(std::string("folder/") + name))
        << name;
  }
  EXPECT_EQ(ReadFile("Pellor/Uninstall"), ReadFile("folder/setup"));
  // The desktop knows it: Kestrun and the uninstaller in the menu, Kestrun at login, the icon.
  for (const char* file : {"home/.local/share/applications/pellor-kestrun.desktop",
                           "home/.local/share/applications/pellor-uninstall.desktop",
                           "home/.config/autostart/pellor-kestrun.desktop"}) {
    EXPECT_NE(ReadFile(file).find("Exec=\"" + PathOf("Pellor/")), std::string::npos) << file;
  }
  EXPECT_EQ(ReadFile("home/.local/share/icons/hicolor/48x48/apps/pellor.png"),
            ReadFile("folder/pellor.png"));
  EXPECT_FALSE(Exists("Pellor/hsapi.so"));
  for (const char* user : {"Alice", "Bob"}) {
    EXPECT_TRUE(Exists(std::string("H/Users/") + user + "/Install/pellor.prc")) << user;
  }
  // The running HotSync Manager was stopped and started again.
  EXPECT_EQ(ManagerStatus(), "running");
  EXPECT_NE(ManagerPid(), firstManager);
  // The installed kestrun starts from the install folder.
  WriteFile("close.txt", "escape 102\n");
  const ProgramRun kestrun =
      Run({PathOf("Pellor/kestrun")}, {"PELLOR_UI_SCRIPT=" + PathOf("close.txt")});
  EXPECT_EQ(kestrun.status, 0) << Describe(kestrun);

  // Kestrun's schedule, the download time limit and the hosts survive a second installation,
  // which leaves one registration.
  Hotsync({"set", "--dword", "QVMZ", "AccelTime", "1114117"});
  Hotsync({"set", "--dword", "QVMZ", "DownloadTimeLimit", "120"});
  const ProgramRun second = Scripted("folder/setup", "accept.txt");
  EXPECT_EQ(second.status, 0) << Describe(second);
  EXPECT_EQ(Hotsync({"conduit", "list"}), "QVMZ\tPellor\t" + PathOf("Pellor/dravolt.so") + "\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "AccelTime"}), "1114117\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "DownloadTimeLimit"}), "120\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "QuoteHost"}), "127.0.0.1:1\n");
  EXPECT_EQ(first.err.find("secret"), std::string::npos);

  // The next HotSync puts the handheld application onto Alice's handheld.
  const ProgramRun sync = Run({PathOf("H/hotsync"), "sync", "Alice"});
  EXPECT_NE(sync.out.find("Installed Pellor placeholder from pellor.prc"), std::string::npos)
      << Describe(sync);
  EXPECT_EQ(ReadFile("H/Handhelds/Alice/Pellor placeholder.prc"), ReadFile("folder/pellor.prc"));
  EXPECT_FALSE(Exists("H/Users/Alice/Install/pellor.prc"));
}

// Without a HotSync installation setup says so, says how to make or name one, installs nothing
// and ends with status 1.
TEST_F(SetupProgramTest, WithoutAHotSyncInstallationSetupFails) {
  std::filesystem::remove_all(PathOf("H"));
  const ProgramRun run = Scripted("folder/setup", "accept.txt");
  EXPECT_EQ(run.status, 1) << Describe(run);
  EXPECT_NE(run.err.find("HotSync Manager is not installed on this computer."), std::string::npos)
      << Describe(run);
  EXPECT_NE(run.err.find("'hotsync install DIR'"), std::string::npos) << Describe(run);
  EXPECT_NE(run.err.find("PALM_HOTSYNC_DIR"), std::string::npos) << Describe(run);
  EXPECT_FALSE(Exists("Pellor"));
}

TEST_F(SetupProgramTest, TheInstalledUninstallRemovesItAgain) {
  Hotsync({"user", "add", "Alice"});
  const ProgramRun installed = Scripted("folder/setup", "accept.txt");
  ASSERT_EQ(installed.status, 0) << Describe(installed);
  std::filesystem::create_directories(PathOf("H/Users/Alice/Pellor"));
  WriteFile("H/Users/Alice/Pellor/stocks.txt", "IBM 0 0 0 8192 0 0 1500 0\r\n");
  std::filesystem::create_directories(PathOf("H/PellorTemp"));
  WriteFile("H/PellorTemp/_IBMd.txt", "cached");
  Hotsync({"run"});
  const std::string manager = ManagerPid();

  WriteFile("yes.txt", "answer yes\n");
  const ProgramRun uninstalled = Scripted("Pellor/Uninstall", "yes.txt");
  EXPECT_EQ(uninstalled.status, 0) << Describe(uninstalled);
  EXPECT_NE(uninstalled.err.find("Uninstall: Are you sure you want to completely remove Pellor "
                                 "from your system? [Yes]"),
            std::string::npos)
      << uninstalled.err;
  EXPECT_NE(uninstalled.err.find("Uninstall: Uninstall successful!"), std::string::npos)
      << uninstalled.err;
  EXPECT_FALSE(Exists("Pellor"));
  EXPECT_FALSE(Exists("H/PellorTemp"));
  EXPECT_EQ(Hotsync({"conduit", "list"}), "");
  EXPECT_EQ(ReadFile("H/Users/Alice/Pellor/stocks.txt"), "IBM 0 0 0 8192 0 0 1500 0\r\n");
  EXPECT_EQ(ManagerStatus(), "running");
  EXPECT_NE(ManagerPid(), manager);
}

}  // namespace
}  // namespace setup::testing
