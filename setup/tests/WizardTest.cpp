// The wizard in-process, its pages pressed and read from the test's thread as a user would.
#include "setup/SetupPages.h"
#include "setup/tests/SetupInstallation.h"

namespace setup::testing {
namespace {

using ui::driver::ItemChecked;
using ui::driver::ItemEnabled;
using ui::driver::ItemText;
using ui::driver::ListLines;

class WizardTest : public SetupInstallation {
 protected:
  // Which of Back, Next and finish a page shows.
  static std::string Buttons(ui::WindowHandle page) {
    std::string shown;
    if (ItemEnabled(page, kBackButton)) shown += "Back ";
    if (ItemEnabled(page, kNextButton)) shown += "Next ";
    if (ItemEnabled(page, kFinishButton)) shown += ItemText(page, kFinishButton);
    return shown;
  }

  void Type(ui::WindowHandle page, int item, const std::string& text) {
    EXPECT_TRUE(ui::driver::Type(page, item, text));
  }

  std::vector<std::string> Summary(const std::string& installDir, const std::string& proxyLine) {
    return {"", "HotSync Manager found at: " + PathOf("H/"), "",
            "Pellor will be installed at: " + installDir, proxyLine};
  }

  bool Registered() { return !Hotsync({"conduit", "list"}).empty(); }
};

TEST_F(WizardTest, TheUserWalksThroughThePagesBackAndForthAndInstalls) {
  Hotsync({"user", "add", "Alice"});
  StartWizard();
  ui::WindowHandle page = Page(kWelcomePage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ui::driver::Caption(page), "Pellor Setup");
  EXPECT_EQ(Buttons(page), "Next ");
  ui::driver::PressEnter(page);  // Enter is Next

  page = Page(kLocationPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Buttons(page), "Back Next ");
  EXPECT_EQ(ItemText(page, kInstallFolderEdit), PathOf("Pellor"));  // beside the HotSync directory
  Type(page, kInstallFolderEdit, PathOf("Apps/Pellor"));
  page = Next(kLocationPage, kProxyServerPage);
  ASSERT_NE(page, nullptr);
  // No proxy in the environment.
  EXPECT_FALSE(ItemChecked(page, kUseProxyCheck));
  EXPECT_FALSE(ItemEnabled(page, kProxyAddressEdit));
  EXPECT_FALSE(ItemEnabled(page, kProxyPortEdit));
  Press(page, kBackButton);

  // The folder typed stays; an emptied box is proposed afresh when the page comes again.
  page = Page(kLocationPage);
  EXPECT_EQ(ItemText(page, kInstallFolderEdit), PathOf("Apps/Pellor"));
  Type(page, kInstallFolderEdit, "");
  Press(page, kBackButton);
  page = Next(kWelcomePage, kLocationPage);
  EXPECT_EQ(ItemText(page, kInstallFolderEdit), PathOf("Pellor"));
  Type(page, kInstallFolderEdit, PathOf("Apps/Pellor/"));  // a trailing "/" is kept, not doubled

  page = Next(kLocationPage, kProxyServerPage);
  Press(page, kUseProxyCheck);
  EXPECT_TRUE(Eventually([&] { return ItemEnabled(page, kProxyAddressEdit); }));
  EXPECT_TRUE(ItemEnabled(page, kProxyPortEdit));
  Type(page, kProxyAddressEdit, "proxy.example");
  Type(page, kProxyPortEdit, "8080");
  page = Next(kProxyServerPage, kSummaryPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Buttons(page), "Back Next ");
  EXPECT_EQ(ListLines(page, kSummaryList),
            Summary(PathOf("Apps/Pellor/"), "Using proxy server: proxy.example:8080"));

  // Back and forth: the proxy page keeps what was entered, the summary shows once.
  Press(page, kBackButton);
  page = Page(kProxyServerPage);
  EXPECT_TRUE(ItemChecked(page, kUseProxyCheck));
  EXPECT_EQ(ItemText(page, kProxyAddressEdit), "proxy.example");
  EXPECT_EQ(ItemText(page, kProxyPortEdit), "8080");
  page = Next(kProxyServerPage, kSummaryPage);
  EXPECT_EQ(ListLines(page, kSummaryList),
            Summary(PathOf("Apps/Pellor/"), "Using proxy server: proxy.example:8080"));
  EXPECT_FALSE(Registered());  // nothing happens before the Summary's Next

  page = Next(kSummaryPage, kDonePage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Buttons(page), "Done");
  EXPECT_FALSE(ItemEnabled(page, ui::kIdCancel));  // installed: nothing left to cancel
  EXPECT_FALSE(ui::driver::Press(page, ui::kIdCancel));
  Press(page, kFinishButton);
  EXPECT_TRUE(WizardEnds());

  EXPECT_EQ(Hotsync({"conduit", "list"}),
            "QVMZ\tPellor\t" + PathOf("Apps/Pellor/dravolt.so") + "\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "ProxyServer"}), "proxy.example\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "ProxyPort"}), "8080\n");
  EXPECT_EQ(Hotsync({"get", "QVMZ", "UseProxy"}), "1\n");
  EXPECT_TRUE(Exists("Apps/Pellor/Uninstall"));
  EXPECT_TRUE(Exists("H/Users/Alice/Install/pellor.prc"));
  EXPECT_TRUE(ui::driver::ShownMessages().empty());
}

// The proxy page proposes what the environment says, and the summary repeats it.
TEST_F(WizardTest, TheProxyPageProposesTheEnvironmentsProxy) {
  const struct {
    const char* lower;  // http_proxy (null: unset)
    const char* upper;  // HTTP_PROXY
    bool ticked;
    const char* address;
    const char* port;
    const char* summary;
  } cases[] = {
      {"proxy.example:3128", nullptr, true, "proxy.example", "3128",
       "Using proxy server: proxy.example:3128"},
      {"http://proxy.example:3128/", nullptr, true, "proxy.example", "3128",
       "Using proxy server: proxy.example:3128"},
      // A password in the value is never shown nor stored.
      {"http://me:secret@proxy.example:3128", nullptr, true, "proxy.example", "3128",
       "Using proxy server: proxy.example:3128"},
      {nullptr, "proxy.example", true, "", "", "Using proxy server: :0"},
      {"", "proxy.example:8080", true, "proxy.example", "8080",
       "Using proxy server: proxy.example:8080"},
      // The per-protocol form: the last entry's port, the rest for the user to correct.
      {"http=a.example:80;https=b.example:443", nullptr, true, "http=a.example:80;https=b.example",
       "443", "Using proxy server: http=a.example:80;https=b.example:443"},
      {"proxy.example:99999999999", nullptr, true, "proxy.example", "0",
       "Using proxy server: proxy.example:0"},
      {nullptr, nullptr, false, "", "", "No HTTP proxy server is required"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.lower ? c.lower : "-") + " " + (c.upper ? c.upper : "-");
    lowerProxy_.Set(c.lower);
    upperProxy_.Set(c.upper);
    StartWizard();
    Next(kWelcomePage, kLocationPage);
    ui::WindowHandle page = Next(kLocationPage, kProxyServerPage);
    ASSERT_NE(page, nullptr) << what;
    EXPECT_EQ(ItemChecked(page, kUseProxyCheck), c.ticked) << what;
    EXPECT_EQ(ItemEnabled(page, kProxyAddressEdit), c.ticked) << what;
    EXPECT_EQ(ItemEnabled(page, kProxyPortEdit), c.ticked) << what;
    EXPECT_EQ(ItemText(page, kProxyAddressEdit), c.address) << what;
    EXPECT_EQ(ItemText(page, kProxyPortEdit), c.port) << what;
    page = Next(kProxyServerPage, kSummaryPage);
    const std::vector<std::string> lines = ListLines(page, kSummaryList);
    EXPECT_EQ(lines.empty() ? "" : lines.back(), c.summary) << what;
    EndWizard();
  }
}

// Unticked and emptied, the page detects afresh when it comes again; a port beyond the range of
// a signed 32-bit number is taken as 0.
TEST_F(WizardTest, AnEmptiedProxyPageDetectsAgain) {
  lowerProxy_.Set("proxy.example:3128");
  StartWizard();
  Next(kWelcomePage, kLocationPage);
  ui::WindowHandle page = Next(kLocationPage, kProxyServerPage);
  Press(page, kUseProxyCheck);
  EXPECT_TRUE(Eventually([&] { return !ItemEnabled(page, kProxyAddressEdit); }));
  EXPECT_EQ(ItemText(page, kProxyAddressEdit), "proxy.example");  // the text stays
  ui::driver::SetChecked(page, kUseProxyCheck, true);
  ASSERT_TRUE(Eventually([&] { return ItemEnabled(page, kProxyAddressEdit); }));
  Type(page, kProxyAddressEdit, "");
  ui::driver::SetChecked(page, kUseProxyCheck, false);
  ASSERT_TRUE(Eventually([&] { return !ItemEnabled(page, kProxyAddressEdit); }));
  EXPECT_EQ(ItemText(page, kProxyAddressEdit), "");
  Press(page, kBackButton);
  page = Next(kLocationPage, kProxyServerPage);
  EXPECT_TRUE(ItemChecked(page, kUseProxyCheck));
  EXPECT_EQ(ItemText(page, kProxyAddressEdit), "proxy.example");

  Type(page, kProxyPortEdit, "3000000000");
  page = Next(kProxyServerPage, kSummaryPage);
  EXPECT_EQ(ListLines(page, kSummaryList).back(), "Using proxy server: proxy.example:0");
}

// A failed installation keeps the user on the Summary page; Back, another folder, and Next
// again install.
TEST_F(WizardTest, AFailedInstallationKeepsTheUserOnTheSummaryPage) {
  StartWizard();
  ui::WindowHandle page = Next(kWelcomePage, kLocationPage);
  Type(page, kInstallFolderEdit, "Pellor");  // not a full path
  Next(kLocationPage, kProxyServerPage);
  page = Next(kProxyServerPage, kSummaryPage);
  Press(page, kNextButton);
  ASSERT_TRUE(Eventually([] { return !ui::driver::ShownMessages().empty(); }));
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{
                "Could not create install directory 'Pellor/'\nMake sure you have sufficient "
                "provilge to create this directory.  Note that it must be an absolute "
                "path.\n\nError: 0x80070003"});
  EXPECT_EQ(ui::driver::FindDialog(kSummaryPage), page);
  EXPECT_EQ(Buttons(page), "Back Next ");

  Press(page, kBackButton);
  Press(Page(kProxyServerPage), kBackButton);
  page = Page(kLocationPage);
  Type(page, kInstallFolderEdit, PathOf("Pellor"));
  Next(kLocationPage, kProxyServerPage);
  Next(kProxyServerPage, kSummaryPage);
  page = Next(kSummaryPage, kDonePage);
  ASSERT_NE(page, nullptr);
  ui::driver::PressEnter(page);  // Enter is Done here
  EXPECT_TRUE(WizardEnds());
  EXPECT_TRUE(Exists("Pellor/dravolt.so"));
  EXPECT_TRUE(Registered());
}

// Until the Summary page's Next nothing on the PC changes: missing files and a HotSync Manager
// that cannot be found end setup on the Welcome page, and Cancel ends it anywhere.
TEST_F(WizardTest, NothingChangesBeforeTheSummarysNext) {
  const std::string notInstalled = "HotSync Manager is not installed on this computer.";
  const struct {
    const char* name;
    std::function<void()> before;
    int endAt;  // the page from which the wizard ends (Next on the Welcome page, else Cancel)
    std::vector<std::string> messages;
  } cases[] = {
      {"a missing file",
       [this] { std::filesystem::remove(PathOf("package/kestrun")); },
       kWelcomePage,
       {"The following files are missing, setup cannot continue:\n\n   kestrun"}},
      {"no HotSync Manager",
       [this] {
         Hotsync({"user", "add", "Alice"});
         std::filesystem::remove_all(PathOf("H"));
       },
       kWelcomePage,
       {notInstalled, notInstalled}},
      {"Cancel on the Summary page", [] {}, kSummaryPage, {}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    c.before();
    StartWizard();
    ui::WindowHandle page = Page(kWelcomePage);
    if (c.endAt == kWelcomePage) {
      Press(page, kNextButton);
    } else {
      Next(kWelcomePage, kLocationPage);
      Next(kLocationPage, kProxyServerPage);
      ui::driver::PressEscape(Next(kProxyServerPage, kSummaryPage));
    }
    EXPECT_TRUE(WizardEnds()) << c.name;
    EndWizard();
    EXPECT_EQ(MessageTexts(), c.messages) << c.name;
    EXPECT_FALSE(Exists("Pellor")) << c.name;
    if (Exists("H")) {
      EXPECT_FALSE(Registered()) << c.name;
    }
  }
}

// Without the Install Aide each Next on the Welcome page says so; the installation completes
// without queueing the handheld file.
TEST_F(WizardTest, WithoutTheInstallAideTheHandheldFileIsLeftToTheUser) {
  Hotsync({"user", "add", "Alice"});
  std::filesystem::remove(PathOf("H/instaide.so"));
  StartWizard();
  Next(kWelcomePage, kLocationPage);
  Press(Page(kLocationPage), kBackButton);
  Next(kWelcomePage, kLocationPage);
  Next(kLocationPage, kProxyServerPage);
  Next(kProxyServerPage, kSummaryPage);
  Press(Next(kSummaryPage, kDonePage), kFinishButton);
  EXPECT_TRUE(WizardEnds());
  const std::string noAide =
      "Setup will not be able to install the Pellor application on your handheld. Please do so "
      "manually once Setup is finished.\n\nYou will find the pellor.prc file in the directory you "
      "chose to install Pellor on the hard disk of your computer.";
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{noAide, noAide}));
  EXPECT_TRUE(Exists("Pellor/pellor.prc"));
  EXPECT_TRUE(Registered());
  EXPECT_FALSE(Exists("H/Users/Alice/Install/pellor.prc"));
}

TEST(DefaultInstallFolderTest, IsBesideTheHotSyncDirectory) {
  EXPECT_EQ(DefaultInstallFolder("/opt/Palm/"), "/opt/Pellor");
  EXPECT_EQ(DefaultInstallFolder("/Palm/"), "/Pellor");
  // At the root there is no folder above: the result is no full path, and the install refuses it.
  EXPECT_EQ(DefaultInstallFolder("/"), "Pellor");
}

TEST(ProgramNameTest, UninstallInAnyCaseAndWithAnyExtensionIsTheUninstaller) {
  for (const char* path : {"/opt/Pellor/Uninstall", "/x/UNINSTALL.EXE", "/x/uninstall.exe"}) {
    EXPECT_TRUE(IsUninstallerName(ProgramName(path))) << path;
  }
  for (const char* path : {"/x/setup", "/x/setup.exe", "/x/Uninstall2", "/x/un.install"}) {
    EXPECT_FALSE(IsUninstallerName(ProgramName(path))) << path;
  }
  EXPECT_EQ(ProgramName("/x/UNINSTALL.EXE"), "UNINSTALL");
}

}  // namespace
}  // namespace setup::testing
