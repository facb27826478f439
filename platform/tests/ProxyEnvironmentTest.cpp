#include <gtest/gtest.h>

#include <string>

#include "platform/ProxyEnvironment.h"
#include "testsupport/ScopedEnvironment.h"

namespace platform {
namespace {

using testsupport::ScopedVariable;

TEST(ProxyEnvironmentTest, TheLowerCaseNameFirstAndAnEmptyValueIsUnset) {
  const struct {
    const char* lower;
    const char* upper;
    const char* proxy;  // null: none
  } cases[] = {
      {nullptr, nullptr, nullptr},
      {"http://a:1", "http://b:2", "http://a:1"},
      {"", "http://b:2", "http://b:2"},
      {nullptr, "b:2", "b:2"},
      {"", "", nullptr},
  };
  for (const auto& c : cases) {
    const ScopedVariable lower("http_proxy", c.lower);
    const ScopedVariable upper("HTTP_PROXY", c.upper);
    const ScopedVariable noLower("no_proxy", c.lower);
    const ScopedVariable noUpper("NO_PROXY", c.upper);
    const char* proxy = HttpProxyVariable();
    const char* noProxy = NoProxyVariable();
    if (c.proxy == nullptr) {
      EXPECT_EQ(proxy, nullptr);
      EXPECT_EQ(noProxy, nullptr);
    } else {
      ASSERT_NE(proxy, nullptr);
      EXPECT_EQ(std::string(proxy), c.proxy);
      ASSERT_NE(noProxy, nullptr);
      EXPECT_EQ(std::string(noProxy), c.proxy);
    }
  }
}

TEST(ProxyEnvironmentTest, AUserAndPasswordAreNeverKept) {
  const struct {
    const char* server;
    const char* kept;
  } cases[] = {
      {"http://me:secret@proxy:3128/", "http://proxy:3128/"},
      {"me@proxy:3128", "proxy:3128"},
      {"http://a@b@proxy", "http://proxy"},
      {"proxy:3128/path@x", "proxy:3128/path@x"},  // an @ after the host is no user
      {"http://proxy.example:8080", "http://proxy.example:8080"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutUserInfo(c.server), c.kept) << c.server;
}

}  // namespace
}  // namespace platform
