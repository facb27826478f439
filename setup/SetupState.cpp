/*
 * Shows message boxes under the program's caption, owned by state.wizard.
 */
#include "setup/SetupState.h"

namespace setup {

int ShowMessage(const SetupState& state, std::string_view text, std::uint32_t flags) {
  return ui::MessageBox(state.wizard, text, state.caption, flags);
}

}  // namespace setup
