// The headless backend: there are no real windows to take pictures of.
#include "platform/ui/Snapshot.h"

namespace ui::presenter {

bool SnapshotsWanted() { return false; }
bool WriteSnapshot(WindowHandle, const std::string&, std::string&) { return true; }

}  // namespace ui::presenter
