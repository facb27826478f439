// The run over every HotSync user without Kestrun's window: what it says reaches its status
// sink, the run log holds the same, and failed runs count toward the retries.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "accelerator/DownloadRun.h"
#include "accelerator/tests/KestrunInstallation.h"

namespace kestrun::testing {
namespace {

class RecordedStatus final : public StatusSink {
 public:
  void ShowStatus(std::string_view line) override { lines.emplace_back(line); }
  void Logged(std::string_view text) override { logged += text; }

  std::vector<std::string> lines;
  std::string logged;
};

class DownloadRunTest : public KestrunInstallation {};

TEST_F(DownloadRunTest, WhatARunSaysGoesToItsSinkAndItsLog) {
  AddUser("Alice", {"IBM"}, "canslim=no\r\n");
  clock_.Set(LocalTimePoint(2007, 12, 4, 10, 0));
  RecordedStatus status;
  DownloadRun run(App().Services(), App().CacheFolder(), status);

  // Before a run there is no log: a message goes to the sink alone.
  run.LogStatus("Ready");
  EXPECT_EQ(status.lines, (std::vector<std::string>{"Tue Dec  4 10:00:00 2007 Ready"}));
  EXPECT_EQ(status.logged, "Ready\n");

  status = RecordedStatus();
  run.Run();  // the market is out of reach
  EXPECT_EQ(run.RetryCount(), 1);
  ASSERT_FALSE(status.lines.empty());
  EXPECT_EQ(status.lines.front(), "Tue Dec  4 10:00:00 2007 Processing handheld 'Alice'");
  EXPECT_EQ(status.lines.back(),
            "Tue Dec  4 10:00:00 2007 Some data not downloaded.  Will try again.");
  // The log is what the sink heard, in the log's own line ends.
  std::string log = RunLogText();
  for (std::size_t at; (at = log.find("\r\n")) != std::string::npos;) log.replace(at, 2, "\n");
  EXPECT_EQ(log, status.logged);

  // Failed runs in a row count up to the fourth, which ends the retrying.
  for (const int retries : {2, 3, 0}) {
    run.Run();
    EXPECT_EQ(run.RetryCount(), retries);
  }
  EXPECT_EQ(status.lines.back(), "Tue Dec  4 10:00:00 2007 Some data not downloaded.");
}

}  // namespace
}  // namespace kestrun::testing
