#include "accelerator/AcceleratorDialog.h"

#include <chrono>
#include <utility>

#include "accelerator/AcceleratorTemplates.h"
#include "platform/LocalTime.h"
#include "stockdata/CacheFolder.h"

namespace kestrun {

namespace {

constexpr int kTimeTextSize = 32;  // at most 31 characters are read from the time field
// The first ticks looked at for the next download: three days of them.
constexpr int kTicksLookedAhead = 3 * 24 * 4;

// Accepts Cancel as well as OK, so Escape closes the box although its template has only an OK
// button.
std::intptr_t AboutProcedure(ui::WindowHandle window, ui::Message message, int item, void*) {
  if (message == ui::Message::kCommand && (item == ui::kIdOk || item == ui::kIdCancel)) {
    ui::EndDialog(window, item);
    return 1;
  }
  return 0;
}

}  // namespace

void ShowAboutBox(ui::WindowHandle parent) {
  ui::DialogBox(AboutDialogTemplate(), parent, AboutProcedure, nullptr);
}

AcceleratorDialog::AcceleratorDialog(const HotSyncServices& services, std::string cacheFolder,
                                     bool exitAfterDownload, ConsoleEcho echo)
    : services_(services),
      cacheFolder_(std::move(cacheFolder)),
      exitAfterDownload_(exitAfterDownload),
      echo_(echo),
      run_(services_, cacheFolder_, status_) {}

void AcceleratorDialog::WindowStatus::ShowStatus(std::string_view line) {
  if (dialog_.window_ != nullptr) ui::SetItemText(dialog_.window_, kStatusText, line);
  if (dialog_.echo_ == ConsoleEcho::kWindowState) ui::PrintOutput(std::string(line) + "\n");
}

void AcceleratorDialog::WindowStatus::Logged(std::string_view text) {
  if (dialog_.echo_ == ConsoleEcho::kRunLog) ui::PrintOutput(text);
}

void AcceleratorDialog::RunDownload() {
  // A run blocks the window's thread: what a click would start meanwhile comes only after it,
  // so the buttons and the time field are grey until it ends, and the status line tells how far
  // it is.
  EnableControls(false);
  run_.Run();
  EnableControls(true);
  ShowNextDownload();
}

void AcceleratorDialog::EnableControls(bool enabled) {
  if (window_ == nullptr) return;
  for (int item : {kTimeEdit, kSetButton, kDownloadNowButton, kClearCacheButton}) {
    ui::EnableItem(window_, item, enabled);
  }
}

std::intptr_t AcceleratorDialog::Run() {
  return ui::DialogBox(MainDialogTemplate(), nullptr, Procedure, this);
}

// The window keeps a pointer to this object as its user data, so the object must live until the
// window is destroyed.
ui::WindowHandle AcceleratorDialog::Create() {
  return ui::CreateDialogWindow(MainDialogTemplate(), nullptr, Procedure, this);
}

std::intptr_t AcceleratorDialog::Procedure(ui::WindowHandle window, ui::Message message, int item,
                                           void* userData) {
  auto* dialog = static_cast<AcceleratorDialog*>(userData);
  // Must be set before Handle runs: OpenWindow adds the menu item and starts the timers through
  // window_.
  if (message == ui::Message::kInitDialog) dialog->window_ = window;
  return dialog->Handle(message, item);
}

std::intptr_t AcceleratorDialog::Handle(ui::Message message, int item) {
  switch (message) {
    case ui::Message::kInitDialog:
      OpenWindow();
      return 1;
    case ui::Message::kTimer:
      if (item == kScheduleTimer) {
        // Taken before the download, so that the forecast counts from the tick and not from the
        // end of the run: a run from 3:00 to 3:05 that fails still announces 3:15.
        lastTick_ = platform::CurrentClock().Now();
        ScheduleTest();
      } else if (item == kDownloadAndExitMessage) {
        // This timer stands for a single message, so it is stopped before the long run begins.
        ui::KillTimer(window_, kDownloadAndExitMessage);
        DownloadAndExit();
      }
      return 1;
    case ui::Message::kCommand:
      switch (item) {
        case kSetButton:
        case ui::kIdOk:  // Enter applies the time and leaves the window open
          SetTime();
          return 1;
        case kDownloadNowButton:
          DownloadNow();
          return 1;
        case kClearCacheButton:
          stockdata::PurgeCache(cacheFolder_, true);
          return 1;
        case kAboutCommand:
          ShowAboutBox(window_);
          return 1;
        case ui::kIdCancel:  // Escape
          Exit();
          return 1;
        default:
          return 0;
      }
    case ui::Message::kClose:
      Exit();
      return 1;
    case ui::Message::kDestroy:
      // LogStatus tests for null and then leaves out the status line.
      window_ = nullptr;
      return 0;
  }
  return 0;
}

void AcceleratorDialog::OpenWindow() {
  ui::AppendWindowMenuItem(window_, kAboutCommand, kAboutMenuText);
  ui::SetTimer(window_, kScheduleTimer, kScheduleTickMs);
  lastTick_ = platform::CurrentClock().Now();
  downloadTime_ = stockdata::ReadAccelTime(services_.CreatorValues());
  ui::SetItemText(window_, kTimeEdit, DownloadTimeText(downloadTime_));
  // Ctrl-C on a terminal closes the window as its close box does, so the time is stored.
  const bool interruptible = ui::CloseOnInterrupt(window_);
  if (exitAfterDownload_) {
    ui::SetTimer(window_, kDownloadAndExitMessage, 0);
  } else {
    ShowNextDownload();
    if (interruptible && echo_ == ConsoleEcho::kWindowState) {
      ui::PrintOutput("Kestrun keeps running for the daily download; press Ctrl-C to stop it.\n");
    }
  }
}

void AcceleratorDialog::ScheduleTest() {
  // A failed run is retried at every tick, at any hour, until one succeeds or the retries are
  // used up.
  if (run_.RetryCount() > 0) {
    RunDownload();
    return;
  }
  if (IsDownloadDue(platform::LocalNow(), downloadTime_)) RunDownload();
}

void AcceleratorDialog::SetTime() {
  char text[kTimeTextSize] = {};
  ui::GetItemText(window_, kTimeEdit, text, kTimeTextSize);
  const TimeEntry entry = ReadTimeEntry(text);
  if (!entry.accepted) {
    ui::Beep();
    run_.LogStatus("%s", entry.message);
    return;
  }
  // Kept in memory only: the exit stores it.
  downloadTime_ = entry.time;
  run_.LogStatus("%s", entry.message);
  ui::SetItemText(window_, kTimeEdit, DownloadTimeText(downloadTime_));
  ShowNextDownload();
}

// Counts like a scheduled run: a failure leads to a retry at the next tick, and a success clears a
// pending one.
void AcceleratorDialog::DownloadNow() {
  ui::SetBusyCursor(true);
  RunDownload();
  ui::SetBusyCursor(false);
}

void AcceleratorDialog::DownloadAndExit() {
  for (std::int32_t run = 1; run <= kRetryRuns; ++run) {
    RunDownload();
    if (run_.RetryCount() == 0) break;
    // The waits block the window's thread, so the window does not answer meanwhile: started to
    // download and end, it is there to show its status line, not to be used.
    if (run < kRetryRuns)
      platform::CurrentClock().Sleep(std::chrono::milliseconds(kScheduleTickMs));
  }
  // The time is not stored on this path.
  ui::EndDialog(window_, 0);
}

void AcceleratorDialog::Exit() {
  // Stored whether it changed or not; a failure goes unnoticed.
  stockdata::ConduitManagerValues values = services_.CreatorValues();
  stockdata::WriteAccelTime(values, downloadTime_);
  ui::EndDialog(window_, ui::kIdCancel);
}

void AcceleratorDialog::ShowNextDownload() {
  if (echo_ != ConsoleEcho::kWindowState) return;
  const auto tick = std::chrono::milliseconds(kScheduleTickMs);
  if (run_.RetryCount() > 0) {
    const std::string when = platform::AscTime(platform::LocalTime(lastTick_ + tick));
    ui::PrintOutput("Next download: " + when.substr(0, when.size() - 1) + " (retry " +
                    std::to_string(run_.RetryCount()) + " of 3)\n");
    return;
  }
  for (int n = 1; n <= kTicksLookedAhead; ++n) {
    const platform::TimePoint at = lastTick_ + n * tick;
    if (IsDownloadDue(platform::LocalTime(at), downloadTime_)) {
      const std::string when = platform::AscTime(platform::LocalTime(at));
      ui::PrintOutput("Next download: " + when.substr(0, when.size() - 1) + " (daily at " +
                      DownloadTimeText(downloadTime_) + ")\n");
      return;
    }
  }
  ui::PrintOutput("Next download: none, no check falls at " + DownloadTimeText(downloadTime_) +
                  "\n");
}

}  // namespace kestrun
