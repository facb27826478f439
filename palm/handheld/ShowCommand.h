// `show`: the handheld's databases as a person reads them, or as one JSON document.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace palm::handheld {

struct ShowOptions {
  std::optional<std::string> database;  // only this one; all when empty
  bool json = false;
};

bool Show(const std::string& user, const std::string& handheldFolder, const ShowOptions& options,
          std::ostream& out, std::string& error);

}  // namespace palm::handheld
