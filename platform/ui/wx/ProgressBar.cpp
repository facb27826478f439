/*
 * Draws a progress bar from a stored range and value: the setters request a repaint only on a
 * change, and painting turns the two into a filled width.
 */
#include "platform/ui/wx/ProgressBar.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>

namespace ui::presenter {

ProgressBar::ProgressBar(wxWindow* parent, const wxPoint& at, const wxSize& size)
    : wxWindow(parent, wxID_ANY, at, size, wxBORDER_NONE) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
}

void ProgressBar::SetRange(int range) {
  // At least 1, because OnPaint divides by the range.
  range = std::max(1, range);
  if (range == range_) return;
  range_ = range;
  Refresh();
}

void ProgressBar::SetValue(int value) {
  if (value == value_) return;
  value_ = value;
  Refresh();
}

void ProgressBar::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  const bool enabled = IsEnabled();
  // A sunken well as the window's background, filled from the left as far as the position goes.
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.DrawRectangle(0, 0, size.x, size.y);
  const int inner = size.x - 4;
  // Clamped only for drawing, so GetValue still returns a value set outside the range.
  const int done = std::clamp(value_, 0, range_);
  // Widened before multiplying, so a large range cannot overflow int; a width of 104 at 25 of 50
  // fills 100 * 25 / 50 = 50 pixels.
  const int filled =
      inner <= 0 ? 0 : static_cast<int>(static_cast<long long>(inner) * done / range_);
  if (filled > 0 && size.y > 4) {
    const wxColour fill =
        wxSystemSettings::GetColour(enabled ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_GRAYTEXT);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(2, 2, filled, size.y - 4);
  }
}

}  // namespace ui::presenter
