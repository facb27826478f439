// The programs' icon (resource 128), read from the pictures installed with the programs: found
// from this library's own folder, so that an installed tree and the build tree each find theirs
// wherever they were put, else in the user's and the system's icon theme. Without them, windows
// simply have no icon.
#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

namespace ui::presenter {

// Every size found (16, 32, 48, 128 pixels), for a window's title bar and task bar; empty when
// none was found. Read once, on the toolkit's thread.
const wxIconBundle& ProgramIcons();

// The icon drawn at a size of side by side pixels, from the nearest larger picture; a null
// bitmap when there is none.
wxBitmap ProgramIconBitmap(int side);

}  // namespace ui::presenter
