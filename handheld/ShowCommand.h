// `show`: the handheld's databases as a person reads them, or as one JSON document.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace handheld {

struct ShowOptions {
  std::optional<std::string> database;  // only this one; all when empty
  bool json = false;
  std::size_t lastBars = 0;  // text only: the newest this many bars of each record; 0 = all
};

bool Show(const std::string& user, const std::string& handheldFolder, const ShowOptions& options,
          std::ostream& out, std::string& error);

}  // namespace handheld
