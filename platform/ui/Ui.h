// The UI layer: the windows of every program go through these calls, shaped like the Win32 ones
// they stand for. Dialogs are built from templates kept beside each program (DialogTemplate.h).
// The layer is one shared library (libpellorui.so), so a process has one instance of it even
// when a conduit loaded with dlopen uses it.
//
// Backend: headless, a complete in-memory model of every window and control. Tests drive it
// through ui/Driver.h; a script named in PELLOR_UI_SCRIPT drives whole programs from outside.
// On a terminal a modeless window with a progress bar is drawn as one line on standard error,
// Ctrl-C presses its Cancel button (id 2), and message boxes are printed.
// With a display (and -DPELLOR_WX=ON) the model's windows are also shown by wxWidgets on the
// program's main thread (platform/ui/wx).
//
// Threads: every call may come from any thread (a worker updates the progress window while its
// owner yields). Input for a window (script actions, Ctrl-C, timers) reaches its procedure only
// on the thread that created it, inside PumpMessages or DialogBox; creation, destruction and
// SendCommand run the procedure on the calling thread. With real windows the toolkit runs on the
// program's main thread: another thread's change to a window of the main thread returns once the
// main thread has shown it, and its message boxes, bell and busy cursor are run there, waited for
// as a Win32 SendMessage is; the main thread serves them inside PumpMessages and DialogBox.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/ui/DialogTemplate.h"

namespace ui {

struct Window;
using WindowHandle = Window*;

// Messages a dialog procedure receives.
enum class Message {
  kInitDialog,  // after the controls exist, before the window is shown
  kCommand,     // a button pressed (or Enter / Escape: the default button / id 2); item = its id
  kTimer,       // a timer of the window ran out; item = the timer's id
  kClose,       // the window's close box; item 0
  kDestroy,     // the window is about to go; item 0
};

// The usual results and button ids.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Answers 0 (or false) to let the layer do its default work, non-zero when it handled the
// message. The default work: kClose presses id 2 in a modal dialog; nothing else.
using DialogProcedure = std::intptr_t (*)(WindowHandle window, Message message, int item,
                                          void* userData);

// Creates a modeless dialog, visible at once when its style has kStyleVisible; null when the
// template is unusable. parent may be null.
WindowHandle CreateDialogWindow(const DialogTemplate& dialog, WindowHandle parent,
                                DialogProcedure procedure, void* userData);
// Runs a modal dialog until EndDialog and answers the value given there. A dialog that nothing
// can answer (no script action left, no timer, no terminal) ends as if Escape were pressed.
std::intptr_t DialogBox(const DialogTemplate& dialog, WindowHandle parent,
                        DialogProcedure procedure, void* userData);
void EndDialog(WindowHandle window, std::intptr_t result);
void DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

void* GetUserData(WindowHandle window);
int DialogId(WindowHandle window);

// Item texts: of static texts, buttons, check boxes and edit fields. SetItemText answers false
// when the window has no such item.
bool SetItemText(WindowHandle window, int item, std::string_view text);
std::string GetItemText(WindowHandle window, int item);
// Into a fixed buffer as GetDlgItemText does: cut to size - 1 and terminated; answers the length.
int GetItemText(WindowHandle window, int item, char* buffer, int size);

void EnableItem(WindowHandle window, int item, bool enabled);
bool IsItemEnabled(WindowHandle window, int item);
void CheckItem(WindowHandle window, int item, bool checked);
bool IsItemChecked(WindowHandle window, int item);

// The standard progress control: range 0-100 and position 0 until set.
void SetProgressRange(WindowHandle window, int item, int low, int high);
void SetProgressPosition(WindowHandle window, int item, int position);

// List boxes.
void ClearList(WindowHandle window, int item);
void AddListLine(WindowHandle window, int item, std::string_view line);
int ListLineCount(WindowHandle window, int item);

// Timers of a window: kTimer with the timer's id every interval, while the owner pumps.
void SetTimer(WindowHandle window, int timer, std::uint32_t intervalMs);
void KillTimer(WindowHandle window, int timer);

// Appends an item to the window's menu (AppendMenu on its system menu): choosing it sends
// kCommand with the command as its item. Real windows offer the menu on a right click in the
// window, as GTK leaves the window manager's own menu out of a program's reach.
void AppendWindowMenuItem(WindowHandle window, int command, std::string_view text);

// Message boxes. Flags choose the buttons; the answer is the id of the button chosen. Unattended,
// a box takes its default button: the first, or the second with kMessageDefaultButton2.
inline constexpr std::uint32_t kMessageOk = 0x0;
inline constexpr std::uint32_t kMessageOkCancel = 0x1;
inline constexpr std::uint32_t kMessageYesNo = 0x4;
inline constexpr std::uint32_t kMessageIconError = 0x10;
inline constexpr std::uint32_t kMessageIconQuestion = 0x20;
inline constexpr std::uint32_t kMessageIconWarning = 0x30;
inline constexpr std::uint32_t kMessageIconInformation = 0x40;
inline constexpr std::uint32_t kMessageDefaultButton2 = 0x100;
int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
               std::uint32_t flags);

// Writes text to standard output for a person. A progress line on the terminal is cleared first
// and drawn again afterwards, so the two never run into each other.
void PrintOutput(std::string_view text);

void Beep();
void SetBusyCursor(bool busy);

// Delivers what is waiting for the windows of the calling thread: script actions, a Ctrl-C,
// timers that ran out. The HotSync Manager calls it whenever a conduit yields.
void PumpMessages();

// Waits, lock released, as the clock in force's WaitUntil does, and also ends as soon as a call
// of another thread waits for this thread to serve it (MsgWaitForMultipleObjects waking for a
// sent message), so that the caller can pump at once. Answers ready() as it last stood, lock
// held. Headless, or on a thread other than the main one, no call ever waits for it.
bool MsgWaitUntil(std::unique_lock<std::mutex>& lock, platform::Signal& signal,
                  platform::SteadyTime deadline, const platform::Condition& ready);

// While the window shows and standard error is a terminal, a Ctrl-C there reaches the window as
// its close box, on its thread at its next pump (a progress line's Cancel comes first). A second
// Ctrl-C once the first has come stops the program as it would without the window. Answers
// whether a Ctrl-C now closes it (false without a terminal).
bool CloseOnInterrupt(WindowHandle window);

// Sends a button press to a window at once, on the calling thread (SendMessage of WM_COMMAND).
std::intptr_t SendCommand(WindowHandle window, int item);

}  // namespace ui
