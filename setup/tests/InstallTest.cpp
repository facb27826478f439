// The install action on a sandboxed HotSync installation: the registration of "QVMZ" with the
// proxy values, the files, pellor.prc queued for every user, and a HotSync under way.
#include "setup/tests/SetupInstallation.h"

namespace setup::testing {
namespace {

using InstallTest = SetupInstallation;

// Two users get pellor.prc queued, none gets nothing; the installation succeeds either way and
// registers the conduit with the proxy of the wizard.
TEST_F(InstallTest, RegistersTheConduitAndQueuesTheHandheldFileForEveryUser) {
  for (const std::vector<std::string>& users :
       {std::vector<std::string>{}, std::vector<std::string>{"Alice", "Bob"}}) {
    for (const std::string& user : users) Hotsync({"user", "add", user});
    ProxyChoice proxy;
    proxy.proxyServer.Assign("proxy.example");
    proxy.proxyPort = 8080;
    proxy.useProxy = 1;
    InstallInto("Pellor/", proxy);

    EXPECT_EQ(Hotsync({"conduit", "list"}), "QVMZ\tPellor\t" + PathOf("Pellor/dravolt.so") + "\n");
    for (const auto& [name, value] :
         {std::pair<const char*, std::string>{"ProxyServer", "proxy.example"},
          {"ProxyPort", "8080"},
          {"UseProxy", "1"},
          {"Integrate", "0"}}) {
      EXPECT_EQ(Hotsync({"get", "QVMZ", name}), value + "\n") << name;
    }
    for (const std::string& user : users) {
      EXPECT_EQ(ReadFile("H/Users/" + user + "/Install/pellor.prc"), ReadFile("package/pellor.prc"))
          << user;
    }
    EXPECT_FALSE(Exists("H/Users/Alice/Install/Sarnith.prc"));
  }
  EXPECT_TRUE(ui::driver::ShownMessages().empty());
}

// While a HotSync is under way the action stops after the copy, without a word: the files stay,
// nothing is registered, and a running HotSync Manager is left alone. `hotsync sync` needs no
// manager in the background, so one that does not run changes nothing.
TEST_F(InstallTest, AHotSyncUnderWayLeavesTheRegistrationAlone) {
  for (const bool managerRuns : {true, false}) {
    TearDown();
    SetUp();
    Hotsync({"user", "add", "Alice"});
    if (managerRuns) Hotsync({"run"});
    const std::string manager = ManagerPid();
    SetupState state;
    Start(state);
    ASSERT_EQ(BindInstallAide(state), platform::S_OK);
    state.installDir = PathOf("Pellor/");
    {
      SyncUnderWay sync(PathOf("H/Users/Alice/.hotsync.lock"));
      EXPECT_EQ(InstallConduit(state, ProxyChoice()), platform::E_PENDING) << managerRuns;
    }
    EXPECT_TRUE(ui::driver::ShownMessages().empty()) << managerRuns;
    EXPECT_TRUE(Exists("Pellor/dravolt.so")) << managerRuns;
    EXPECT_EQ(Hotsync({"conduit", "list"}), "") << managerRuns;
    EXPECT_FALSE(Exists("H/Users/Alice/Install/pellor.prc")) << managerRuns;
    EXPECT_EQ(ManagerPid(), manager) << managerRuns;

    // Once it is over, Next again installs.
    EXPECT_EQ(InstallConduit(state, ProxyChoice()), platform::S_OK) << managerRuns;
    EXPECT_TRUE(Exists("H/Users/Alice/Install/pellor.prc")) << managerRuns;
    ReleaseBindings(state);
  }
}

}  // namespace
}  // namespace setup::testing
