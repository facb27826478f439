// The script's snapshot action itself: what it reads, and that headless it waits for its window
// and goes on without writing anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "conduit/tests/DravoltInstallation.h"
#include "platform/ui/Script.h"
#include "platform/ui/wx/tests/WindowSnapshot.h"

namespace {

using namespace dravolt::testing;
using ui::detail::ParseScriptLine;

TEST(SnapshotActionTest, TakesADialogAndAPlainFileName) {
  std::string error;
  const std::optional<ui::detail::ScriptAction> action =
      ParseScriptLine("snapshot 103 103-progress_2.a", error);
  ASSERT_TRUE(action.has_value()) << error;
  EXPECT_EQ(action->verb, ui::detail::ScriptVerb::kSnapshot);
  EXPECT_EQ(action->dialog, 103);
  EXPECT_EQ(action->text, "103-progress_2.a");

  // Its files stay inside the snapshot folder: no path, no hidden file, nothing a shell reads.
  for (const char* line :
       {"snapshot 103", "snapshot 103 ../up", "snapshot 103 a/b", "snapshot 103 .hidden",
        "snapshot 103 a;rm", "snapshot 103 a b", "snapshot x name"}) {
    EXPECT_FALSE(ParseScriptLine(line, error).has_value()) << line;
    EXPECT_NE(error, "") << line;
  }
}

class HeadlessSnapshotTest : public DravoltInstallation {};

TEST_F(HeadlessSnapshotTest, WaitsForItsWindowAndWritesNothing) {
  const std::string folder = PathOf("snapshots");
  WriteFile("script.txt",
            "snapshot 101 headless\n"
            "check 101 1003 on\n"
            "type 101 1004 proxy.example\n"
            "press 101 1\n");
  extraEnvironment_ = {"PELLOR_UI=headless", "PELLOR_UI_SCRIPT=" + PathOf("script.txt"),
                       "PELLOR_UI_SNAPSHOTS=" + folder};
  const ProgramRun run = Run({PathOf("H/hotsync"), "configure", "Alice", "QVMZ"});
  extraEnvironment_.clear();
  EXPECT_EQ(run.status, 0) << Describe(run);
  EXPECT_EQ(run.err.find("PELLOR_UI_SCRIPT:"), std::string::npos) << run.err;
  // The actions after it were carried out.
  EXPECT_EQ(Run({PathOf("H/hotsync"), "get", "QVMZ", "ProxyServer"}).out, "proxy.example\n");
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
