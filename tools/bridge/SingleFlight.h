// One fetch for concurrent requests: while one caller runs the fetch of a key, the others asking
// for the same key wait for it and take its result.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clock.h"

namespace bridge {

template <class Result>
class SingleFlight {
 public:
  // The result of fetch, run here or by the caller that was already running it for the key (then
  // waited is true).
  Result Run(const std::string& key, const std::function<Result()>& fetch, bool* waited) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (const auto flying = flights_.find(key); flying != flights_.end()) {
      const std::shared_ptr<Flight> flight = flying->second;
      platform::CurrentClock().WaitUntil(lock, landed_, platform::Deadline::Never().When(),
                                         [&] { return flight->done; });
      *waited = true;
      return flight->result;
    }
    auto flight = std::make_shared<Flight>();
    flights_[key] = flight;
    lock.unlock();
    Result result = fetch();
    lock.lock();
    flight->result = result;
    flight->done = true;
    flights_.erase(key);
    landed_.NotifyAll();
    *waited = false;
    return result;
  }

 private:
  struct Flight {
    bool done = false;
    Result result;
  };

  std::mutex mutex_;
  platform::Signal landed_;
  std::map<std::string, std::shared_ptr<Flight>> flights_;  // under mutex_
};

}  // namespace bridge
