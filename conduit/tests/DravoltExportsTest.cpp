// The conduit's exports as the HotSync Manager calls them, from the built dravolt.so.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "palm/Conduit.h"

namespace {

using GetConduitInfoFunction = std::int32_t (*)(std::int32_t kind, void* in, void* out,
                                                std::uint32_t* size);

// Loads the built library afresh for each test and reaches its exports by name through dlsym, so a
// missing or renamed export fails in SetUp before a test body runs.
class DravoltExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every undefined function at load, so a missing one fails here and not at a
    // later call.
    library_ = dlopen(DRAVOLT_CONDUIT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    name_ = reinterpret_cast<GetConduitNameFunction>(dlsym(library_, "GetConduitName"));
    version_ = reinterpret_cast<GetConduitVersionFunction>(dlsym(library_, "GetConduitVersion"));
    info_ = reinterpret_cast<GetConduitInfoFunction>(dlsym(library_, "GetConduitInfo"));
    ASSERT_NE(name_, nullptr);
    ASSERT_NE(version_, nullptr);
    ASSERT_NE(info_, nullptr);
    // OpenConduit is only looked up; calling it would start a conduit run.
    ASSERT_NE(dlsym(library_, "OpenConduit"), nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when the handle may still be null.
    if (library_ != nullptr) dlclose(library_);
  }

  void* library_ = nullptr;
  GetConduitNameFunction name_ = nullptr;
  GetConduitVersionFunction version_ = nullptr;
  GetConduitInfoFunction info_ = nullptr;
};

TEST_F(DravoltExportsTest, NameIsABoundedCopyAndVersionIs258) {
  char buffer[10];
  std::memset(buffer, 'x', sizeof buffer);
  // Room for three bytes gives "Pel"; the fourth byte must keep its 'x'.
  EXPECT_EQ(name_(buffer, 3), 0);
  EXPECT_EQ(std::string(buffer, 4), "Pelx");  // no terminator when the buffer is too small
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(name_(buffer, sizeof buffer), 0);
  // All ten bytes are compared: six letters, then zeros up to the end of the buffer.
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("Pellor\0\0\0\0", 10));
  EXPECT_EQ(version_(), 0x0102);
}

TEST_F(DravoltExportsTest, InformationAnswersEachKindAndNeverChangesTheSize) {
  struct Case {
    std::int32_t kind;
    bool withOutput;
    bool withSize;
    std::uint32_t size;
    std::int32_t result;
    std::uint32_t stored;  // the 32-bit value in the output afterwards
  };
  // Not zero, because kind 2 stores 0 and that write must differ from no write.
  constexpr std::uint32_t kUntouched = 0xA5A5A5A5;
  const Case cases[] = {
      {1, false, false, 4, 0x1071, kUntouched},  // the output is tested first
      {1, true, false, 4, 0x1077, kUntouched},  {1, true, true, 4, 0, 0x10000000},
      {1, true, true, 8, 0x1073, kUntouched},   {2, true, true, 4, 0, 0},
      {2, true, true, 8, 0x1073, kUntouched},   {3, true, true, 4, 0x1070, kUntouched},
      {-1, true, true, 4, 0x1070, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " size " + std::to_string(c.size));
    // The second word catches a write past the first four bytes, even when the caller claims
    // eight.
    std::uint32_t output[2] = {kUntouched, kUntouched};
    std::uint32_t size = c.size;
    EXPECT_EQ(info_(c.kind, nullptr, c.withOutput ? output : nullptr, c.withSize ? &size : nullptr),
              c.result);
    EXPECT_EQ(output[0], c.stored);
    EXPECT_EQ(output[1], kUntouched);
    EXPECT_EQ(size, c.size);
  }

  char name[8];
  std::memset(name, 'x', sizeof name);
  std::uint32_t size = 4;
  // Four of the six letters fit: "Pell" without a terminator, and size stays 4 instead of
  // reporting the full length.
  EXPECT_EQ(info_(0, nullptr, name, &size), 0);
  EXPECT_EQ(std::string(name, 5), "Pellx");
  EXPECT_EQ(size, 4u);
}

}  // namespace
