// The file steps of setup on real folders: the check of the files beside setup, the folders the
// install creates or refuses, and the copy over an earlier installation.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "setup/tests/SetupInstallation.h"
#include "testsupport/Immutable.h"

namespace setup::testing {
namespace {

using platform::HresultFromErrno;

std::string Hex(platform::HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
  return text;
}

std::string CreateFolderMessage(const std::string& folder, platform::HRESULT code) {
  // Whole however long the folder, so that the error's code at its end is always seen.
  return "Could not create install directory '" + folder +
         "'\nMake sure you have sufficient provilge to create this directory.  Note that it "
         "must be an absolute path.\n\nError: " +
         Hex(code);
}

std::string RefusedMessage(const std::string& folder, const std::string& changeable) {
  return "Setup cannot install Pellor in '" + folder +
         "', because another user of this computer can change '" + changeable +
         "' and so put programs of their own in place of Pellor's.\n\nPlease go Back and choose "
         "another folder.";
}

std::string ManagersFolderMessage(const std::string& folder) {
  return "Setup cannot install Pellor in '" + folder +
         "', because that is the HotSync Manager's own folder or lies inside it, and Pellor's "
         "files would mix with the manager's.\n\nPlease go Back and choose another folder.";
}

std::string ReplaceQuestion(const std::string& folder, const std::string& names) {
  return "The folder '" + folder +
         "' already holds files that setup did not put there, or that were changed since:\n\n" +
         names +
         "\n\nReplace them with Pellor's files?  Choose No to keep them; you can then go Back "
         "and choose another folder.";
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
  // Whatever the user's umask, every HotSync user's manager must be able to load the conduit.
  const mode_t umask = ::umask(077);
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
  ::umask(umask);
  EXPECT_FALSE(std::filesystem::exists("Pellor"));
  for (const char* made : {"a", "a/b", "a/b/c"}) {
    struct stat status {};
    ASSERT_EQ(::stat(PathOf(made).c_str(), &status), 0) << made;
    EXPECT_EQ(status.st_mode & 07777, 0755u) << made;
  }
}

// An older installation (registered here, from before setup kept a manifest) whose files are
// read-only is replaced without a word; a file the user put there stays, and every installed
// file has the bytes and permissions of its source. The manifest then records each, so the next
// setup replaces them without a word too.
TEST_F(SetupFilesTest, AnOlderInstallationWithReadOnlyFilesIsReplacedSilently) {
  Start(state_);
  ASSERT_EQ(::mkdir(PathOf("Pellor").c_str(), 0755), 0);
  for (const char* name : {"pellor.prc", "kestrun", "Uninstall", "readme.txt", "dravolt.so"}) {
    WriteFile(std::string("Pellor/") + name, "old");
    ASSERT_EQ(::chmod(PathOf(std::string("Pellor/") + name).c_str(), 0444), 0);
  }
  WriteFile("Pellor/mine.txt", "the user's");
  Hotsync({"set", "QVMZ", "Conduit", PathOf("Pellor/dravolt.so")});
  state_.installDir = PathOf("Pellor/");

  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(CopyFiles(state_), platform::S_OK) << run;
    EXPECT_EQ(MessageTexts(), std::vector<std::string>()) << run;
  }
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

  // One line a file, each with its size and the SHA-256 that sha256sum gives.
  const std::string manifest = ReadFile("Pellor/Uninstall.manifest");
  const ProgramRun sum = Run({"/usr/bin/sha256sum", PathOf("Pellor/readme.txt")});
  ASSERT_EQ(sum.status, 0) << Describe(sum);
  const std::string readmeLine = std::to_string(ReadFile("Pellor/readme.txt").size()) + " " +
                                 sum.out.substr(0, 64) + " readme.txt\r\n";
  EXPECT_NE(manifest.find(readmeLine), std::string::npos) << manifest;
  // The header, each installed file and the three desktop entries (no icon beside setup).
  const auto installed = std::count_if(std::begin(kFileList), std::end(kFileList),
                                       [](const InstalledFile& file) { return file.targetName; });
  EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), 1 + installed + 3) << manifest;
  ReleaseBindings(state_);
}

// A file under one of Pellor's names that setup did not install (or that changed since) is
// replaced only when the user says so; No, the default, keeps it and installs nothing.
TEST_F(SetupFilesTest, AFileOfTheUsersOwnIsReplacedOnlyWhenTheyAgree) {
  ASSERT_EQ(::mkdir(PathOf("Mine").c_str(), 0755), 0);
  WriteFile("Mine/readme.txt", "my own notes");
  state_.installDir = PathOf("Mine/");
  const std::string question = ReplaceQuestion(PathOf("Mine/"), "   readme.txt");

  EXPECT_TRUE(platform::Failed(CopyFiles(state_)));
  const std::vector<ui::driver::ShownMessage> shown = ui::driver::ShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, question);
  EXPECT_EQ(shown[0].caption, "setup");
  EXPECT_EQ(shown[0].flags,
            ui::kMessageYesNo | ui::kMessageIconQuestion | ui::kMessageDefaultButton2);
  EXPECT_EQ(ReadFile("Mine/readme.txt"), "my own notes");
  EXPECT_FALSE(Exists("Mine/dravolt.so"));
  EXPECT_FALSE(Exists("Mine/Uninstall.manifest"));

  ui::driver::Reset();
  ui::driver::QueueMessageAnswer(ui::kIdYes);
  EXPECT_EQ(CopyFiles(state_), platform::S_OK);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{question});
  EXPECT_EQ(ReadFile("Mine/readme.txt"), ReadFile("package/readme.txt"));

  // Edited after the installation, it is the user's again; so is a file in the manifest's place
  // that is no manifest.
  WriteFile("Mine/readme.txt", "my own notes again");
  ui::driver::Reset();
  EXPECT_TRUE(platform::Failed(CopyFiles(state_)));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{question});
  EXPECT_EQ(ReadFile("Mine/readme.txt"), "my own notes again");
  WriteFile("Mine/Uninstall.manifest", "a list of my own");
  ui::driver::Reset();
  EXPECT_TRUE(platform::Failed(CopyFiles(state_)));
  std::string names = "   Uninstall.manifest";
  for (const InstalledFile& file : kFileList) {
    if (file.targetName != nullptr) names += std::string("\n   ") + file.targetName;
  }
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{ReplaceQuestion(PathOf("Mine/"), names)});
  EXPECT_EQ(ReadFile("Mine/Uninstall.manifest"), "a list of my own");
}

// Programs in the install folder run as every user whose HotSync loads them: a folder that
// another local user could change, or one on the way to it, is refused before anything is
// written, as is the HotSync Manager's own folder. Shared folders like /tmp, sticky, hold a folder
// of setup's own safely.
TEST_F(SetupFilesTest, AFolderSomeoneElseCanChangeOrTheManagersIsRefused) {
  const std::optional<OtherAccount> other = FindOtherAccount(PathOf("useradd"));
  const auto folder = [this](const std::string& name, mode_t mode) {
    ASSERT_EQ(::mkdir(PathOf(name).c_str(), 0700), 0) << name;
    ASSERT_EQ(::chmod(PathOf(name).c_str(), mode), 0) << name;
  };
  folder("shared", 0777);
  folder("open", 0777);
  folder("open/Pellor", 0755);
  folder("sticky", 01777);
  folder("sticky/mine", 0755);
  std::filesystem::create_directory_symlink(PathOf("shared"), PathOf("link"));
  if (other) {
    folder("theirs", 0755);
    folder("grouped", 0775);
    folder("sticky/theirs", 0755);
    folder("sticky/ours", 0755);
    std::filesystem::create_directory_symlink(PathOf("sticky/ours"), PathOf("sticky/their-link"));
    ASSERT_EQ(::chown(PathOf("theirs").c_str(), other->uid, other->gid), 0);
    ASSERT_EQ(::chown(PathOf("grouped").c_str(), 0, other->gid), 0);
    ASSERT_EQ(::chown(PathOf("sticky/theirs").c_str(), other->uid, other->gid), 0);
    ASSERT_EQ(::lchown(PathOf("sticky/their-link").c_str(), other->uid, other->gid), 0);
  }
  state_.hotSyncDir = PathOf("H/");

  const struct {
    const char* name;
    std::string installDir;
    std::string message;  // empty: installed
    bool needsOtherAccount;
  } cases[] = {
      {"a folder everyone can write", PathOf("shared/"),
       RefusedMessage(PathOf("shared/"), PathOf("shared/")), false},
      {"inside a folder everyone can write", PathOf("open/Pellor/"),
       RefusedMessage(PathOf("open/Pellor/"), PathOf("open/")), false},
      {"a link to a folder everyone can write", PathOf("link/"),
       RefusedMessage(PathOf("link/"), PathOf("shared/")), false},
      {"the HotSync Manager's folder", PathOf("H/"), ManagersFolderMessage(PathOf("H/")), false},
      {"inside the HotSync Manager's folder", PathOf("H/Pellor/"),
       ManagersFolderMessage(PathOf("H/Pellor/")), false},
      {"a sticky folder, the install folder made by setup", PathOf("sticky/new/"), "", false},
      {"a sticky folder holding a folder of setup's user", PathOf("sticky/mine/"), "", false},
      {"a folder another account owns", PathOf("theirs/"),
       RefusedMessage(PathOf("theirs/"), PathOf("theirs/")), true},
      {"a folder whose group another account is in can write", PathOf("grouped/"),
       RefusedMessage(PathOf("grouped/"), PathOf("grouped/")), true},
      {"another account's folder in a sticky folder", PathOf("sticky/theirs/"),
       RefusedMessage(PathOf("sticky/theirs/"), PathOf("sticky/theirs/")), true},
      {"another account's link in a sticky folder", PathOf("sticky/their-link/"),
       RefusedMessage(PathOf("sticky/their-link/"), PathOf("sticky/their-link")), true},
  };
  const std::string managersLibrary = ReadFile("H/condmgr.so");
  for (const auto& c : cases) {
    if (c.needsOtherAccount && !other) continue;
    ui::driver::Reset();
    state_.installDir = c.installDir;
    const platform::HRESULT result = CopyFiles(state_);
    EXPECT_EQ(platform::Failed(result), !c.message.empty()) << c.name;
    EXPECT_EQ(MessageTexts(),
              c.message.empty() ? std::vector<std::string>() : std::vector<std::string>{c.message})
        << c.name;
    EXPECT_EQ(Exists(c.installDir.substr(Root().size()) + "dravolt.so"), c.message.empty())
        << c.name;
    if (c.message.empty()) {
      struct stat status {};
      ASSERT_EQ(::stat(c.installDir.c_str(), &status), 0) << c.name;
      EXPECT_EQ(status.st_uid, ::geteuid()) << c.name;
      EXPECT_EQ(status.st_mode & 07777, 0755u) << c.name;
    }
  }
  const std::vector<ui::driver::ShownMessage> shown = ui::driver::ShownMessages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].caption, "setup");
  EXPECT_EQ(shown[0].flags, ui::kMessageOk);
  EXPECT_FALSE(Exists("H/Pellor"));
  EXPECT_EQ(ReadFile("H/condmgr.so"), managersLibrary);
  if (!other) GTEST_SKIP() << "the cases of another account's folders: " << kNoOtherAccount;
}

// Folders the install cannot use give their messages, and nothing else is touched: not a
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
      // Installed paths must fit the 259 characters the uninstaller reads back; the message
      // still ends in the code (it is longer than the 324 bytes the old buffer held).
      {deep,
       {CreateFolderMessage(deep, HresultFromErrno(ENAMETOOLONG))},
       HresultFromErrno(ENAMETOOLONG)},
      // The old file is not setup's (no manifest, no registration): the user agrees to replace it.
      {PathOf("locked/"),
       {ReplaceQuestion(PathOf("locked/"), "   pellor.prc"),
        "Setup could not delete one or more files in " + PathOf("locked/") +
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
    if (c.installDir == PathOf("locked/")) ui::driver::QueueMessageAnswer(ui::kIdYes);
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
