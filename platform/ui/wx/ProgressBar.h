// The standard progress control, drawn here at the height its template gives it: the toolkit's
// own bar is a thin line whatever room it is given.
#pragma once

#include <wx/window.h>

namespace ui::presenter {

class ProgressBar : public wxWindow {
 public:
  ProgressBar(wxWindow* parent, const wxPoint& at, const wxSize& size);

  void SetRange(int range);
  int GetRange() const { return range_; }
  void SetValue(int value);
  int GetValue() const { return value_; }

 private:
  void OnPaint();

  int range_ = 100;
  int value_ = 0;
};

}  // namespace ui::presenter
