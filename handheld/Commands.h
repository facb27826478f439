// The commands of the handheld program, one function each: each checks its own operands and
// values before the handheld is taken, then does its work; each answers the exit status.
#pragma once

#include "handheld/CommandLine.h"

namespace handheld {

int AddStockCommand(const Invocation& invocation);     // add-stock SYMBOL [--list N] [--date D]
int EditStockCommand(const Invocation& invocation);    // edit-stock SYMBOL [--list N] [--date D]
int RemoveStockCommand(const Invocation& invocation);  // remove-stock SYMBOL
int NoteCommand(const Invocation& invocation);         // note SYMBOL DATE TEXT [--weekly]
int RenameListCommand(const Invocation& invocation);   // rename-list N NAME
int ShowCommand(const Invocation& invocation);         // show [DATABASE] [--json] [--last N]
int ChartCommand(const Invocation& invocation);        // chart SYMBOL | --all [--weekly] ...

}  // namespace handheld
