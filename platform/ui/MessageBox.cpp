// Message boxes: printed for a person, recorded for tests, answered at once with the answer
// queued for it (by a test or the script), else with its first button.
#include <algorithm>
#include <vector>

#include "platform/ui/Console.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/WindowModel.h"

namespace ui {

namespace {

constexpr std::uint32_t kButtonsMask = 0xF;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;

std::vector<int> ButtonsOf(std::uint32_t flags) {
  switch (flags & kButtonsMask) {
    case 0x1:
      return {kIdOk, kIdCancel};
    case 0x2:
      return {kIdAbort, kIdRetry, kIdIgnore};
    case 0x3:
      return {kIdYes, kIdNo, kIdCancel};
    case 0x4:
      return {kIdYes, kIdNo};
    case 0x5:
      return {kIdRetry, kIdCancel};
    default:
      return {kIdOk};
  }
}

const char* ButtonName(int id) {
  switch (id) {
    case kIdOk:
      return "OK";
    case kIdCancel:
      return "Cancel";
    case kIdAbort:
      return "Abort";
    case kIdRetry:
      return "Retry";
    case kIdIgnore:
      return "Ignore";
    case kIdYes:
      return "Yes";
    case kIdNo:
      return "No";
    default:
      return "?";
  }
}

}  // namespace

int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
               std::uint32_t flags) {
  detail::Lock lock = detail::LockModel();
  detail::Model& model = detail::TheModel();
  detail::AdvanceScript(model);
  const std::vector<int> buttons = ButtonsOf(flags);
  // Unattended, the default button answers: Enter would press it.
  int answer =
      (flags & kMessageDefaultButton2) != 0 && buttons.size() > 1 ? buttons[1] : buttons[0];
  if (!model.answers.empty()) {
    // An answer the box does not offer cannot be clicked; it is used up all the same, so the
    // answers that follow stay with the boxes they were meant for.
    const int queued = model.answers.front();
    model.answers.pop_front();
    if (std::find(buttons.begin(), buttons.end(), queued) != buttons.end()) answer = queued;
  } else if (presenter::Active()) {
    lock.unlock();  // a person answers it, and the other threads go on meanwhile
    answer = presenter::ShowMessage(owner, text, caption, flags, buttons, answer);
    lock.lock();
  }
  model.shownMessages.push_back({std::string(text), std::string(caption), flags, answer});
  detail::ConsolePrint(std::string(caption) + ": " + std::string(text) + " [" + ButtonName(answer) +
                       "]");
  detail::Commit(lock);
  return answer;
}

}  // namespace ui
