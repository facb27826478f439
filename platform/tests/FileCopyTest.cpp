#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileCopy.h"
#include "testsupport/Sandbox.h"

namespace platform {
namespace {

class FileCopyTest : public testsupport::Sandbox {
 protected:
  FileCopyOutcome Copy(const std::string& from, const std::string& to,
                       const FileCopyRules& rules = {}) {
    return CopyFileAtomically(PathOf(from), PathOf(to), rules);
  }

  unsigned Permissions(const std::string& name) {
    struct stat status {};
    EXPECT_EQ(::stat(PathOf(name).c_str(), &status), 0) << name;
    return status.st_mode & 07777;
  }

  // The names in the sandbox, sorted: a temporary file left behind shows here.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Root())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FileCopyTest, TheCopyHasEveryByteAndReplacesTheTargetWhole) {
  std::string bytes;
  for (int i = 0; bytes.size() < 300 * 1024; ++i) bytes += std::string(1, static_cast<char>(i));
  WriteFile("source", bytes);
  WriteFile("target", "old");
  ::chmod(PathOf("source").c_str(), 0750);
  ::chmod(PathOf("target").c_str(), 0604);

  EXPECT_TRUE(Copy("source", "target").copied);
  EXPECT_EQ(ReadFile("target"), bytes);
  EXPECT_EQ(Permissions("target"), 0604u);  // a replaced file keeps its own

  FileCopyRules withMode;
  withMode.sourcePermissions = true;
  EXPECT_TRUE(Copy("source", "copy", withMode).copied);
  EXPECT_EQ(Permissions("copy"), 0750u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"copy", "source", "target"}));
}

TEST_F(FileCopyTest, ANewTargetOnlyLeavesWhatIsThere) {
  WriteFile("source", "new");
  WriteFile("target", "old");
  FileCopyRules rules;
  rules.newTargetOnly = true;
  const FileCopyOutcome outcome = Copy("source", "target", rules);
  EXPECT_FALSE(outcome.copied);
  EXPECT_EQ(outcome.error, EEXIST);
  EXPECT_EQ(ReadFile("target"), "old");
  EXPECT_TRUE(Copy("source", "fresh", rules).copied);
  EXPECT_EQ(ReadFile("fresh"), "new");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh", "source", "target"}));
}

TEST_F(FileCopyTest, OnlyARegularFileWithinTheLimitWhenAsked) {
  FileCopyRules rules;
  rules.regularFileOnly = true;
  rules.sizeLimit = 4;
  // A pipe with no writer would hold a plain open for ever.
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
  FileCopyOutcome outcome = Copy("pipe", "target", rules);
  EXPECT_FALSE(outcome.copied);
  EXPECT_TRUE(outcome.sourceUnopened);
  WriteFile("large", "12345");
  EXPECT_FALSE(Copy("large", "target", rules).copied);
  WriteFile("small", "1234");
  EXPECT_TRUE(Copy("small", "target", rules).copied);
  EXPECT_EQ(ReadFile("target"), "1234");
}

TEST_F(FileCopyTest, AFailureSaysWhichSideAndLeavesNothing) {
  FileCopyOutcome outcome = Copy("missing", "target");
  EXPECT_FALSE(outcome.copied);
  EXPECT_TRUE(outcome.sourceUnopened);
  EXPECT_EQ(outcome.error, ENOENT);
  WriteFile("source", "bytes");
  outcome = Copy("source", "no-folder/target");
  EXPECT_FALSE(outcome.copied);
  EXPECT_FALSE(outcome.sourceUnopened);
  EXPECT_EQ(outcome.error, ENOENT);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"source"}));
}

}  // namespace
}  // namespace platform
