// A temporary folder for each test that touches files, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// Gives each test a new folder under TMPDIR, or /tmp when that is unset or empty, and deletes it
// afterwards. The file helpers take names relative to it, so a fixture overriding SetUp must call
// this one first.
class Sandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pellor-test-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so pattern then holds the real folder name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern + "/";
  }

  void TearDown() override {
    std::error_code ignored;
    // Without owner rights on the folder, which a test may have taken away, remove_all could not
    // delete its entries.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  // The sandbox folder, ending in "/".
  const std::string& Root() const { return root_; }
  std::string PathOf(const std::string& name) const { return root_ + name; }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << name;
  }

  std::string ReadFile(const std::string& name) const {
    // A missing file reads as an empty string; Exists tells it from an empty file.
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& name) const {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(PathOf(name), ignored));
  }

 private:
  std::string root_;
};

}  // namespace testsupport
