// Asks the layer whether it shows real windows, as a program's first window does, and prints
// the answer with whether the toolkit is mapped into the process: "active 0|1 toolkit 0|1".
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/ui/Presenter.h"

int main() {
  const bool active = ui::presenter::Active();
  std::ifstream maps("/proc/self/maps");
  bool toolkit = false;
  for (std::string line; std::getline(maps, line);) {
    if (line.find("libwx_") != std::string::npos || line.find("libgtk-") != std::string::npos) {
      toolkit = true;
    }
  }
  std::printf("active %d toolkit %d\n", active ? 1 : 0, toolkit ? 1 : 0);
  return 0;
}
