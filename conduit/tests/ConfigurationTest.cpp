// The conduit's configuration through `hotsync configure Alice QVMZ`, played by a script: the
// HotSync action reaches the next HotSync, the proxy the creator values, CANSLIM and the BoW
// merge the user's prefs.txt. And the dialog's opening state and answer bytes, in-process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "conduit/ConfigurationDialog.h"
#include "conduit/tests/DravoltInstallation.h"
#include "palm/Conduit.h"
#include "platform/ByteOrder.h"
#include "platform/ui/Driver.h"
#include "testsupport/ScopedEnvironment.h"

namespace {

using namespace dravolt::testing;

class ConfigurationTest : public DravoltInstallation {
 protected:
  // `hotsync configure Alice QVMZ` with the dialog played by these script lines.
  ProgramRun Configure(const std::string& script) {
    WriteFile("configure.txt", "wait-dialog 101\n" + script);
    extraEnvironment_ = {"PELLOR_UI_SCRIPT=" + PathOf("configure.txt"), "PELLOR_UI=headless"};
    const ProgramRun run = Run({PathOf("H/hotsync"), "configure", "Alice", "QVMZ"});
    extraEnvironment_.clear();
    EXPECT_EQ(run.status, 0) << Describe(run);
    return run;
  }

  std::string Value(const std::string& name) {
    return Run({PathOf("H/hotsync"), "get", "QVMZ", name}).out;
  }
};

TEST_F(ConfigurationTest, DoNothingAsTheDefaultMakesTheNextHotSyncSkipPellor) {
  Handheld({"add-stock", "IBM"});
  Configure("check 101 1002 on\ncheck 101 1000 on\npress 101 1\n");
  const std::string before = ReadFile("H/Handhelds/Alice/daily.pdb");
  Sync();
  EXPECT_TRUE(Contains(Log(), "[19] Pellor - sync configured to Do Nothing\n")) << Log();
  EXPECT_FALSE(Contains(Log(), "[20] Pellor\n")) << Log();
  EXPECT_EQ(ReadFile("H/Handhelds/Alice/daily.pdb"), before);
  // The default holds for the HotSync after too.
  Sync();
  EXPECT_EQ(Count(Log(), "sync configured to Do Nothing"), 2) << Log();

  Configure("check 101 1001 on\ncheck 101 1000 on\npress 101 1\n");
  Sync();
  EXPECT_TRUE(Contains(Log(), "[20] Pellor\n")) << Log();
}

TEST_F(ConfigurationTest, TheProxyAndThePreferencesAreStoredForTheNextHotSync) {
  Configure(
      "check 101 1003 on\n"
      "type 101 1004 proxy.example\n"
      "type 101 1005 8080\n"
      "check 101 1008 off\n"
      "check 101 1006 on\n"
      "type 101 1007 /home/alice/bow.csv\n"
      "press 101 1\n");
  EXPECT_EQ(Value("ProxyServer"), "proxy.example\n");
  EXPECT_EQ(Value("ProxyPort"), "8080\n");
  EXPECT_EQ(Value("UseProxy"), "1\n");
  EXPECT_EQ(PcFile("prefs.txt"), "canslim=no\r\nmergebow=yes\r\nbowfile=/home/alice/bow.csv\r\n");

  // Unticking the proxy keeps its address and port; a port box left without digits is 0.
  Configure("type 101 1005 none\ncheck 101 1003 off\npress 101 1\n");
  EXPECT_EQ(Value("ProxyServer"), "proxy.example\n");
  EXPECT_EQ(Value("ProxyPort"), "0\n");
  EXPECT_EQ(Value("UseProxy"), "0\n");

  // Cancel stores nothing.
  Configure("check 101 1003 on\ntype 101 1004 other.example\npress 101 2\n");
  EXPECT_EQ(Value("ProxyServer"), "proxy.example\n");
  EXPECT_EQ(Value("UseProxy"), "0\n");
}

// In-process: what the dialog shows when it opens and the bytes it answers in.
TEST_F(ConfigurationTest, TheDialogOpensFromTheRecordAndAnswersInIt) {
  const testsupport::ScopedVariable installation("PALM_HOTSYNC_DIR", PathOf("H").c_str());
  Hotsync({"set", "QVMZ", "ProxyServer", "cache.example"});
  Hotsync({"set", "--dword", "QVMZ", "ProxyPort", "3128"});
  struct Case {
    std::uint32_t typeInForce;
    int ticked;
    std::vector<int> clicks;
    std::uint32_t newType;
    std::uint32_t choice;
  };
  const Case cases[] = {
      {0, dravolt::kSynchronizeButton, {}, 0, dravolt::kChoiceNextOnly},
      {6, dravolt::kDoNothingButton, {dravolt::kSetAsDefaultBox}, 6, dravolt::kChoiceAsDefault},
      {3, dravolt::kDoNothingButton, {dravolt::kSynchronizeButton}, 0, dravolt::kChoiceNextOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeInForce);
    std::vector<std::uint8_t> record(kConfigurationSize, 0);
    const std::string directory = PathOf("H/Users/Alice");
    std::memcpy(record.data() + kConfigUserDirectoryOffset, directory.c_str(), directory.size());
    platform::WriteLittleEndian32(record.data() + kConfigSyncTypeOffset, c.typeInForce);
    bool seen = false;
    ui::driver::SetWatcher([&] {
      const ui::WindowHandle window = ui::driver::FindDialog(dravolt::kConfigurationDialog);
      if (window == nullptr || seen) return;
      seen = true;
      EXPECT_TRUE(ui::driver::ItemChecked(window, c.ticked));
      // No prefs.txt: CANSLIM ticked, no merge; the proxy as stored, its boxes grey.
      EXPECT_TRUE(ui::driver::ItemChecked(window, dravolt::kCanslimBox));
      EXPECT_FALSE(ui::driver::ItemChecked(window, dravolt::kMergeBowBox));
      EXPECT_FALSE(ui::driver::ItemChecked(window, dravolt::kUseProxyBox));
      EXPECT_EQ(ui::driver::ItemText(window, dravolt::kProxyAddressEdit), "cache.example");
      EXPECT_EQ(ui::driver::ItemText(window, dravolt::kProxyPortEdit), "3128");
      EXPECT_FALSE(ui::driver::ItemEnabled(window, dravolt::kProxyAddressEdit));
      for (const int item : c.clicks) ui::driver::Press(window, item);
      ui::driver::Press(window, ui::kIdOk);
    });
    EXPECT_EQ(dravolt::ConfigureConduit(record.data()), ui::kIdOk);
    ui::driver::SetWatcher(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(platform::ReadLittleEndian32(record.data() + kConfigNewSyncTypeOffset), c.newType);
    EXPECT_EQ(platform::ReadLittleEndian32(record.data() + kConfigPermanentOffset), c.choice);
    // OK writes prefs.txt, CANSLIM on.
    EXPECT_EQ(PcFile("prefs.txt"), "canslim=yes\r\nmergebow=no\r\nbowfile=\r\n");
  }
}

}  // namespace
