// Kestrun's main window (dialog 102) and what it does: the daily time and its entry, the
// 15-minute timer with the schedule test and the retries, "Download Now", "Clear Cache", the
// download-and-exit start and the exit that stores AccelTime. The run over every HotSync user is
// a DownloadRun that the window owns, and whose status the window shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accelerator/DownloadRun.h"
#include "accelerator/DownloadTime.h"
#include "accelerator/HotSyncServices.h"
#include "platform/Clock.h"
#include "platform/FixedText.h"
#include "platform/ui/Ui.h"

namespace kestrun {

// Timer 1: the schedule test every 15 minutes.
inline constexpr int kScheduleTimer = 1;
// The first user message number plus 234. The layer has no posted messages, so a timer of this
// id that runs out at once stands in for the message the window posts itself.
inline constexpr int kDownloadAndExitMessage = 1258;

// What a person on a terminal sees besides the window.
enum class ConsoleEcho {
  kNone,
  kWindowState,  // the status line as it changes, and the time of the next download
  kRunLog,       // the run log's lines as they are written
};

class AcceleratorDialog {
 public:
  AcceleratorDialog(const HotSyncServices& services, std::string cacheFolder,
                    bool exitAfterDownload, ConsoleEcho echo);
  AcceleratorDialog(const AcceleratorDialog&) = delete;
  AcceleratorDialog& operator=(const AcceleratorDialog&) = delete;

  // Runs the window modally until it closes.
  std::intptr_t Run();
  // The same window, modeless: its timers and input arrive at PumpMessages of this thread.
  ui::WindowHandle Create();

  // One download over all HotSync users; on return RetryCount and the status line tell how it
  // went.
  void RunDownload();

  std::uint32_t DownloadTime() const { return downloadTime_; }
  std::int32_t RetryCount() const { return run_.RetryCount(); }

 private:
  // The time field and the buttons, grey while a run blocks the window.
  void EnableControls(bool enabled);
  static std::intptr_t Procedure(ui::WindowHandle window, ui::Message message, int item,
                                 void* userData);
  std::intptr_t Handle(ui::Message message, int item);

  void OpenWindow();
  void ScheduleTest();
  void SetTime();
  void DownloadNow();
  void DownloadAndExit();
  void Exit();

  void ShowNextDownload();

  // The run's status in the status line, and on a terminal as the echo asks.
  class WindowStatus final : public StatusSink {
   public:
    explicit WindowStatus(const AcceleratorDialog& dialog) : dialog_(dialog) {}
    void ShowStatus(std::string_view line) override;
    void Logged(std::string_view text) override;

   private:
    const AcceleratorDialog& dialog_;
  };

  const HotSyncServices& services_;
  const std::string cacheFolder_;
  const bool exitAfterDownload_;
  const ConsoleEcho echo_;

  ui::WindowHandle window_ = nullptr;
  std::uint32_t downloadTime_ = kDefaultDownloadTime;
  // When the schedule timer last ran out (or was started): the next tick is one period later.
  platform::TimePoint lastTick_{};

  WindowStatus status_{*this};
  DownloadRun run_;
};

// The About box (dialog 100), modal; OK closes it.
void ShowAboutBox(ui::WindowHandle parent);

}  // namespace kestrun
