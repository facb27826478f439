#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/ChildProcess.h"
#include "testsupport/Sandbox.h"

namespace ui::testing {
namespace {

// The probe in a process of its own, as the choice of windows is made once a process.
class WindowLibraryTest : public testsupport::Sandbox {
 protected:
  testsupport::ProgramRun Probe(std::vector<std::string> variables) {
    // The toolkit's own allocations live as long as the process.
    variables.push_back("ASAN_OPTIONS=detect_leaks=0");
    const std::vector<std::string> environment = testsupport::SandboxedEnvironment(
        Root(), {"DISPLAY=", "WAYLAND_DISPLAY=", "PELLOR_UI", "LD_LIBRARY_PATH=", "ASAN_OPTIONS="},
        variables);
    return testsupport::RunProgram({WINDOW_PROBE}, &environment, PathOf("probe"));
  }
};

// Without a display, or told to stay headless, a process never maps the toolkit, even in a
// build that has real windows.
TEST_F(WindowLibraryTest, HeadlessProcessesMapNoToolkit) {
  for (const auto& variables : std::vector<std::vector<std::string>>{
           {}, {"DISPLAY=:987", "PELLOR_UI=headless"}, {"WAYLAND_DISPLAY=", "DISPLAY="}}) {
    SCOPED_TRACE(variables.empty() ? "no display" : variables.front());
    const testsupport::ProgramRun run = Probe(variables);
    EXPECT_EQ(run.status, 0) << testsupport::Describe(run);
    EXPECT_EQ(run.out, "active 0 toolkit 0\n");
    EXPECT_EQ(run.err, "");
  }
}

#ifdef WINDOW_LIBRARY
// A display the toolkit cannot open, and a layer without its window library beside it: both
// stay headless and say why in one line.
TEST_F(WindowLibraryTest, WindowsThatCannotBeShownFallBackToHeadlessWithALine) {
  const std::string alone = PathOf("alone");
  std::filesystem::create_directories(alone);
  for (const char* library : {UI_LIBRARY, CLOCK_LIBRARY}) {
    std::filesystem::copy_file(library,
                               alone + "/" + std::filesystem::path(library).filename().string());
  }
  const testsupport::ProgramRun unusable = Probe({"DISPLAY=:987"});
  EXPECT_EQ(unusable.status, 0) << testsupport::Describe(unusable);
  EXPECT_EQ(unusable.out, "active 0 toolkit 1\n");
  EXPECT_NE(
      unusable.err.find("real windows: the display cannot be used; the windows stay headless\n"),
      std::string::npos)
      << unusable.err;

  const testsupport::ProgramRun missing = Probe({"DISPLAY=:987", "LD_LIBRARY_PATH=" + alone});
  EXPECT_EQ(missing.status, 0) << testsupport::Describe(missing);
  EXPECT_EQ(missing.out, "active 0 toolkit 0\n");
  const std::string line = "real windows: cannot load " + alone + "/libpelloruiwx.so: ";
  EXPECT_TRUE(missing.err.starts_with(line)) << missing.err;
  EXPECT_TRUE(missing.err.ends_with("; the windows stay headless\n")) << missing.err;
}
#endif

}  // namespace
}  // namespace ui::testing
