// setup's windows laid out for real from their templates in this process: the please-wait window
// and every page of the wizard.
#include <gtest/gtest.h>

#include "platform/ui/wx/tests/ShownWindows.h"
#include "setup/SetupTemplates.h"

namespace ui::presenter {
namespace {

class SetupWindowLayoutTest : public ShownWindowsTest {};

TEST_F(SetupWindowLayoutTest, ThePleaseWaitWindow) {
  const ShownWindow shown = Show(setup::HotSyncDialogTemplate(), "131-please-wait");
  EXPECT_FALSE(shown.hasCloseBox);
  Close();
}

TEST_F(SetupWindowLayoutTest, EverySetupPage) {
  struct Page {
    const DialogTemplate& page;
    const char* picture;
  };
  const Page pages[] = {
      {setup::WelcomePageTemplate(), "107-welcome"},
      {setup::LocationPageTemplate(), "108-location"},
      {setup::ProxyServerPageTemplate(), "109-proxy"},
      {setup::SummaryPageTemplate(), "110-summary"},
      {setup::DonePageTemplate(), "111-done"},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.picture);
    const bool last = page.page.id == setup::kDonePage;
    const ShownWindow shown =
        Show(setup::WizardWindowTemplate(page.page), page.picture, [last](WindowHandle window) {
          AddListLine(window, setup::kSummaryList, "Install location: /opt/pellor");
          AddListLine(window, setup::kSummaryList, "Proxy server: none");
          if (last) {
            EnableItem(window, setup::kNextButton, false);
            EnableItem(window, setup::kFinishButton, true);
            SetItemText(window, setup::kFinishButton, "Done");
          }
        });
    // Next and finish share a place: the one that can be pressed shows.
    const ShownItem* shownButton =
        ShownItemOf(shown, last ? setup::kFinishButton : setup::kNextButton);
    ASSERT_NE(shownButton, nullptr);
    EXPECT_EQ(shownButton->text, last ? "Done" : "Next >");
    EXPECT_EQ(ShownItemOf(shown, last ? setup::kNextButton : setup::kFinishButton), nullptr);
    if (const ShownItem* list = ShownItemOf(shown, setup::kSummaryList);
        list != nullptr && page.page.id == setup::kSummaryPage) {
      EXPECT_EQ(list->lineCount, 2);
      EXPECT_EQ(list->selectedLines, 0);
    }
    Close();
  }
}

}  // namespace
}  // namespace ui::presenter
