/*
 * Turns the wizard into a loop of modal windows: DoModal opens the current page's window, and the
 * outcome passed to ui::EndDialog decides which index comes next. The window's messages enter at
 * the static Procedure, which gets the page from the user data and passes them to the sheet's
 * Handle. The page and its window are tied together only between the init and destroy messages, so
 * item texts are put back at the first and saved at the last.
 */
#include "setup/SetupSheet.h"

#include "setup/SetupTemplates.h"

namespace setup {

CSetupPage::CSetupPage(CSetupSheet& sheet, const ui::DialogTemplate& page)
    : sheet_(sheet), windowTemplate_(WizardWindowTemplate(page)) {}

void CSetupPage::KeepItems() {
  kept_.clear();
  for (const ui::ItemTemplate& item : windowTemplate_.items) {
    // The frame's buttons are set by each activation, and the one list (the summary) is
    // rebuilt by it.
    if (item.id <= 0 || item.id == ui::kIdCancel || item.id == kBackButton ||
        item.id == kNextButton || item.id == kFinishButton || item.kind == ui::ItemKind::kListBox)
      continue;
    kept_.push_back({item.id, ui::GetItemText(window_, item.id),
                     ui::IsItemChecked(window_, item.id), ui::IsItemEnabled(window_, item.id)});
  }
}

// On a first visit nothing is kept, so the template's own contents stand. Handle calls this before
// OnSetActive, so whatever the page sets there wins over the kept values.
void CSetupPage::RestoreItems() {
  for (const KeptItem& item : kept_) {
    ui::SetItemText(window_, item.id, item.text);
    ui::CheckItem(window_, item.id, item.checked);
    ui::EnableItem(window_, item.id, item.enabled);
  }
}

CSetupSheet::CSetupSheet(SetupState& state) : state_(state) {}

// Only the pointer is held: the page must outlive DoModal. The order of the calls is the order of
// the pages.
void CSetupSheet::AddPage(CSetupPage& page) { pages_.push_back(&page); }

void CSetupSheet::DoModal() {
  std::size_t at = 0;
  quit_ = false;
  while (at < pages_.size()) {
    current_ = pages_[at];
    const std::intptr_t outcome =
        ui::DialogBox(current_->windowTemplate_, nullptr, Procedure, current_);
    // Back on the first page matches no branch and shows that page again. Next on the last of five
    // pages makes the index 5, which ends the loop.
    if (outcome == kToBack && at > 0) {
      --at;
    } else if (outcome == kToNext) {
      ++at;
    } else if (outcome != kToBack) {
      break;  // finished, canceled, the quit request, or a window that could not be made
    }
  }
  current_ = nullptr;
  state_.wizard = nullptr;
}

void CSetupSheet::SetWizardButtons(unsigned buttons) {
  const ui::WindowHandle window = current_ != nullptr ? current_->Window() : nullptr;
  // Finish wins over Next: 0x2 | 0x4 enables the finish button and leaves Next grey.
  const bool finish = (buttons & kWizardFinish) != 0;
  ui::EnableItem(window, kBackButton, (buttons & kWizardBack) != 0);
  ui::EnableItem(window, kNextButton, (buttons & kWizardNext) != 0 && !finish);
  ui::EnableItem(window, kFinishButton, finish);
}

void CSetupSheet::EnableCancel(bool enabled) {
  if (current_ != nullptr) ui::EnableItem(current_->Window(), ui::kIdCancel, enabled);
}

void CSetupSheet::SetFinishText(std::string_view text) {
  if (current_ != nullptr) ui::SetItemText(current_->Window(), kFinishButton, text);
}

std::intptr_t CSetupSheet::Procedure(ui::WindowHandle window, ui::Message message, int item,
                                     void* userData) {
  auto* page = static_cast<CSetupPage*>(userData);
  // Must come before Handle, which reads the window from the page.
  if (message == ui::Message::kInitDialog) page->window_ = window;
  return page->sheet_.Handle(*page, message, item);
}

std::intptr_t CSetupSheet::Handle(CSetupPage& page, ui::Message message, int item) {
  const ui::WindowHandle window = page.Window();
  switch (message) {
    case ui::Message::kInitDialog:
      state_.wizard = window;
      page.RestoreItems();
      page.OnSetActive();
      return 1;
    case ui::Message::kCommand:
      if (item == ui::kIdOk) {  // Enter: the button in the place of the default one
        item = ui::IsItemEnabled(window, kFinishButton) ? kFinishButton
               : ui::IsItemEnabled(window, kNextButton) ? kNextButton
                                                        : 0;
      }
      switch (item) {
        case 0:
          return 1;
        case kBackButton:
          ui::EndDialog(window, kToBack);
          return 1;
        case kNextButton:
          Next(page);
          return 1;
        case kFinishButton:
          Finish(page);
          return 1;
        case ui::kIdCancel:
          ui::EndDialog(window, kCanceled);
          return 1;
        default:
          page.OnCommand(item);
          return 1;
      }
    case ui::Message::kDestroy:
      // The items are read through window_, so they are saved before it is cleared.
      page.KeepItems();
      page.window_ = nullptr;
      return 0;
    case ui::Message::kTimer:
    case ui::Message::kClose:  // the layer turns it into Cancel
      return 0;
  }
  return 0;
}

void CSetupSheet::Next(CSetupPage& page) {
  const bool moves = page.OnWizardNext();
  // A quit request outranks the page's answer; with neither, the window stays open.
  if (quit_) {
    ui::EndDialog(page.Window(), kQuit);
  } else if (moves) {
    ui::EndDialog(page.Window(), kToNext);
  }
}

void CSetupSheet::Finish(CSetupPage& page) {
  if (page.OnWizardFinish() || quit_) ui::EndDialog(page.Window(), kFinished);
}

}  // namespace setup
