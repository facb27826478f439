// A window manager on the virtual X server for the whole test program, so that the programs'
// windows get frames and title bars, as a person's desktop gives them, and the pictures show them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "testsupport/ChildProcess.h"

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Whether a window manager runs: it names its check window on the root window.
bool WindowManagerRuns() {
  Display* display = ::XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Atom check = ::XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found =
      ::XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
      type == XA_WINDOW && count == 1;
  if (data != nullptr) ::XFree(data);
  ::XCloseDisplay(display);
  return found;
}

class WindowManager : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display != nullptr && *display != '\0') << "run under xvfb-run";
    output_ = (std::filesystem::temp_directory_path() /
               ("pellor-window-manager-" + std::to_string(::getpid())))
                  .string();
    pid_ = testsupport::StartProgram({PELLOR_WINDOW_MANAGER, "--sm-disable"}, nullptr, output_);
    ASSERT_GT(pid_, 0) << PELLOR_WINDOW_MANAGER;
    // A loaded machine may take a while to start it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!WindowManagerRuns()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGTERM);
        const testsupport::ProgramRun run = testsupport::WaitProgram(pid_, output_, 5000);
        pid_ = -1;
        RemoveOutput();
        FAIL() << "the window manager did not start on " << display << ": "
               << testsupport::Describe(run);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void TearDown() override {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    testsupport::WaitProgram(pid_, output_, 5000);
    RemoveOutput();
  }

 private:
  void RemoveOutput() {
    std::error_code ignored;
    std::filesystem::remove(output_ + ".out", ignored);
    std::filesystem::remove(output_ + ".err", ignored);
  }

  pid_t pid_ = -1;
  std::string output_;
};

[[maybe_unused]] ::testing::Environment* const kWindowManager =
    ::testing::AddGlobalTestEnvironment(new WindowManager);

}  // namespace
