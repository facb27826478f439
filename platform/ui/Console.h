// Where the layer speaks to a person: standard error. On a terminal it also keeps the one-line
// picture of a progress window at the bottom, redrawn in place at most about 20 times a second
// (the last state is always drawn), and lines printed meanwhile go above it.
#pragma once

#include <string_view>

#include "platform/ui/ProgressLine.h"

namespace ui::detail {

// Whether standard error (or the test's target) is a terminal.
bool ConsoleIsTerminal();
// The descriptor of that terminal, -1 when the console is none.
int ConsoleTerminalFd();

// One line for a person: a message box, a script fault, a dialog that ended alone.
void ConsolePrint(std::string_view line);
// Text for standard output, written around the progress line.
void ConsoleOutput(std::string_view text);
// The terminal's bell; nothing without a terminal.
void ConsoleBell();

// Shows or updates the progress line; EndProgressLine draws its last state and ends it with a
// line feed. Only called while the console is a terminal.
void ShowProgressLine(const ProgressLine& line);
void EndProgressLine();
// At a Ctrl-C: ends the line as it stands (the terminal's "^C" after it) and draws it again only
// when its state changes.
void ReleaseProgressLine();

// For tests: write to fd instead of standard error, as a terminal of that width or as a plain
// file. RestoreConsole puts standard error back.
void SetConsoleForTesting(int fd, bool terminal, int columns);
void RestoreConsole();

}  // namespace ui::detail
