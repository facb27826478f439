// One window of the model as a wxWidgets dialog: laid out from its template in dialog units, kept
// up to date with the model's state, and turning what a person does into the model's input.
#pragma once

#include <wx/dialog.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/WindowModel.h"

namespace ui::presenter {

// How long the frame of a modal window without an owner stays on the screen once its call ended,
// for the next window of the same frame (the wizard's next page) to show in it.
inline constexpr std::chrono::milliseconds kFrameHandOver{500};

// What the model says of a window, copied under its lock.
struct WindowSnapshot {
  WindowHandle handle = nullptr;
  WindowHandle parent = nullptr;
  std::string caption;
  bool visible = false;
  bool modal = false;
  std::vector<detail::ItemState> items;
  std::vector<detail::MenuItem> menu;
};

class PresentedWindow : public wxDialog {
 public:
  PresentedWindow(wxWindow* parent, WindowHandle handle, const DialogTemplate& dialog);

  // Shows the model's state; the first call also places the window.
  void Present(const WindowSnapshot& snapshot);
  // Whether a window of that template could be shown in this one's frame in its place: a modal
  // window without an owner that went, followed by one of the same frame (the wizard's next
  // page), so that the frame stays where it is instead of a new one coming up.
  bool CanPassOn() const { return wasModal_ && GetParent() == nullptr && IsShown(); }
  bool CanPassOnTo(const DialogTemplate& dialog, WindowHandle parent) const;
  // Shows the new window in this frame: the template's items replace the old ones.
  void PassOnTo(WindowHandle handle, const DialogTemplate& dialog);
  // Hides a window kept on the screen after its modal call ended, once no other took its frame
  // in time.
  void HideIfDue();
  ShownWindow Read() const;
  WindowHandle Handle() const { return handle_; }
  // Whether the window has been drawn since it was last shown.
  bool Painted() const { return painted_; }
  // Whether the window carries the programs' icon.
  bool HasIcon() const { return !GetIcons().IsEmpty(); }

  // The items stay where their template puts them: the toolkit would stretch a lone one over
  // the whole window (the please-wait window's text).
  bool Layout() override { return true; }

 private:
  struct Control {
    ItemTemplate item;
    wxWindow* widget = nullptr;
    detail::ItemState last;  // what the model said at the last Present
    bool presented = false;
    std::string label;                 // the label as given, before wrapping
    std::optional<std::string> typed;  // typed into an edit field, not yet in the model
  };

  wxPoint ToPixels(int x, int y) const;
  void Build(const DialogTemplate& dialog);
  void WidenChoices();
  void Bind(Control& control);
  void PresentItem(Control& control, const detail::ItemState& state);
  void ShowLabel(Control& control, const std::string& text);
  void OnTyped(Control& control);
  void OnKey(wxKeyEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);

  WindowHandle handle_;
  std::vector<Control> controls_;
  std::vector<detail::MenuItem> menu_;  // the window's menu, offered on a right click
  std::string caption_;
  bool placed_ = false;
  bool wasModal_ = false;  // shown by a DialogBox call
  // When a modal window whose call ended is hidden, unless a window takes over its frame first.
  std::optional<platform::SteadyTime> hideBy_;
  std::uint32_t style_ = 0;
  int width_ = 0, height_ = 0;  // of the template, in dialog units
  bool painted_ = false;
  bool hasMinimiseBox_ = false;
  bool hasCloseBox_ = false;
  double baseX_ = 6;  // dialog base units of the font, in pixels
  int baseY_ = 13;
};

// The face the template names when the system has it, else a close substitute.
wxString FaceFor(const std::string& name);
wxString ToWx(const std::string& bytes);
std::string FromWx(const wxString& text);

}  // namespace ui::presenter
