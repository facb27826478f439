// The services every step uses: opening and creating handheld databases, the progress window
// and the cancel test; and a whole RunHotSync in-process where the user's folder is unusable.
#include <gtest/gtest.h>

#include <string>

#include "conduit/HotSync.h"
#include "conduit/ProgressWindow.h"
#include "conduit/SyncContext.h"
#include "conduit/tests/ConduitSandbox.h"
#include "platform/ui/Driver.h"
#include "testsupport/ScopedEnvironment.h"

namespace dravolt {
namespace {

using testing::ConduitSandbox;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

using SyncContextTest = ConduitSandbox;

TEST_F(SyncContextTest, AMissingDatabaseIsCreatedAndOnlyOneIsOpenAtATime) {
  SyncContext& context = MakeContext();
  ASSERT_EQ(context.OpenOrCreateDatabase("daily"), 0);
  EXPECT_NE(context.openDatabase, 0);
  const std::uint8_t open = context.openDatabase;
  EXPECT_EQ(context.OpenOrCreateDatabase("notes"), kSyncErrAlreadyOpen);
  EXPECT_EQ(context.openDatabase, open);
  context.CloseDatabase();
  EXPECT_EQ(context.openDatabase, 0);
  context.CloseDatabase();  // nothing open: harmless

  EXPECT_EQ(Log(), "[22] Could not open pellor database, creating a new one\n");
  EXPECT_FALSE(Exists("handheld/notes.pdb"));
  const palm::PdbDatabase daily = DatabaseOnHandheld("daily");
  EXPECT_EQ(daily.name, "daily");
  EXPECT_EQ(daily.type, kDatabaseType);
  EXPECT_EQ(daily.creator, CreatorNumber("QVMZ"));
  EXPECT_EQ(daily.version, kDatabaseVersion);
  EXPECT_FALSE(daily.IsResourceDatabase());

  // Now it exists: opened without a word.
  ASSERT_EQ(context.OpenOrCreateDatabase("daily"), 0);
  context.CloseDatabase();
  EXPECT_EQ(Log(), "[22] Could not open pellor database, creating a new one\n");
}

TEST_F(SyncContextTest, ADatabaseThatCannotBeCreatedIsReportedWithTheManagersCode) {
  SyncContext& context = MakeContext();
  const std::int32_t result = context.OpenOrCreateDatabase("no/such");
  EXPECT_NE(result, 0);
  EXPECT_EQ(context.openDatabase, 0);
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "[22] Could not open pellor database, creating a new one\n")) << log;
  EXPECT_TRUE(Contains(log, "  [22] Could not create pellor database\n")) << log;  // time stamped
}

TEST_F(SyncContextTest, ProgressShowsStatusCounterAndBarAndCancelOnlyGreysTheButton) {
  SyncContext& context = MakeContext(true);
  ASSERT_NE(context.progressWindow, nullptr);
  ui::WindowHandle window = context.progressWindow;
  EXPECT_TRUE(ui::driver::IsVisible(window));
  EXPECT_EQ(ui::driver::Caption(window), "Pellor v.6.2.5");
  EXPECT_EQ(ui::driver::ItemText(window, kStatusText), "HotSync starting...");

  context.ShowProgress("Uploading data for 'IBM'", 2, 7);
  EXPECT_EQ(ui::driver::ItemText(window, kStatusText), "Uploading data for 'IBM'");
  EXPECT_EQ(ui::driver::ItemText(window, kCounterText), "3 of 7");
  EXPECT_EQ(ui::driver::ProgressPosition(window, kProgressBar), 3);
  context.ShowProgress("Uploading notes to handheld...", 0, 0);
  EXPECT_EQ(ui::driver::ItemText(window, kCounterText), "");
  EXPECT_EQ(ui::driver::ProgressPosition(window, kProgressBar), 1);

  // The press reaches the window when the conduit yields; from then on every test says so.
  EXPECT_FALSE(context.IsCanceled());
  ASSERT_TRUE(ui::driver::Press(window, kCancelButton));
  EXPECT_FALSE(context.IsCanceled());
  SyncYieldCycles(1);
  EXPECT_TRUE(context.IsCanceled());
  EXPECT_TRUE(context.IsCanceled());
  EXPECT_TRUE(ui::IsWindow(window));
  EXPECT_FALSE(ui::driver::Press(window, kCancelButton));  // grey now
  EXPECT_EQ(Log(), "[-1] Canceled by user\n");             // once, however often it is asked

  // Without a window nothing is shown and nothing is ever canceled.
  SyncContext quiet(nullptr, properties_, conduitHandle_, false);
  quiet.ShowProgress("text", 0, 1);
  EXPECT_FALSE(quiet.IsCanceled());
}

// A user folder that cannot hold files: every step still runs and the failures are logged, but
// the handheld keeps its records as they were, changes and all, since the PC could not keep them.
TEST_F(SyncContextTest, AHotSyncWithAnUnusableUserFolderLeavesTheHandheldAsItWas) {
  testsupport::ScopedVariable noInstallation("PALM_HOTSYNC_DIR", nullptr);
  testsupport::ScopedVariable config("XDG_CONFIG_HOME", PathOf("config").c_str());
  WriteFile("blocked", "a file where the user's folder should be");
  std::snprintf(properties_.userFolder, sizeof properties_.userFolder, "%s",
                PathOf("blocked/Pellor/").c_str());
  palm::PdbDatabase daily = NewDatabase("daily");
  palm::PdbRecord stock = testing::Record(77, palm::kRecordDirty, std::vector<std::uint8_t>(92), 3);
  std::memcpy(stock.data.data() + 12, "IBM", 3);
  daily.records.push_back(stock);
  PutDatabase(daily);

  RunHotSync(MakeContext());

  const std::string log = Log();
  EXPECT_TRUE(Contains(log,
                       "[-1] Unable to create the path PellorTemp/, make sure you have "
                       "sufficient permission to write to this directory\n"))
      << log;
  EXPECT_TRUE(Contains(log, "[17] Pellor unable to create backup file.\n")) << log;
  EXPECT_TRUE(Contains(log,
                       "[17] Pellor could not save the changes from the handheld; the "
                       "handheld is left as it was.\n"))
      << log;
  EXPECT_TRUE(log.ends_with("[20] Pellor\n")) << log;
  const palm::PdbDatabase kept = DatabaseOnHandheld("daily");
  ASSERT_EQ(kept.records.size(), 1u);
  EXPECT_EQ(kept.records[0].data, stock.data);
  EXPECT_EQ(kept.records[0].attributes, stock.attributes);
  EXPECT_FALSE(Exists("handheld/weekly.pdb"));
  EXPECT_FALSE(Exists("handheld/fundies.pdb"));
  EXPECT_EQ(DatabaseOnHandheld("notes").records.size(), 0u);
  EXPECT_TRUE(Context().outcome.failed);
}

}  // namespace
}  // namespace dravolt
