// kestrun: the Pellor HotSync Accelerator.
#include <string>
#include <vector>

#include "accelerator/AcceleratorApp.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  kestrun::AcceleratorApp app;
  return app.Run(arguments);
}
