// The fundamentals pages of a host as the accelerator reads them: its own four page readers, one
// after the other on one page reader, into a fresh fundamentals block.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "stockdata/Fundamentals.h"
#include "stockdata/MarketHosts.h"
#include "stockdata/MsnPages.h"
#include "stockdata/PageReader.h"

namespace markettest {

// Each page must come with status 200 (expectStatus 0: whatever comes).
inline stockdata::Fundamentals ReadFundamentals(int port, const std::string& symbol,
                                                int expectStatus = 200) {
  stockdata::MarketHosts hosts;
  hosts.fundamentalsHost.Assign("127.0.0.1:" + std::to_string(port));
  stockdata::Fundamentals block;
  stockdata::PageReader page;
  const auto check = [&](const char* name) {
    if (expectStatus != 0) {
      EXPECT_EQ(page.StatusCode(), expectStatus) << name << " " << symbol;
    }
  };
  stockdata::ReadHighlightsPage(page, hosts, symbol.c_str(), block);
  check("highlights");
  stockdata::ReadTenYearPage(page, hosts, symbol.c_str(), block);
  check("ten-year");
  stockdata::ReadOwnershipPage(page, hosts, symbol.c_str(), block);
  check("ownership");
  stockdata::ReadProfilePage(page, hosts, symbol.c_str(), block);
  check("profile");
  return block;
}

}  // namespace markettest
