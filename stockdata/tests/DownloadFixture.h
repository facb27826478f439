// What the price and split download tests share: a sandboxed cache folder, a test clock in a
// chosen time zone, the download messages as the conduit would log them, and answers for the
// loopback peer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileTimes.h"
#include "stockdata/DownloadLog.h"
#include "stockdata/MarketHosts.h"
#include "testsupport/CaptureServer.h"
#include "testsupport/LocalTimePoint.h"
#include "testsupport/Sandbox.h"
#include "testsupport/ScopedEnvironment.h"

namespace stockdata {

inline std::vector<std::string>& LoggedMessages() {
  static std::vector<std::string> messages;
  return messages;
}

inline void LogToList(const char* text) { LoggedMessages().push_back(text); }

using testsupport::LocalTimePoint;

// An answer as a server sends it: status line, headers, the empty line and the body.
inline testsupport::CaptureServer::Script Answer(const std::string& status, const std::string& body,
                                                 const std::string& type = "text/csv") {
  testsupport::CaptureServer::Script script;
  script.chunks = {"HTTP/1.0 " + status + "\r\nContent-Type: " + type +
                   "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};
  script.pause = std::chrono::milliseconds(0);
  return script;
}

inline testsupport::CaptureServer::Script Ok(const std::string& body) {
  return Answer("200 OK", body);
}

inline std::string ReadRealFile(const std::string& name) {
  std::ifstream in(std::string(REAL_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The request target of a recorded request: what follows "GET " on the request line.
inline std::string TargetOf(const std::string& request) {
  const std::size_t end = request.find(" HTTP/1.0\r\n");
  return request.rfind("GET ", 0) == 0 && end != std::string::npos ? request.substr(4, end - 4)
                                                                   : std::string();
}

class DownloadTest : public testsupport::Sandbox {
 protected:
  void SetUp() override {
    Sandbox::SetUp();
    LoggedMessages().clear();
    SetDownloadLogger(&LogToList);
  }
  void TearDown() override {
    SetDownloadLogger(nullptr);
    Sandbox::TearDown();
  }

  static MarketHosts HostsAt(const testsupport::CaptureServer& server) {
    MarketHosts hosts;
    hosts.quoteHost.Assign(server.Address());
    hosts.splitHost.Assign(server.Address());
    return hosts;
  }

  // A file left by an earlier download, last written `age` ago.
  void WriteOldFile(const std::string& name, const std::string& bytes, std::chrono::seconds age) {
    WriteFile(name, bytes);
    ASSERT_TRUE(platform::SetLastWriteTime(PathOf(name), clock_.Now() - age));
  }

  testsupport::ScopedTimeZone zone_{"UTC"};
  platform::TestClock clock_{LocalTimePoint(2007, 12, 4, 12, 0)};
  platform::ScopedClock scopedClock_{clock_};
};

}  // namespace stockdata
