/*
 * Builds the dialog templates of setup as data: five wizard pages, the please-wait window, and the
 * frame around a page. Each page function fills a function-local static through Page, which
 * supplies the common size, font and style, and returns a reference to it. WizardWindowTemplate
 * then copies a page, enlarges it and appends the four buttons. Item ids link these tables to the
 * code that reads and sets the controls, so an id must match between the two.
 */
#include "setup/SetupTemplates.h"

#include "platform/ui/Ui.h"

namespace setup {

namespace {

using ui::ItemKind;

// Static texts without an id of their own.
constexpr int kUnnamed = -1;

// The pages keep a margin of 7 units: full-width items start at 7 and are 221 wide, ending at 228
// of 235. WizardWindowTemplate derives the button row from the height, so a taller page moves the
// buttons down with it.
constexpr int kPageWidth = 235;
constexpr int kPageHeight = 156;
// A property page: a child window with a caption, in the set font.
constexpr std::uint32_t kPageStyle = 0x40C00040;
// The wizard's frame: popup, caption, system menu, modal frame, set font.
constexpr std::uint32_t kWizardStyle = 0x80C800C0;
// The please-wait window: popup, caption bar with a dialog frame and no system menu, modal
// frame, centred, set font. Shown at once without taking the focus.
constexpr std::uint32_t kHotSyncDialogStyle = 0x90C008C0;
// Text centred in its box.
constexpr std::uint32_t kCentred = 0x0001;

// Fills in what the five pages have in common. The items come by value and are moved into the
// template. Caption, style and height are replaced again when the page is wrapped in the wizard's
// frame.
ui::DialogTemplate Page(int id, std::vector<ui::ItemTemplate> items) {
  return ui::DialogTemplate{
      .id = id,
      .caption = kSetupCaption,
      .fontName = "MS Sans Serif",
      .fontSize = 8,
      .style = kPageStyle,
      .x = 0,
      .y = 0,
      .width = kPageWidth,
      .height = kPageHeight,
      .items = std::move(items),
  };
}

}  // namespace

// Built on the first call and kept until the program ends, like the other templates here, so the
// returned reference stays valid. The page has only static texts without an id, so nothing on it
// is kept between visits.
const ui::DialogTemplate& WelcomePageTemplate() {
  static const ui::DialogTemplate page = Page(
      kWelcomePage,
      {
          {ItemKind::kStaticText, kUnnamed, "Welcome to Pellor for PalmOS Setup!", 7, 7, 221, 12},
          {ItemKind::kStaticText, kUnnamed,
           "This program will guide you through the installation and configuration of Pellor.", 7,
           25, 221, 18},
          {ItemKind::kStaticText, kUnnamed,
           "To run Pellor, you will need at least the following on this PC:\n\n"
           "            - access to the Internet\n"
           "            - HotSync Manager 3.1.0 or later\n"
           "            - about 32KB of free disk space per stock",
           7, 50, 221, 44},
          {ItemKind::kStaticText, kUnnamed,
           "You will also need a handheld with at least the following:\n\n"
           "            - running PalmOS 3.5 or later\n"
           "            - support for colour or at least 16 levels of gray",
           7, 100, 221, 36},
      });
  return page;
}

// The edit box starts empty in the template; its text comes from the page's code, or from the kept
// values when the page is shown again. Its box ends at 78, which leaves 12 units before the
// explanation at 90.
const ui::DialogTemplate& LocationPageTemplate() {
  static const ui::DialogTemplate page = Page(
      kLocationPage,
      {
          {ItemKind::kStaticText, kUnnamed, "Install Conduit", 7, 7, 221, 12},
          {ItemKind::kStaticText, kUnnamed,
           "Setup will install the Pellor Conduit on your PC's hard disk at the following "
           "location.  If you would like to select a different hard disk or location, please "
           "make the appropriate change below.",
           7, 25, 221, 34},
          {ItemKind::kEditText, kInstallFolderEdit, "", 7, 64, 221, 14},
          {ItemKind::kStaticText, kUnnamed,
           "(A Conduit is software that runs on the PC that communicates with an application "
           "that runs on the handheld.  In this case, the Pellor Conduit acts on behalf of the "
           "Pellor handheld application to get stock information from the Internet.)",
           7, 90, 221, 42},
      });
  return page;
}

// Both edit boxes start disabled, to match the check box, which starts unchecked. The enabled
// state is kept along with the text and the check mark, so a later visit brings all three back
// together. The port box also carries the number style. The last row fills the page's width: the
// port box starts at 186 and ends at 228.
const ui::DialogTemplate& ProxyServerPageTemplate() {
  static const ui::DialogTemplate page = Page(
      kProxyServerPage,
      {
          {ItemKind::kStaticText, kUnnamed, "Proxy Server Configuration", 7, 7, 221, 12},
          {ItemKind::kStaticText, kUnnamed,
           "The Pellor Conduit accesses the Internet to retrieve stock information. If this "
           "computer is behind a firewall, Pellor needs to know what proxy server you are using.",
           7, 23, 221, 26},
          {ItemKind::kStaticText, kUnnamed,
           "Setup has automatically detected the following proxy server settings for this "
           "computer.  In most cases, this automatic detection is accurate.  However, if the "
           "information shown below is incorrect, please changed appropriately.",
           7, 52, 221, 34},
          {ItemKind::kCheckBox, kUseProxyCheck, "Use a Proxy Server", 7, 92, 100, 10},
          {ItemKind::kStaticText, kUnnamed, "Address:", 17, 110, 30, 8},
          {ItemKind::kEditText, kProxyAddressEdit, "", 50, 108, 110, 14, ui::kItemDisabled},
          {ItemKind::kStaticText, kUnnamed, "Port:", 166, 110, 18, 8},
          {ItemKind::kEditText, kProxyPortEdit, "", 186, 108, 42, 14,
           ui::kItemDisabled | ui::kItemNumber},
      });
  return page;
}

// The list fills the rest of the page, from 25 to 149, which leaves the 7-unit margin below it. It
// is empty here: the page's activation clears it and adds the lines, which is why the list is left
// out of the kept items.
const ui::DialogTemplate& SummaryPageTemplate() {
  static const ui::DialogTemplate page =
      Page(kSummaryPage,
           {
               {ItemKind::kStaticText, kUnnamed, "Setup and Configuration Summary", 7, 7, 221, 12},
               // Lines to read, none to select.
               {ItemKind::kListBox, kSummaryList, "", 7, 25, 221, 124},
           });
  return page;
}

// Like the first page it has only unnamed texts, so no code can address them one by one and there
// is nothing to restore.
const ui::DialogTemplate& DonePageTemplate() {
  static const ui::DialogTemplate page = Page(
      kDonePage,
      {
          {ItemKind::kStaticText, kUnnamed, "Installation Successful!", 7, 7, 221, 12},
          {ItemKind::kStaticText, kUnnamed,
           "You have successfully installed the Pellor application.  Don't forget to perform a "
           "HotSync after Setup has finished.",
           7, 25, 221, 26},
          {ItemKind::kStaticText, kUnnamed,
           "Trouble reports and suggestions are welcome: please send them to the contact address "
           "given where you downloaded Pellor.",
           7, 56, 221, 26},
          {ItemKind::kStaticText, kUnnamed,
           "The documentation is not included in the download; the full user's guide can be read "
           "on the page you downloaded Pellor from.",
           7, 86, 221, 26},
          {ItemKind::kStaticText, kUnnamed,
           "You may use your web browser to save the documentation on your hard disk or to "
           "print it.",
           7, 116, 221, 26},
      });
  return page;
}

// Stands outside the wizard, so it gets neither the page size nor the frame's buttons. The text
// has an id so that it can be replaced while the window is shown, as the uninstaller does. That id
// has the same number as the install folder's edit box, which is harmless because ids need to
// differ only within one window. The text sits in the middle: 7 units free at each side, 15 above
// and 15 below.
const ui::DialogTemplate& HotSyncDialogTemplate() {
  static const ui::DialogTemplate dialog{
      .id = kHotSyncDialog,
      .caption = kSetupCaption,
      .fontName = "MS Shell Dlg",
      .fontSize = 8,
      .style = kHotSyncDialogStyle,
      .x = 0,
      .y = 0,
      .width = 193,
      .height = 38,
      .items =
          {
              {ItemKind::kStaticText, kWaitText,
               "Please wait while Setup restarts the HotSync Manager", 7, 15, 179, 8, kCentred},
          },
  };
  return dialog;
}

// The button row starts 7 units below the page area, at 156 + 7 = 163. With buttons 14 high and a
// margin of 7 the window is 184 units high; its width stays that of the page.
ui::DialogTemplate WizardWindowTemplate(const ui::DialogTemplate& page) {
  constexpr int kButtonsAt = kPageHeight + 7;
  // Works on a copy, since the page is a shared static: appending to it directly would add another
  // set of buttons with each call.
  ui::DialogTemplate window = page;
  window.caption = kSetupCaption;
  window.style = kWizardStyle;
  window.height = kButtonsAt + 14 + 7;
  // The buttons end 7 units short of the right edge, as the page's own controls do. Finish takes
  // the place of Next on the page that shows it. None is the default button: Enter
  // comes as id 1, and the wizard presses Finish or Next, whichever is shown.
  window.items.push_back({ItemKind::kPushButton, kBackButton, "< Back", 74, kButtonsAt, 50, 14});
  window.items.push_back({ItemKind::kPushButton, kNextButton, "Next >", 124, kButtonsAt, 50, 14});
  // Same rectangle as Next, 124 to 174. It starts disabled, and SetWizardButtons later enables at
  // most one of the two.
  window.items.push_back(
      {ItemKind::kPushButton, kFinishButton, "Finish", 124, kButtonsAt, 50, 14, ui::kItemDisabled});
  // Uses the layer's own Cancel id, so the button and closing the window arrive as the same
  // command. It starts at 178, 4 units after Next, and ends at 228.
  window.items.push_back({ItemKind::kPushButton, ui::kIdCancel, "Cancel", 178, kButtonsAt, 50, 14});
  return window;
}

}  // namespace setup
