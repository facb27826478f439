// The wizard (CSetupSheet) and its pages (CSetupPage). Each page has an activation step, run
// each time it becomes the current page, and a Next step that may refuse the move. The frame's
// Back, Next, finish and Cancel buttons sit on every page's window, below the page's items; a
// page's activation says which of Back, Next and finish are shown (the others are grey).
//
// The layer runs one modal window at a time, so each visit to a page is one modal window of its
// template. What the user left in the page's boxes is kept when the page is left and put back
// when it comes again, as a property page that is hidden and shown again keeps its controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Ui.h"
#include "setup/SetupState.h"

namespace setup {

// Buttons a page's activation shows.
inline constexpr unsigned kWizardBack = 0x1;
inline constexpr unsigned kWizardNext = 0x2;
inline constexpr unsigned kWizardFinish = 0x4;  // in the place of Next

class CSetupSheet;

class CSetupPage {
 public:
  CSetupPage(CSetupSheet& sheet, const ui::DialogTemplate& page);
  virtual ~CSetupPage() = default;
  CSetupPage(const CSetupPage&) = delete;
  CSetupPage& operator=(const CSetupPage&) = delete;

  // The page's window while it is the current page, else null.
  ui::WindowHandle Window() const { return window_; }

  virtual void OnSetActive() {}
  // False refuses the move; the user stays on the page.
  virtual bool OnWizardNext() { return true; }
  virtual bool OnWizardFinish() { return true; }
  // A click on one of the page's own items.
  virtual void OnCommand(int /*item*/) {}

 protected:
  CSetupSheet& sheet_;

 private:
  friend class CSetupSheet;
  struct KeptItem {
    int id;
    std::string text;
    bool checked;
    bool enabled;
  };
  void KeepItems();
  void RestoreItems();

  ui::DialogTemplate windowTemplate_;
  ui::WindowHandle window_ = nullptr;
  std::vector<KeptItem> kept_;  // empty until the page was first left
};

class CSetupSheet {
 public:
  explicit CSetupSheet(SetupState& state);
  CSetupSheet(const CSetupSheet&) = delete;
  CSetupSheet& operator=(const CSetupSheet&) = delete;

  void AddPage(CSetupPage& page);
  // Runs the wizard from its first page until finish, Cancel or EndWizard. Cancel ends it at
  // once; nothing already done is undone.
  void DoModal();

  void SetWizardButtons(unsigned buttons);
  void SetFinishText(std::string_view text);
  void EnableCancel(bool enabled);
  // The quit request: the wizard ends when the current step returns.
  void EndWizard() { quit_ = true; }

  SetupState& State() { return state_; }
  ProxyChoice& Proxy() { return proxy_; }

 private:
  // How a visit to a page ended; apart from the layer's own results (Cancel, -1).
  enum Outcome : std::intptr_t { kToBack = 100, kToNext, kFinished, kCanceled, kQuit };
  static std::intptr_t Procedure(ui::WindowHandle window, ui::Message message, int item,
                                 void* userData);
  std::intptr_t Handle(CSetupPage& page, ui::Message message, int item);
  void Next(CSetupPage& page);
  void Finish(CSetupPage& page);

  SetupState& state_;
  ProxyChoice proxy_;  // the proxy page's choice, empty until then
  std::vector<CSetupPage*> pages_;
  CSetupPage* current_ = nullptr;
  bool quit_ = false;
};

}  // namespace setup
