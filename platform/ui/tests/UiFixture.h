// A clean UI layer for each test: no windows, no script, and what the layer says to a person
// written to console.txt in the sandbox (as a plain file, or as a terminal when a test asks).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Console.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Ui.h"
#include "testsupport/Sandbox.h"

namespace ui::testing {

// Records what a procedure receives; a test adds behaviour through react.
struct Recorder {
  struct Call {
    Message message;
    int item;
    bool operator==(const Call&) const = default;
  };
  std::mutex mutex;
  std::vector<Call> calls;
  std::function<std::intptr_t(WindowHandle, Message, int)> react;

  static std::intptr_t Procedure(WindowHandle window, Message message, int item, void* self) {
    auto* recorder = static_cast<Recorder*>(self);
    {
      std::lock_guard lock(recorder->mutex);
      recorder->calls.push_back({message, item});
    }
    return recorder->react ? recorder->react(window, message, item) : 0;
  }

  std::vector<Call> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
  // The items of the commands received, in order.
  std::vector<int> Commands() {
    std::vector<int> items;
    for (const Call& call : Calls()) {
      if (call.message == Message::kCommand) items.push_back(call.item);
    }
    return items;
  }
};

// The progress window's procedure: Cancel only greys itself. Records every call when given a
// Recorder.
inline std::intptr_t GreyCancel(WindowHandle window, Message message, int item, void* recorder) {
  if (recorder != nullptr) Recorder::Procedure(window, message, item, recorder);
  if (message == Message::kCommand && item == kIdCancel) EnableItem(window, kIdCancel, false);
  return 0;
}

// A dialog that ends with the id of whatever command it receives. Records every call, and answers
// as the Recorder reacts, when given one.
inline std::intptr_t EndOnCommand(WindowHandle window, Message message, int item, void* recorder) {
  const std::intptr_t answer =
      recorder != nullptr ? Recorder::Procedure(window, message, item, recorder) : 0;
  if (message == Message::kCommand) EndDialog(window, item);
  return answer;
}

// The progress window's shape: status, bar, counter and a default Cancel button.
inline DialogTemplate ProgressTemplate() {
  return {103,
          "Pellor v.6.2.5",
          "MS Sans Serif",
          8,
          0x90C000C0,
          0,
          0,
          181,
          102,
          {
              {ItemKind::kStaticText, 1003, "HotSync starting...", 7, 7, 167, 8},
              {ItemKind::kProgressBar, 1009, "", 7, 60, 167, 8},
              {ItemKind::kStaticText, 1004, "", 7, 71, 167, 8},
              {ItemKind::kDefaultPushButton, kIdCancel, "Cancel", 65, 82, 50, 14},
          }};
}

// A settings dialog with every kind of item.
inline DialogTemplate SettingsTemplate() {
  return {101,
          "Settings",
          "MS Sans Serif",
          8,
          kStylePopup | kStyleCaption,
          0,
          0,
          257,
          159,
          {
              {ItemKind::kGroupBox, -1, "Action", 7, 7, 120, 40},
              {ItemKind::kRadioButton, 1001, "Synchronize the files", 14, 18, 100, 10},
              {ItemKind::kRadioButton, 1002, "Do nothing", 14, 30, 100, 10},
              {ItemKind::kDefaultPushButton, kIdOk, "OK", 200, 7, 50, 14},
              {ItemKind::kPushButton, kIdCancel, "Cancel", 200, 24, 50, 14},
              {ItemKind::kCheckBox, 1003, "Use a Proxy Server", 14, 60, 100, 10},
              {ItemKind::kEditText, 1004, "", 60, 72, 100, 12, kItemDisabled},
              {ItemKind::kEditText, 1005, "0", 60, 86, 40, 12, kItemNumber},
              {ItemKind::kEditText, 1006, "", 60, 100, 40, 12, kItemPassword},
              {ItemKind::kStaticText, 1007, "Address:", 14, 72, 40, 8},
              {ItemKind::kListBox, 1008, "", 14, 114, 230, 30},
              {ItemKind::kProgressBar, 1009, "", 14, 146, 230, 8},
          }};
}

class UiTest : public testsupport::Sandbox {
 protected:
  void SetUp() override {
    Sandbox::SetUp();
    consoleFd_ = ::open(PathOf("console.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(consoleFd_, 0);
    detail::SetConsoleForTesting(consoleFd_, false, 80);
    ::unsetenv("PELLOR_UI_SCRIPT");
    driver::Reset();
  }

  void TearDown() override {
    ::unsetenv("PELLOR_UI_SCRIPT");
    driver::Reset();
    detail::RestoreConsole();
    ::close(consoleFd_);
    Sandbox::TearDown();
  }

  // The console from now on behaves as a terminal of that width.
  void UseTerminal(int columns) { detail::SetConsoleForTesting(consoleFd_, true, columns); }

  // What the layer has said to a person so far.
  std::string Console() const { return ReadFile("console.txt"); }

  // Puts a script in force as if PELLOR_UI_SCRIPT had named it when the program started.
  void UseScript(const std::string& text) {
    WriteFile("script.txt", text);
    ::setenv("PELLOR_UI_SCRIPT", PathOf("script.txt").c_str(), 1);
    driver::Reset();
  }

 private:
  int consoleFd_ = -1;
};

}  // namespace ui::testing
