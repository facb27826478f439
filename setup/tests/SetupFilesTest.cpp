// The file steps of setup on real folders: the check of the files beside setup, the folders the
// install creates or refuses, and the copy over an earlier installation.

#include <cerrno>
#include <cstdio>

#include "platform/tests/Immutable.h"
#include "setup/tests/SetupInstallation.h"

namespace setup::testing {
namespace {

using platform::HresultFromErrno;

std::string Hex(platform::HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
  return text;
}

std::string CreateFolderMessage(const std::string& folder, platform::HRESULT code) {
  // Formatted into 324 bytes, as designed: a long folder cuts the end.
  return ("Could not create install directory '" + folder +
          "'\nMake sure you have sufficient provilge to create this directory.  Note that it "
          "must be an absolute path.\n\nError: " +
          Hex(code))
      .substr(0, 323);
}

// A folder that refuses every change, as one without write permission does for a user. The
// superuser changes those all the same, so for it the folder is made immutable instead. The
// error code it gives is answered.
bool MakeUnwritable(const std::string& path, bool unwritable, int& error) {
  if (::geteuid() != 0) {
    error = EACCES;
    return ::chmod(path.c_str(), unwritable ? 0555 : 0755) == 0;
  }
  error = EPERM;
  return testsupport::SetImmutable(path, unwritable);
}

class SetupFilesTest : public SetupInstallation {
 protected:
  SetupState state_;

  void SetUp() override {
    SetupInstallation::SetUp();
    state_.caption = "setup";
    BuildSourcePaths(state_, PathOf("package/setup"));
  }
};

TEST_F(SetupFilesTest, MissingFilesAreNamedInTheOrderOfTheList) {
  EXPECT_TRUE(CheckSourceFiles(state_));
  EXPECT_TRUE(ui::driver::ShownMessages().empty());

  std::filesystem::remove(PathOf("package/hsapi.so"));
  std::filesystem::remove(PathOf("package/pellor.prc"));
  EXPECT_FALSE(CheckSourceFiles(state_));
  const std::vector<ui::driver::ShownMessage> shown = ui::driver::ShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(
      shown[0].text,
      "The following files are missing, setup cannot continue:\n\n   pellor.prc\n   hsapi.so");
  EXPECT_EQ(shown[0].caption, "setup");
  EXPECT_EQ(shown[0].flags, ui::kMessageOk);
}

TEST_F(SetupFilesTest, FoldersAreCreatedFromTheOutermostMissingOneOrRefused) {
  WriteFile("afile", "not a folder");
  ASSERT_EQ(::mkdir(PathOf("there").c_str(), 0755), 0);
  const struct {
    std::string folder;
    platform::HRESULT result;
    bool made;
  } cases[] = {
      {PathOf("a/b/c/"), platform::S_OK, true},  // several levels deep
      {PathOf("there/"), platform::S_OK, true},
      {"/", platform::S_OK, true},
      {"Pellor/", platform::kPathNotFound, false},  // not a full path
      {"", platform::kPathNotFound, false},
      {PathOf("afile/Pellor/"), platform::kPathNotFound, false},  // inside a file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(CreateDirectoryPath(c.folder)), Hex(c.result)) << c.folder;
    EXPECT_EQ(std::filesystem::is_directory(c.folder), c.made) << c.folder;
  }
  EXPECT_FALSE(std::filesystem::exists("Pellor"));
}

// An older installation whose files are read-only is replaced without a word; a file the user
// put there stays, and every installed file has the bytes and permissions of its source.
TEST_F(SetupFilesTest, AnOlderInstallationWithReadOnlyFilesIsReplacedSilently) {
  ASSERT_EQ(::mkdir(PathOf("Pellor").c_str(), 0755), 0);
  for (const char* name : {"pellor.prc", "kestrun", "Uninstall", "readme.txt"}) {
    WriteFile(std::string("Pellor/") + name, "old");
    ASSERT_EQ(::chmod(PathOf(std::string("Pellor/") + name).c_str(), 0444), 0);
  }
  WriteFile("Pellor/mine.txt", "the user's");
  state_.installDir = PathOf("Pellor/");

  EXPECT_EQ(CopyFiles(state_), platform::S_OK);
  EXPECT_TRUE(ui::driver::ShownMessages().empty()) << MessageTexts()[0];
  for (const InstalledFile& file : kFileList) {
    if (file.targetName == nullptr) {
      EXPECT_FALSE(Exists(std::string("Pellor/") + file.sourceName));
      continue;
    }
    const std::string target = std::string("Pellor/") + file.targetName;
    EXPECT_EQ(ReadFile(target), ReadFile(std::string("package/") + file.sourceName)) << target;
    struct stat installed {};
    struct stat source {};
    ASSERT_EQ(::lstat(PathOf(target).c_str(), &installed), 0);
    ASSERT_EQ(::stat(PathOf(std::string("package/") + file.sourceName).c_str(), &source), 0);
    EXPECT_TRUE(S_ISREG(installed.st_mode)) << target;
    EXPECT_EQ(installed.st_mode & 0777, source.st_mode & 0777) << target;
  }
  EXPECT_EQ(ReadFile("Pellor/mine.txt"), "the user's");
}

// Folders the install cannot use give the designed messages, and nothing else is touched: not a
// same-named folder beside the working directory, not a file of the user's.
TEST_F(SetupFilesTest, UnusableFoldersGiveTheirMessagesAndTouchNothingElse) {
  WriteFile("afile", "not a folder");
  ASSERT_EQ(::mkdir(PathOf("Pellor").c_str(), 0755), 0);
  WriteFile("Pellor/pellor.prc", "beside the working directory, not the install folder");
  ASSERT_EQ(::mkdir(PathOf("locked").c_str(), 0755), 0);
  WriteFile("locked/pellor.prc", "old");
  int lockedError = 0;
  const bool locked = MakeUnwritable(PathOf("locked"), true, lockedError);
  const std::string deep = PathOf(std::string(240, 'x') + "/");

  const struct {
    std::string installDir;
    std::vector<std::string> messages;
    platform::HRESULT result;
  } cases[] = {
      {"Pellor/",
       {CreateFolderMessage("Pellor/", platform::kPathNotFound)},
       platform::kPathNotFound},
      {PathOf("afile/Pellor/"),
       {CreateFolderMessage(PathOf("afile/Pellor/"), platform::kPathNotFound)},
       platform::kPathNotFound},
      // Installed paths must fit the 259 characters the uninstaller reads back.
      {deep,
       {CreateFolderMessage(deep, HresultFromErrno(ENAMETOOLONG))},
       HresultFromErrno(ENAMETOOLONG)},
      {PathOf("locked/"),
       {"Setup could not delete one or more files in " + PathOf("locked/") +
            ".\n\nPlease use the Windows Explorer to delete all the files in this directory and "
            "then press OK to continue setup.",
        // The old file is overwritten; the first new one cannot be made.
        "Could not copy Sarnith.prc to install directory.\n\nError: " +
            Hex(HresultFromErrno(lockedError))},
       HresultFromErrno(lockedError)},
  };
  const std::string workingDirectory = std::filesystem::current_path();
  ASSERT_EQ(::chdir(Root().c_str()), 0);
  for (const auto& c : cases) {
    if (c.installDir == PathOf("locked/") && !locked) continue;
    ui::driver::Reset();
    state_.installDir = c.installDir;
    EXPECT_EQ(Hex(CopyFiles(state_)), Hex(c.result)) << c.installDir;
    EXPECT_EQ(MessageTexts(), c.messages) << c.installDir;
  }
  ASSERT_EQ(::chdir(workingDirectory.c_str()), 0);
  if (locked) MakeUnwritable(PathOf("locked"), false, lockedError);

  EXPECT_EQ(ReadFile("Pellor/pellor.prc"), "beside the working directory, not the install folder");
  EXPECT_EQ(ReadFile("afile"), "not a folder");
  EXPECT_EQ(ReadFile("locked/pellor.prc"), ReadFile("package/pellor.prc"));
  EXPECT_FALSE(Exists("locked/Sarnith.prc"));
  EXPECT_FALSE(Exists(std::string(240, 'x')));
  if (!locked) GTEST_SKIP() << "this machine cannot make a folder refuse changes";
}

}  // namespace
}  // namespace setup::testing
