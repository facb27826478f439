// Binding the HotSync Manager's libraries: which copy serves, and what each missing piece says.
#include <dlfcn.h>

#include "platform/Path.h"
#include "setup/tests/SetupInstallation.h"

namespace setup::testing {
namespace {

using BindingsTest = SetupInstallation;

std::string FolderOf(const void* function) {
  Dl_info info{};
  if (::dladdr(function, &info) == 0 || info.dli_fname == nullptr) return "";
  return platform::DirectoryPart(info.dli_fname);
}

// The HotSync directory's own Conduit Manager and HotSync API are preferred to the copies beside
// setup; without them the copies serve.
TEST_F(BindingsTest, TheHotSyncDirectorysLibrariesAreUsedWhenItHasThem) {
  for (const bool installedCopies : {true, false}) {
    if (!installedCopies) {
      std::filesystem::remove(PathOf("H/condmgr.so"));
      std::filesystem::remove(PathOf("H/hsapi.so"));
    }
    SetupState state;
    Start(state);
    EXPECT_EQ(state.hotSyncDir, PathOf("H/"));
    const std::string expected = PathOf(installedCopies ? "H/" : "package/");
    EXPECT_EQ(FolderOf(reinterpret_cast<const void*>(state.conduitManager.installCreator)),
              expected);
    EXPECT_EQ(FolderOf(reinterpret_cast<const void*>(state.hotSyncApi.checkApiStatus)), expected);
    ReleaseBindings(state);
  }
  EXPECT_TRUE(ui::driver::ShownMessages().empty());
}

// Each missing or foreign piece shows its message; the Conduit Manager and HotSync API then
// fail, the Install Aide succeeds all the same and stays out of place. Asked again, what is in
// place answers at once and what failed says so again.
TEST_F(BindingsTest, EachMissingPieceSaysWhatIsMissing) {
  const std::string noAide =
      "Setup will not be able to install the Pellor application on your handheld. Please do so "
      "manually once Setup is finished.\n\nYou will find the pellor.prc file in the directory "
      "you chose to install Pellor on the hard disk of your computer.";
  // A library that loads but is none of the three.
  const std::string foreign = std::string(BUILD_BIN_DIR) + "libpellorclock.so";
  const struct {
    std::vector<std::pair<std::string, std::string>> changes;  // path, link target ("": gone)
    platform::HRESULT conduitManager;
    platform::HRESULT hotSyncApi;
    bool installAide;
    std::vector<std::string> messages;
  } cases[] = {
      {{{"package/condmgr.so", ""}},
       platform::E_UNEXPECTED,
       platform::S_OK,
       false,
       {"Could not load condmgr.so shipped with Pellor.", noAide}},
      {{{"package/condmgr.so", foreign}},
       platform::E_UNEXPECTED,
       platform::S_OK,
       false,
       {"Could not find CmGetHotSyncExecPath entry point in condmgr.so.", noAide}},
      {{{"H", ""}},
       platform::E_UNEXPECTED,
       platform::S_OK,
       false,
       {"HotSync Manager is not installed on this computer.", noAide}},
      {{{"H/condmgr.so", std::string(BUILD_BIN_DIR) + "instaide.so"}},
       platform::E_FAIL,
       platform::S_OK,
       true,
       {"Could not find one or more entry points in condmgr.so required for registering the "
        "Pellor conduit."}},
      {{{"H/hsapi.so", ""}, {"package/hsapi.so", ""}},
       platform::S_OK,
       platform::E_FAIL,
       true,
       {"Could not load hsapi.so."}},
      {{{"H/hsapi.so", foreign}},
       platform::S_OK,
       platform::E_FAIL,
       true,
       {"Could not find one or more entry points in hsapi.so required for registering the "
        "Pellor conduit."}},
      {{{"H/instaide.so", ""}}, platform::S_OK, platform::S_OK, false, {noAide}},
  };
  for (const auto& c : cases) {
    const std::string what = c.changes.front().first;
    TearDown();
    SetUp();
    for (const auto& [path, target] : c.changes) {
      std::filesystem::remove_all(PathOf(path));
      if (!target.empty()) std::filesystem::create_symlink(target, PathOf(path));
    }
    SetupState state;
    state.caption = "setup";
    BuildSourcePaths(state, PathOf("package/setup"));
    EXPECT_EQ(BindConduitManager(state), c.conduitManager) << what;
    EXPECT_EQ(BindHotSyncApi(state), c.hotSyncApi) << what;
    EXPECT_EQ(BindInstallAide(state), platform::S_OK) << what;
    EXPECT_EQ(state.installAide.inPlace, c.installAide) << what;
    EXPECT_EQ(MessageTexts(), c.messages) << what;

    const std::size_t shown = ui::driver::ShownMessages().size();
    BindConduitManager(state);
    BindHotSyncApi(state);
    const std::size_t failures =
        (c.conduitManager != platform::S_OK ? 1 : 0) + (c.hotSyncApi != platform::S_OK ? 1 : 0);
    EXPECT_EQ(ui::driver::ShownMessages().size(), shown + failures) << what;
    ReleaseBindings(state);
  }
}

}  // namespace
}  // namespace setup::testing
