// Ctrl-C while a progress window is drawn on a terminal: the signal only sets a flag, and the
// window's own thread turns it into a press of Cancel at its next PumpMessages. A Ctrl-C that
// comes when Cancel was pressed already (or while one is still waiting) stops the program the
// way it would have stopped without the window, so a stuck program can still be ended.
#pragma once

namespace ui::detail::interrupt {

// Takes SIGINT over, keeping the disposition in force; Uninstall puts that one back.
void Install();
void Uninstall();
bool Installed();

// A Ctrl-C is waiting for the window's thread.
bool Pending();
// The waiting Ctrl-C has been handled (as a press of Cancel, or dropped as Cancel was grey).
void Delivered();
// Cancel was pressed some other way: the next Ctrl-C stops the program.
void CancelPressed();

}  // namespace ui::detail::interrupt
