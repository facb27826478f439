// What setup leaves for a desktop in the installing user's home: the menu entries, Kestrun's
// autostart entry and the icon; a file of the user's under one of those names stays, and the
// uninstaller takes away only what is still as setup wrote it.
#include <unistd.h>

#include <algorithm>

#include "setup/DesktopEntries.h"
#include "setup/Uninstaller.h"
#include "setup/tests/SetupInstallation.h"

namespace setup::testing {
namespace {

constexpr char kValidator[] = "/usr/bin/desktop-file-validate";

TEST(ExecArgumentTest, QuotesAndEscapesAsTheDesktopEntryFormatAsks) {
  const struct {
    const char* path;
    const char* argument;
  } cases[] = {
      {"/opt/Pellor/kestrun", R"("/opt/Pellor/kestrun")"},
      {"/opt/My Pellor/kestrun", R"("/opt/My Pellor/kestrun")"},
      {"/opt/$HOME`x`/\"q\"/kestrun", R"("/opt/\$HOME\`x\`/\"q\"/kestrun")"},
      {"/opt/a\\b/100%/kestrun", R"("/opt/a\\b/100%%/kestrun")"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExecArgument(c.path), c.argument) << c.path;
  // A folder with a line end in its name gets no entry rather than a broken one.
  EXPECT_EQ(DesktopEntryText("applications:pellor-kestrun.desktop", "/opt/a\nb/"), "");
}

class DesktopEntriesTest : public SetupInstallation {
 protected:
  std::string Applications(const std::string& name) {
    return "home/.local/share/applications/" + name;
  }
  static constexpr char kAutostart[] = "home/.config/autostart/pellor-kestrun.desktop";
  static constexpr char kIcon[] = "home/.local/share/icons/hicolor/48x48/apps/pellor.png";

  void Uninstall(const std::string& folder) {
    SetupState state;
    state.caption = "Uninstall";
    BuildSourcePaths(state, PathOf(folder + "Uninstall"));
    BindConduitManager(state);
    BindHotSyncApi(state);
    ui::driver::QueueMessageAnswer(ui::kIdYes);
    RunUninstaller(state);
    ReleaseBindings(state);
  }
};

TEST_F(DesktopEntriesTest, SetupWritesTheEntriesAndTheUninstallerRemovesThem) {
  WriteFile("package/pellor.png", "\x89PNG the icon");
  InstallInto("My Pellor/");

  const std::string kestrun = ReadFile(Applications("pellor-kestrun.desktop"));
  EXPECT_NE(kestrun.find("\nName=Pellor HotSync Accelerator\n"), std::string::npos) << kestrun;
  EXPECT_NE(kestrun.find("\nExec=\"" + PathOf("My Pellor/kestrun") + "\"\n"), std::string::npos)
      << kestrun;
  EXPECT_NE(kestrun.find("\nIcon=pellor\n"), std::string::npos) << kestrun;
  const std::string uninstall = ReadFile(Applications("pellor-uninstall.desktop"));
  EXPECT_NE(uninstall.find("\nExec=\"" + PathOf("My Pellor/Uninstall") + "\"\n"), std::string::npos)
      << uninstall;
  const std::string autostart = ReadFile(kAutostart);
  EXPECT_NE(autostart.find("\nExec=\"" + PathOf("My Pellor/kestrun") + "\"\n"), std::string::npos)
      << autostart;
  EXPECT_EQ(ReadFile(kIcon), "\x89PNG the icon");
  EXPECT_EQ(kestrun.find('\r'), std::string::npos);

  if (::access(kValidator, X_OK) == 0) {
    for (const std::string& entry :
         {Applications("pellor-kestrun.desktop"), Applications("pellor-uninstall.desktop"),
          std::string(kAutostart)}) {
      const ProgramRun check = Run({kValidator, PathOf(entry)});
      EXPECT_EQ(check.status, 0) << entry << "\n" << Describe(check);
      EXPECT_EQ(check.out + check.err, "") << entry;
    }
  } else {
    ADD_FAILURE() << kValidator << " is missing (Debian's desktop-file-utils)";
  }

  // The user turned the autostart entry off: that copy is the user's now, and stays.
  WriteFile(kAutostart, autostart + "Hidden=true\n");
  Uninstall("My Pellor/");
  EXPECT_FALSE(Exists(Applications("pellor-kestrun.desktop")));
  EXPECT_FALSE(Exists(Applications("pellor-uninstall.desktop")));
  EXPECT_FALSE(Exists(kIcon));
  EXPECT_TRUE(Exists(kAutostart));
  const std::vector<ui::driver::ShownMessage> messages = ui::driver::ShownMessages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const auto& message) {
    return message.text.starts_with("Uninstall left these files") &&
           message.text.find(PathOf(kAutostart)) != std::string::npos;
  }));
}

// A menu entry of the user's own under setup's name is not replaced; setup's own from an
// earlier installation elsewhere is.
TEST_F(DesktopEntriesTest, AFileOfTheUsersStaysAndSetupsOwnIsReplaced) {
  std::filesystem::create_directories(PathOf(Applications("")));
  WriteFile(Applications("pellor-uninstall.desktop"), "[Desktop Entry]\nName=Mine\n");
  InstallInto("Old/");
  InstallInto("Pellor/");
  EXPECT_EQ(ReadFile(Applications("pellor-uninstall.desktop")), "[Desktop Entry]\nName=Mine\n");
  EXPECT_NE(ReadFile(Applications("pellor-kestrun.desktop")).find(PathOf("Pellor/kestrun")),
            std::string::npos);
  // Without an icon beside setup there is none to install; the entries still name it.
  EXPECT_FALSE(Exists(kIcon));
  Uninstall("Pellor/");
  EXPECT_EQ(ReadFile(Applications("pellor-uninstall.desktop")), "[Desktop Entry]\nName=Mine\n");
  EXPECT_FALSE(Exists(Applications("pellor-kestrun.desktop")));
  EXPECT_FALSE(Exists(kAutostart));
}

}  // namespace
}  // namespace setup::testing
