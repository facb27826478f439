#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "testsupport/Sandbox.h"
#include "testsupport/ScopedEnvironment.h"

namespace platform {
namespace {

using testsupport::FileSizeLimit;

// More than the file's own buffer, so part of it reaches the temporary file before Commit.
std::string LargeContent() {
  std::string content;
  // The numbered lines differ, so a lost, repeated or swapped block shows in the comparison, which
  // a run of equal bytes would hide.
  for (int i = 0; content.size() < 200 * 1024; ++i) content += "line " + std::to_string(i) + "\n";
  return content;
}

bool WriteText(AtomicFile& file, const std::string& text) {
  return file.Write(text.data(), text.size());
}

class AtomicFileTest : public testsupport::Sandbox {
 protected:
  // The names in the sandbox, sorted; a leftover temporary file shows up here.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Root()))
      names.push_back(entry.path().filename().string());
    // directory_iterator gives names in no set order, so they are sorted to compare with a fixed
    // list. It also gives names that begin with a dot, which the temporary files have.
    std::sort(names.begin(), names.end());
    return names;
  }

  using Names = std::vector<std::string>;
};

TEST_F(AtomicFileTest, ReplacementAppearsOnlyAtCommit) {
  const std::string content = LargeContent();
  struct Case {
    const char* what;
    bool oldFileExists;
  };
  // The order of the rounds does not matter, since each one removes data.txt at its end and the
  // second case then starts without it.
  for (const Case c : {Case{"replacing a file", true}, Case{"making a new file", false}}) {
    SCOPED_TRACE(c.what);
    if (c.oldFileExists) WriteFile("data.txt", "old content\n");

    AtomicFile file;
    ASSERT_TRUE(file.Create(PathOf("data.txt")));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(WriteText(file, content));
    // By now part of the new content is on disk under another name, yet the target must look just
    // as it did before Create.
    EXPECT_EQ(Exists("data.txt"), c.oldFileExists);
    if (c.oldFileExists) {
      EXPECT_EQ(ReadFile("data.txt"), "old content\n");
    }

    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(file.Error(), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFile("data.txt"), content);
    EXPECT_EQ(Entries(), Names{"data.txt"});
    std::filesystem::remove(PathOf("data.txt"));
  }
}

TEST_F(AtomicFileTest, AbandonedReplacementLeavesOldFileWhole) {
  const std::string content = LargeContent();
  struct Case {
    const char* what;
    // The pointer is passed by reference so that a case can also destroy the object; the checks
    // after giveUp are then skipped, as file is null.
    std::function<void(std::unique_ptr<AtomicFile>&)> giveUp;
  };
  const Case cases[] = {
      {"Abandon", [](std::unique_ptr<AtomicFile>& file) { file->Abandon(); }},
      {"destruction", [](std::unique_ptr<AtomicFile>& file) { file.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("data.txt", "old content\n");
    auto file = std::make_unique<AtomicFile>();
    ASSERT_TRUE(file->Create(PathOf("data.txt")));
    EXPECT_TRUE(WriteText(*file, content));

    c.giveUp(file);
    if (file) {
      // Nothing left to commit: a late Commit or Write must not bring the new content back.
      EXPECT_FALSE(file->IsOpen());
      EXPECT_FALSE(WriteText(*file, "more"));
      EXPECT_FALSE(file->Commit());
    }
    EXPECT_EQ(ReadFile("data.txt"), "old content\n");
    EXPECT_EQ(Entries(), Names{"data.txt"});
  }
}

TEST_F(AtomicFileTest, CreateFailsWhereNoFileCanBeMade) {
  WriteFile("plain", "a file, not a folder");
  ASSERT_EQ(::mkdir(PathOf("folder").c_str(), 0755), 0);

  struct Case {
    const char* what;
    std::string path;
    int error;
  };
  // The first two errors come from the folder part of the path. The third shows that Create itself
  // refuses a target that is a folder, before any content has been written.
  const Case cases[] = {
      {"missing folder", PathOf("missing/data.txt"), ENOENT},
      {"folder part is a regular file", PathOf("plain/data.txt"), ENOTDIR},
      {"target is a folder", PathOf("folder"), EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AtomicFile file;
    EXPECT_FALSE(file.Create(c.path));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Error(), c.error);
    EXPECT_FALSE(WriteText(file, "text"));
    // A caller that looks only at the result of Commit must still learn that Create failed.
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadFile("plain"), "a file, not a folder");
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("folder")));
    EXPECT_EQ(Entries(), (Names{"folder", "plain"}));
  }
}

TEST_F(AtomicFileTest, WriteFailureLeavesOldFileWhole) {
  struct Case {
    const char* what;
    std::size_t size;
    bool writeFails;  // else only Commit finds out
  };
  // Both sizes exceed the cap of 4096 bytes. The 8 KiB text fits in the buffer, so Write succeeds
  // and the limit is met when Commit flushes; 300 KiB overflows the buffer, so Write itself meets
  // it.
  const Case cases[] = {
      {"fails at Commit while buffered", 8 * 1024, false},
      {"fails in Write once the buffer is full", 300 * 1024, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("data.txt", "old content\n");
    AtomicFile file;
    bool created = false;
    bool written = false;
    bool committed = false;
    {
      // Only the calls under test run with the cap; the checks run without it.
      FileSizeLimit limit(4096);
      created = file.Create(PathOf("data.txt"));
      written = WriteText(file, std::string(c.size, 'n'));
      committed = file.Commit();
    }
    ASSERT_TRUE(created);
    EXPECT_EQ(written, !c.writeFails);
    EXPECT_FALSE(committed);
    // EFBIG is what a write past the file size limit reports when SIGXFSZ does not end the
    // process. In the second case Commit runs after the failed Write, and the first error must
    // still be there.
    EXPECT_EQ(file.Error(), EFBIG);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFile("data.txt"), "old content\n");
    EXPECT_EQ(Entries(), Names{"data.txt"});
  }
}

TEST_F(AtomicFileTest, CommitThatCannotRenameLeavesNoTemporary) {
  AtomicFile file;
  ASSERT_TRUE(file.Create(PathOf("data.txt")));
  EXPECT_TRUE(WriteText(file, "new\n"));
  // A folder that appears at the target in the meantime cannot be renamed over.
  ASSERT_EQ(::mkdir(PathOf("data.txt").c_str(), 0755), 0);
  // The file inside shows afterwards that the failed commit left the folder and its content alone.
  WriteFile("data.txt/inside", "kept\n");

  EXPECT_FALSE(file.Commit());
  EXPECT_NE(file.Error(), 0);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadFile("data.txt/inside"), "kept\n");
  EXPECT_EQ(Entries(), Names{"data.txt"});
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissionBits) {
  // Several modes are tried because one alone could match by chance: 0600 is a common mode for a
  // temporary file, while 0751 and 0604 are unlikely unless copied from the old file.
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0751}, mode_t{0604}}) {
    // The trace prints the mode in decimal: 0640 shows as 416.
    SCOPED_TRACE(mode);
    WriteFile("data.txt", "old\n");
    ASSERT_EQ(::chmod(PathOf("data.txt").c_str(), mode), 0);

    AtomicFile file;
    ASSERT_TRUE(file.Create(PathOf("data.txt")));
    EXPECT_TRUE(WriteText(file, "new\n"));
    ASSERT_TRUE(file.Commit());

    struct stat status {};
    ASSERT_EQ(::stat(PathOf("data.txt").c_str(), &status), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so a regular
    // file's 0100640 compares as 0640.
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_EQ(ReadFile("data.txt"), "new\n");
    std::filesystem::remove(PathOf("data.txt"));
  }
}

TEST_F(AtomicFileTest, SymbolicLinkAtTargetIsReplacedNotFollowed) {
  struct Case {
    const char* what;
    bool linkedFileExists;
  };
  // The second round finds no elsewhere.txt because the first removed it, so its link points at
  // nothing.
  for (const Case c : {Case{"link to a file", true}, Case{"dangling link", false}}) {
    SCOPED_TRACE(c.what);
    if (c.linkedFileExists) WriteFile("elsewhere.txt", "not to be touched\n");
    ASSERT_EQ(::symlink(PathOf("elsewhere.txt").c_str(), PathOf("data.txt").c_str()), 0);

    AtomicFile file;
    ASSERT_TRUE(file.Create(PathOf("data.txt")));
    EXPECT_TRUE(WriteText(file, "new\n"));
    ASSERT_TRUE(file.Commit());

    // symlink_status looks at the name itself; plain status would follow a link and report a
    // regular file even if the link were still there.
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(PathOf("data.txt"))));
    EXPECT_EQ(ReadFile("data.txt"), "new\n");
    // In the dangling case, writing through the link would have created this file.
    EXPECT_EQ(Exists("elsewhere.txt"), c.linkedFileExists);
    if (c.linkedFileExists) {
      EXPECT_EQ(ReadFile("elsewhere.txt"), "not to be touched\n");
      EXPECT_EQ(Entries(), (Names{"data.txt", "elsewhere.txt"}));
      std::filesystem::remove(PathOf("elsewhere.txt"));
    } else {
      EXPECT_EQ(Entries(), Names{"data.txt"});
    }
    std::filesystem::remove(PathOf("data.txt"));
  }
}

// A process killed between creating its temporary file and the rename leaves the file behind;
// the next replacement in that folder removes it. The files of a living process stay, and so
// does every name this file never makes.
TEST_F(AtomicFileTest, TemporaryFilesOfGoneProcessesGoAtTheNextReplacement) {
  // The child gives a process id that was real and is now gone. It must be reaped, since a zombie
  // still counts as an existing process. _exit keeps the child from running the test program's
  // exit handlers and flushing its copied buffers.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child);
  // The parent is a living process other than this one, so its file is spared for being alive and
  // not for being the test's own.
  const std::string living = std::to_string(::getppid());
  // The second name belongs to another target, so the clean-up goes by the shape of the name and
  // the process id, not by the file being replaced.
  const Names leftovers = {".stocks.txt.tmp-" + gone + "-0-0123abcd",
                           ".a b.txt.tmp-" + gone + "-17-ffffffff"};
  // Each of the first four departs from the leftovers in one point: a living process, no leading
  // dot, four hexadecimal digits instead of eight, a suffix after them. The last is the target,
  // whose name stays while its content is replaced.
  const Names kept = {".stocks.txt.tmp-" + living + "-3-0123abcd",
                      "stocks.txt.tmp-" + gone + "-0-0123abcd",
                      ".stocks.txt.tmp-" + gone + "-0-0123",
                      ".stocks.txt.tmp-" + gone + "-0-0123abcd.bak", "stocks.txt"};
  for (const std::string& name : leftovers) WriteFile(name, "left behind");
  for (const std::string& name : kept) WriteFile(name, "kept");

  AtomicFile file;
  ASSERT_TRUE(file.Create(PathOf("stocks.txt")));
  EXPECT_TRUE(WriteText(file, "new\n"));
  ASSERT_TRUE(file.Commit());
  Names expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
}

// CommitNew places a file only where there is none; what is there stays.
TEST_F(AtomicFileTest, CommitNewNeverReplaces) {
  WriteFile("taken.txt", "old\n");
  for (const char* name : {"taken.txt", "free.txt"}) {
    SCOPED_TRACE(name);
    AtomicFile file;
    ASSERT_TRUE(file.Create(PathOf(name)));
    EXPECT_TRUE(WriteText(file, "new\n"));
    // The two rounds differ only in whether the target exists: false for taken.txt, true for
    // free.txt.
    EXPECT_EQ(file.CommitNew(), std::string(name) == "free.txt");
  }
  EXPECT_EQ(ReadFile("taken.txt"), "old\n");
  EXPECT_EQ(ReadFile("free.txt"), "new\n");
  // Each AtomicFile is destroyed at the end of its round, so the refused one must have removed its
  // temporary file by now.
  EXPECT_EQ(Entries(), (Names{"free.txt", "taken.txt"}));
}

// Files handed to the thread of commits take their names in order, each only once its data is
// written; settling up to a ticket waits for that file, and a failure is told on the settling
// thread with its error, while the old content stays under the name.
TEST_F(AtomicFileTest, BackgroundCommitsPlaceFilesInOrderAndTellFailures) {
  WriteFile("blocked.txt", "old\n");
  std::vector<int> failures;
  {
    BackgroundCommits commits;
    AtomicFile file;
    std::uint64_t tickets[3] = {};
    const char* names[3] = {"a.txt", "b.txt", "c.txt"};
    for (int k = 0; k < 3; ++k) {
      // After the first, the thread of commits has a temporary file ready in the folder.
      ASSERT_TRUE(k == 0 ? file.Create(PathOf(names[k])) : file.Create(PathOf(names[k]), commits));
      ASSERT_TRUE(WriteText(file, std::string(names[k]) + "\n"));
      tickets[k] = file.CommitIn(commits, FolderSync::kLater,
                                 [&failures](int error) { failures.push_back(error); });
      ASSERT_EQ(tickets[k], static_cast<std::uint64_t>(k + 1));
      if (k == 0) commits.Settle(tickets[0]);
    }
    commits.Settle(tickets[1]);
    EXPECT_EQ(ReadFile("b.txt"), "b.txt\n");
    commits.Settle();
    EXPECT_EQ(ReadFile("a.txt"), "a.txt\n");
    EXPECT_EQ(ReadFile("c.txt"), "c.txt\n");
    EXPECT_TRUE(failures.empty());

    // A folder in the way of the rename: the failure waits for the settle that covers it.
    ASSERT_TRUE(file.Create(PathOf("gone.txt"), commits));
    ASSERT_TRUE(WriteText(file, "new\n"));
    ASSERT_EQ(::mkdir(PathOf("gone.txt").c_str(), 0755), 0);
    EXPECT_NE(file.CommitIn(commits, FolderSync::kLater,
                            [&failures](int error) { failures.push_back(error); }),
              0u);
    commits.Settle();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0], 0);
  }
  // Nothing temporary is left behind, spare files included.
  EXPECT_EQ(Entries(), (Names{"a.txt", "b.txt", "blocked.txt", "c.txt", "gone.txt"}));
}

}  // namespace
}  // namespace platform
