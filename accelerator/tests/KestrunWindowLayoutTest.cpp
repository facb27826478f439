// Kestrun's window and its About box laid out for real from their templates in this process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accelerator/AcceleratorTemplates.h"
#include "platform/ui/wx/tests/ShownWindows.h"

namespace ui::presenter {
namespace {

class KestrunWindowLayoutTest : public ShownWindowsTest {};

TEST_F(KestrunWindowLayoutTest, KestrunsWindowAndItsAboutBox) {
  const ShownWindow main =
      Show(kestrun::MainDialogTemplate(), "102-kestrun", [](WindowHandle window) {
        AppendWindowMenuItem(window, kestrun::kAboutCommand, kestrun::kAboutMenuText);
      });
  EXPECT_TRUE(main.hasMinimiseBox);
  EXPECT_TRUE(main.hasCloseBox);
  // The window manager's menu is out of GTK's reach: a right click offers the item.
  EXPECT_EQ(main.menu, std::vector<std::string>{kestrun::kAboutMenuText});
  Close();
  Show(kestrun::AboutDialogTemplate(), "100-about");
  Close();
}

}  // namespace
}  // namespace ui::presenter
