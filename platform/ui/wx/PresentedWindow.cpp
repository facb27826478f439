#include "platform/ui/wx/PresentedWindow.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fontenum.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/Driver.h"
#include "platform/ui/wx/HandheldCharset.h"
#include "platform/ui/wx/ProgramIcon.h"
#include "platform/ui/wx/ProgressBar.h"

namespace ui::presenter {

namespace {

constexpr std::uint32_t kStyleMinimiseBox = 0x00020000;
// These are values of the two lowest style bits of a static text, compared after masking with 0x3;
// other values leave it left-aligned.
constexpr std::uint32_t kTextCentred = 0x1;
constexpr std::uint32_t kTextRight = 0x2;

long FrameStyle(std::uint32_t style) {
  long frame = 0;
  // The caption test needs the whole mask, so a style with just part of those bits gets no title
  // bar from it.
  if ((style & kStyleCaption) == kStyleCaption) frame |= wxCAPTION;
  if ((style & kStyleSystemMenu) != 0) frame |= wxSYSTEM_MENU | wxCLOSE_BOX;
  if ((style & kStyleMinimiseBox) != 0) frame |= wxMINIMIZE_BOX;
  if (frame == 0) frame = wxBORDER_RAISED;
  return frame;
}

bool Checkable(ItemKind kind) {
  return kind == ItemKind::kCheckBox || kind == ItemKind::kRadioButton;
}

bool SameRect(const ItemTemplate& a, const ItemTemplate& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The label as it was before wrapping, when the wrapped one is it with line breaks put in (in
// the place of spaces or between characters); else the wrapped one, as it is.
wxString Unwrapped(const wxString& wrapped, const wxString& original) {
  // Walks both texts together. "Save\nfile" against "Save file" pairs the break with the space,
  // and "Sa\nve" against "Save" skips the break; both give the original. Any other difference, or
  // a rest left over in either text, gives the wrapped label.
  auto w = wrapped.begin();
  auto o = original.begin();
  while (w != wrapped.end() && o != original.end()) {
    if (*w == *o || (*w == '\n' && *o == ' ')) {
      ++w;
      ++o;
    } else if (*w == '\n') {
      ++w;
    } else {
      return wrapped;
    }
  }
  return w == wrapped.end() && o == original.end() ? original : wrapped;
}

}  // namespace

wxString ToWx(const std::string& bytes) {
  const std::u32string text = FromHandheld(bytes);
  wxString shown;
  for (char32_t c : text) shown += wxUniChar(static_cast<wxUint32>(c));
  return shown;
}

std::string FromWx(const wxString& text) {
  std::u32string chars;
  for (wxUniChar c : text) chars += static_cast<char32_t>(c.GetValue());
  // The refused character is not reported here: the result ends just before the first character
  // the set lacks.
  return ToHandheld(chars).bytes;
}

wxString FaceFor(const std::string& name) {
  std::vector<wxString> faces{wxString::FromUTF8(name)};
  // The templates name the dialog fonts of Windows, for which their dialog units were measured;
  // then what looks most like those here.
  for (const char* face : {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Liberation Sans",
                           "Arial", "DejaVu Sans"}) {
    faces.emplace_back(face);
  }
  // The first installed face wins, so the template's own name is tried before the substitutes.
  for (const wxString& face : faces) {
    if (wxFontEnumerator::IsValidFacename(face)) return face;
  }
  // An empty face name leaves the choice to the font family the constructor asks for.
  return wxString();
}

PresentedWindow::PresentedWindow(wxWindow* parent, WindowHandle handle,
                                 const DialogTemplate& dialog)
    : handle_(handle) {
  wxDialog::Create(parent, wxID_ANY, ToWx(dialog.caption), wxDefaultPosition, wxDefaultSize,
                   FrameStyle(dialog.style));
  hasCloseBox_ = (dialog.style & kStyleSystemMenu) != 0;
  hasMinimiseBox_ = (dialog.style & kStyleMinimiseBox) != 0;
  caption_ = dialog.caption;
  style_ = dialog.style;
  width_ = dialog.width;
  height_ = dialog.height;
  if (!ProgramIcons().IsEmpty()) SetIcons(ProgramIcons());
  // Enter and Escape go to the model, which knows the default button and id 2.
  SetEscapeId(wxID_NONE);
  const int points = dialog.fontSize > 0 ? dialog.fontSize : 8;
  wxFont font(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).FaceName(FaceFor(dialog.fontName)));
  SetFont(font);
  // Dialog base units as Windows measures them for a dialog's font, since the templates' sizes
  // are in those units: the average width of the letters, and the height of a line.
  const wxSize letters = GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // letters, and the height of a line; kept exact, so that the layout follows the font in use.
  baseX_ = std::max(1.0, letters.x / 52.0);
  baseY_ = std::max(1, GetCharHeight());
  const wxPoint size = ToPixels(dialog.width, dialog.height);
  SetClientSize(wxSize(size.x, size.y));
  Build(dialog);
  wxDialog::Bind(wxEVT_CHAR_HOOK, &PresentedWindow::OnKey, this);
  // GTK keeps the window manager's menu out of reach: the window's own items come on a right
  // click anywhere in it (the controls pass the click up).
  wxDialog::Bind(wxEVT_CONTEXT_MENU, &PresentedWindow::OnContextMenu, this);
  wxDialog::Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
    painted_ = true;
    event.Skip();
  });
  wxDialog::Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (event.CanVeto()) event.Veto();
    driver::Close(handle_);
  });
}

wxPoint PresentedWindow::ToPixels(int x, int y) const {
  // Rounded to the nearest pixel, as Windows converts them, so that items that meet in the
  // template meet on the screen.
  const auto scale = [](int units, double base, int divisor) {
    return static_cast<int>(std::lround(units * base / divisor));
  };
  // Four units across make one baseX_ and eight down make one baseY_. With 6.5 and 13, the point
  // (50, 14) gives 81.25 and 22.75, so 81 and 23 pixels.
  return wxPoint(scale(x, baseX_, 4), scale(y, baseY_, 8));
}

void PresentedWindow::Build(const DialogTemplate& dialog) {
  controls_.resize(dialog.items.size());
  for (std::size_t i = 0; i < dialog.items.size(); ++i) controls_[i].item = dialog.items[i];
  // Group boxes first, so the controls inside them are drawn over them.
  std::vector<Control*> creation;
  for (Control& control : controls_) {
    if (control.item.kind == ItemKind::kGroupBox) creation.push_back(&control);
  }
  for (Control& control : controls_) {
    if (control.item.kind != ItemKind::kGroupBox) creation.push_back(&control);
  }
  for (Control* control : creation) {
    const ItemTemplate& item = control->item;
    const wxPoint at = ToPixels(item.x, item.y);
    const wxPoint end = ToPixels(item.x + item.width, item.y + item.height);
    const wxSize size(end.x - at.x, end.y - at.y);
    const wxString text = ToWx(item.text);
    switch (item.kind) {
      case ItemKind::kStaticText: {
        long align = wxALIGN_LEFT;
        if ((item.style & 0x3) == kTextCentred) align = wxALIGN_CENTRE_HORIZONTAL;
        if ((item.style & 0x3) == kTextRight) align = wxALIGN_RIGHT;
        control->widget =
            new wxStaticText(this, wxID_ANY, wxString(), at, size, wxST_NO_AUTORESIZE | align);
        break;
      }
      case ItemKind::kPushButton:
      case ItemKind::kDefaultPushButton: {
        auto* button = new wxButton(this, wxID_ANY, text, at, size);
        if (item.kind == ItemKind::kDefaultPushButton) button->SetDefault();
        control->widget = button;
        break;
      }
      case ItemKind::kCheckBox:
        control->widget = new wxCheckBox(this, wxID_ANY, text, at, size);
        break;
      case ItemKind::kRadioButton: {
        // Radio buttons that follow one another form a group, as in the model.
        const bool first = control == &controls_.front() ||
                           std::prev(control)->item.kind != ItemKind::kRadioButton;
        control->widget = new wxRadioButton(this, wxID_ANY, text, at, size, first ? wxRB_GROUP : 0);
        break;
      }
      case ItemKind::kEditText: {
        long style = (item.style & kItemPassword) != 0 ? wxTE_PASSWORD : 0;
        auto* edit = new wxTextCtrl(this, wxID_ANY, wxString(), at, size, style);
        if ((item.style & kItemNumber) != 0) edit->SetValidator(wxTextValidator(wxFILTER_DIGITS));
        control->widget = edit;
        break;
      }
      case ItemKind::kProgressBar:
        control->widget = new ProgressBar(this, at, size);
        break;
      case ItemKind::kListBox:
        control->widget = new wxListBox(this, wxID_ANY, at, size, 0, nullptr, wxLB_SINGLE);
        break;
      case ItemKind::kGroupBox:
        control->widget = new wxStaticBox(this, wxID_ANY, text, at, size);
        break;
      case ItemKind::kIcon:
        control->widget = new wxStaticBitmap(this, wxID_ANY,
                                             ProgramIconBitmap(std::min(size.x, size.y)), at, size);
        break;
    }
    control->widget->SetSize(wxRect(at, size));
    Bind(*control);
  }
  WidenChoices();
}

// The toolkit's check mark takes more room than the one the templates were laid out for (that of
// Windows): a check box or radio button grows to fit its text where the room beside it is free,
// and to the height its mark needs (around its middle), which the toolkit warns of otherwise.
void PresentedWindow::WidenChoices() {
  const wxSize client = GetClientSize();
  for (Control& control : controls_) {
    if (!Checkable(control.item.kind)) continue;
    const wxSize best = control.widget->GetBestSize();
    wxRect rect = control.widget->GetRect();
    if (best.y > rect.height) {
      rect.y = std::max(0, rect.y - (best.y - rect.height + 1) / 2);
      rect.height = std::min(best.y, client.y - rect.y);
      control.widget->SetSize(rect);
    }
    if (best.x <= rect.width) continue;
    rect.width = std::min(best.x, client.x - rect.x);
    const bool free = std::none_of(controls_.begin(), controls_.end(), [&](const Control& other) {
      return &other != &control && other.item.kind != ItemKind::kGroupBox &&
             other.widget->GetRect().Intersects(rect);
    });
    if (free) control.widget->SetSize(rect);
  }
}

// Handlers pass the model's handle and item id to the driver. Values set from PresentItem raise
// none of the events bound here, so showing a state does not send it back as input.
void PresentedWindow::Bind(Control& control) {
  const int id = control.item.id;
  switch (control.item.kind) {
    case ItemKind::kPushButton:
    case ItemKind::kDefaultPushButton:
      control.widget->Bind(wxEVT_BUTTON,
                           [this, id](wxCommandEvent&) { driver::Press(handle_, id); });
      break;
    case ItemKind::kCheckBox:
      control.widget->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent& event) {
        driver::SetChecked(handle_, id, event.IsChecked());
      });
      break;
    case ItemKind::kRadioButton:
      control.widget->Bind(wxEVT_RADIOBUTTON,
                           [this, id](wxCommandEvent&) { driver::SetChecked(handle_, id, true); });
      break;
    case ItemKind::kEditText: {
      // The handler needs the whole Control, for its pending text, and keeps this pointer as long
      // as the widget lives.
      Control* edit = &control;
      control.widget->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent&) { OnTyped(*edit); });
      break;
    }
    case ItemKind::kListBox: {
      // Lists only show lines: a click selects nothing.
      auto* list = static_cast<wxListBox*>(control.widget);
      list->Bind(wxEVT_LISTBOX, [list](wxCommandEvent&) { list->SetSelection(wxNOT_FOUND); });
      break;
    }
    default:
      break;
  }
}

void PresentedWindow::OnTyped(Control& control) {
  auto* edit = static_cast<wxTextCtrl*>(control.widget);
  const wxString value = edit->GetValue();
  std::u32string chars;
  for (wxUniChar c : value) chars += static_cast<char32_t>(c.GetValue());
  ToHandheldResult typed = ToHandheld(chars);
  if (typed.refused) {
    // Stored texts hold one byte a character: what the handheld's set lacks cannot be typed.
    const wxString refused(wxUniChar(static_cast<wxUint32>(*typed.refused)));
    // ChangeValue raises no text event, so this does not call OnTyped again. The field returns to
    // the text still on its way to the model or, with none pending, to the model's last text.
    edit->ChangeValue(ToWx(control.typed.value_or(control.last.text)));
    edit->SetInsertionPointEnd();
    wxBell();
    // Put off until this event is over, so that the modal box does not run its own loop inside the
    // text handler.
    CallAfter([this, refused] {
      wxMessageBox("The character \"" + refused + "\" cannot be stored on the handheld.",
                   GetTitle(), wxOK | wxICON_WARNING, this);
    });
    return;
  }
  if ((control.item.style & kItemNumber) != 0) {
    std::erase_if(typed.bytes, [](char c) { return c < '0' || c > '9'; });  // as the model keeps it
  }
  // Set before the driver is called: while it is set, PresentItem does not write an older text of
  // the model over what was typed.
  control.typed = typed.bytes;
  driver::Type(handle_, control.item.id, typed.bytes);
}

// Enter and Escape end here, without Skip, so the toolkit does not act on them as well; other keys
// pass on to the control.
void PresentedWindow::OnKey(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      driver::PressEnter(handle_);
      return;
    case WXK_ESCAPE:
      driver::PressEscape(handle_);
      return;
    default:
      event.Skip();
  }
}

void PresentedWindow::OnContextMenu(wxContextMenuEvent& event) {
  if (menu_.empty()) {
    event.Skip();
    return;
  }
  wxMenu menu;
  for (std::size_t i = 0; i < menu_.size(); ++i) {
    menu.Append(wxID_HIGHEST + 1 + static_cast<int>(i), ToWx(menu_[i].text));
  }
  const std::vector<detail::MenuItem> items = menu_;  // the model may change it meanwhile
  // Undoes the numbering above: the third entry has the id wxID_HIGHEST + 3 and gives 2. A menu
  // closed without a choice returns wxID_NONE, which comes out negative and fails the range test.
  const int chosen = GetPopupMenuSelectionFromUser(menu) - wxID_HIGHEST - 1;
  if (chosen >= 0 && chosen < static_cast<int>(items.size())) {
    driver::ChooseMenuItem(handle_, items[chosen].command);
  }
}

void PresentedWindow::ShowLabel(Control& control, const std::string& text) {
  control.label = text;
  const wxString shown = ToWx(text);
  switch (control.item.kind) {
    case ItemKind::kStaticText: {
      auto* label = static_cast<wxStaticText*>(control.widget);
      label->SetLabel(shown);
      // Static texts wrap at their width: the templates give several lines of text one item.
      if (label->GetTextExtent(label->GetLabelText()).x > label->GetSize().x) {
        label->Wrap(label->GetSize().x);
      }
      break;
    }
    case ItemKind::kEditText: {
      auto* edit = static_cast<wxTextCtrl*>(control.widget);
      if (edit->GetValue() != shown) edit->ChangeValue(shown);
      break;
    }
    case ItemKind::kProgressBar:
    case ItemKind::kListBox:
    case ItemKind::kIcon:
      break;
    default:
      control.widget->SetLabel(shown);
  }
}

void PresentedWindow::PresentItem(Control& control, const detail::ItemState& state) {
  const bool first = !control.presented;
  if (control.typed && state.text == *control.typed) control.typed.reset();
  // What a person typed stays while it is on its way to the model.
  if ((first || state.text != control.last.text) && !control.typed) ShowLabel(control, state.text);
  if (first || state.enabled != control.last.enabled) control.widget->Enable(state.enabled);
  if (Checkable(state.kind) && (first || state.checked != control.last.checked)) {
    if (state.kind == ItemKind::kCheckBox) {
      static_cast<wxCheckBox*>(control.widget)->SetValue(state.checked);
    } else {
      static_cast<wxRadioButton*>(control.widget)->SetValue(state.checked);
    }
  }
  if (state.kind == ItemKind::kProgressBar) {
    auto* bar = static_cast<ProgressBar*>(control.widget);
    bar->SetRange(state.high - state.low);
    bar->SetValue(state.position - state.low);
  }
  if (state.kind == ItemKind::kListBox && (first || state.lines != control.last.lines)) {
    auto* list = static_cast<wxListBox*>(control.widget);
    wxArrayString lines;
    for (const std::string& line : state.lines) lines.Add(ToWx(line));
    list->Set(lines);
  }
  control.last = state;
  control.presented = true;
}

bool PresentedWindow::CanPassOnTo(const DialogTemplate& dialog, WindowHandle parent) const {
  return CanPassOn() && parent == nullptr && dialog.style == style_ && dialog.width == width_ &&
         dialog.height == height_;
}

void PresentedWindow::HideIfDue() {
  if (!hideBy_ || platform::RealClock().SteadyNow() < *hideBy_) return;
  hideBy_.reset();
  if (IsShown()) Show(false);
}

void PresentedWindow::PassOnTo(WindowHandle handle, const DialogTemplate& dialog) {
  handle_ = handle;
  hideBy_.reset();
  wasModal_ = false;
  menu_.clear();
  controls_.clear();
  DestroyChildren();
  caption_ = dialog.caption;
  SetTitle(ToWx(caption_));
  Build(dialog);
  painted_ = false;
  Refresh();
  // The keyboard's focus went with the old items: it goes to the first new one that takes it.
  SetFocus();
}

void PresentedWindow::Present(const WindowSnapshot& snapshot) {
  wasModal_ = wasModal_ || snapshot.modal;
  menu_ = snapshot.menu;
  if (snapshot.caption != caption_) {
    caption_ = snapshot.caption;
    SetTitle(ToWx(caption_));
  }
  const std::size_t count = std::min(controls_.size(), snapshot.items.size());
  for (std::size_t i = 0; i < count; ++i) PresentItem(controls_[i], snapshot.items[i]);
  // Buttons that share one place (Next and the finish button of the wizard) take turns: the
  // first one that can be pressed shows, or the first of them when none can.
  for (std::size_t i = 0; i < count; ++i) {
    Control& control = controls_[i];
    std::size_t shown = count;
    for (std::size_t j = 0; j < count; ++j) {
      if (!SameRect(controls_[j].item, control.item)) continue;
      if (shown == count) shown = j;
      if (snapshot.items[j].enabled) {
        shown = j;
        break;
      }
    }
    control.widget->Show(shown == i);
  }
  bool visible = snapshot.visible;
  if (!visible && IsShown() && wasModal_ && GetParent() == nullptr) {
    // Its modal call ended: the frame waits a moment for the next window to show in it.
    platform::Clock& real = platform::RealClock();
    if (!hideBy_) hideBy_ = platform::Deadline(kFrameHandOver, real).When();
    visible = real.SteadyNow() < *hideBy_;
  } else {
    hideBy_.reset();
  }
  if (visible && !placed_) {
    placed_ = true;
    if (GetParent() != nullptr) {
      CentreOnParent();
    } else {
      Centre();
    }
  }
  if (visible != IsShown()) {
    painted_ = false;
    Show(visible);
    if (visible) Raise();
  }
  // A modal dialog keeps its owner from taking input while it shows.
  if (snapshot.modal && GetParent() != nullptr) GetParent()->Enable(!visible);
}

ShownWindow PresentedWindow::Read() const {
  ShownWindow window;
  window.caption = FromWx(GetTitle());
  window.shown = IsShown();
  window.hasCloseBox = hasCloseBox_;
  window.hasMinimiseBox = hasMinimiseBox_;
  window.hasIcon = HasIcon();
  window.fontFace = GetFont().GetFaceName().utf8_string();
  GetClientSize(&window.clientWidth, &window.clientHeight);
  for (const detail::MenuItem& entry : menu_) window.menu.push_back(entry.text);
  for (const Control& control : controls_) {
    ShownItem item;
    item.id = control.item.id;
    item.kind = control.item.kind;
    const wxWindow* widget = control.widget;
    item.shown = widget->IsShown();
    item.enabled = widget->IsEnabled();
    const wxRect rect = widget->GetRect();
    item.x = rect.x;
    item.y = rect.y;
    item.width = rect.width;
    item.height = rect.height;
    wxString label;
    switch (control.item.kind) {
      case ItemKind::kStaticText: {
        // Wrapping turned spaces into line breaks; read the text as it was given.
        label = Unwrapped(widget->GetLabel(), ToWx(control.label));
        const wxArrayString lines =
            wxSplit(wxControl::RemoveMnemonics(widget->GetLabel()), '\n', 0);
        for (const wxString& line : lines) {
          item.textWidth = std::max(item.textWidth, GetTextExtent(line).x);
        }
        item.textHeight = static_cast<int>(lines.size()) * GetCharHeight();
        break;
      }
      case ItemKind::kEditText:
        label = static_cast<const wxTextCtrl*>(widget)->GetValue();
        break;
      case ItemKind::kCheckBox:
        label = widget->GetLabel();
        item.checked = static_cast<const wxCheckBox*>(widget)->GetValue();
        item.textWidth = widget->GetBestSize().x;
        item.textHeight = GetTextExtent(wxControl::RemoveMnemonics(widget->GetLabel())).y;
        break;
      case ItemKind::kRadioButton:
        label = widget->GetLabel();
        item.checked = static_cast<const wxRadioButton*>(widget)->GetValue();
        item.textWidth = widget->GetBestSize().x;
        item.textHeight = GetTextExtent(wxControl::RemoveMnemonics(widget->GetLabel())).y;
        break;
      case ItemKind::kProgressBar: {
        const auto* bar = static_cast<const ProgressBar*>(widget);
        item.gaugeRange = bar->GetRange();
        item.gaugeValue = bar->GetValue();
        break;
      }
      case ItemKind::kIcon: {
        const wxBitmap picture = static_cast<const wxStaticBitmap*>(widget)->GetBitmap();
        if (picture.IsOk()) {
          item.textWidth = picture.GetWidth();
          item.textHeight = picture.GetHeight();
        }
        break;
      }
      case ItemKind::kListBox: {
        const auto* list = static_cast<const wxListBox*>(widget);
        item.lineCount = static_cast<int>(list->GetCount());
        wxArrayInt selections;
        item.selectedLines = list->GetSelections(selections);
        break;
      }
      default: {
        label = widget->GetLabel();
        const wxSize extent = GetTextExtent(wxControl::RemoveMnemonics(widget->GetLabel()));
        item.textWidth = extent.x;
        item.textHeight = extent.y;
      }
    }
    item.text = FromWx(label);
    window.items.push_back(std::move(item));
  }
  return window;
}

}  // namespace ui::presenter
