// File names built from stock symbols. Letters, digits and ".^-_=+" stand as they are, so
// ordinary symbols keep their usual names byte for byte; every other byte is written as %XX, and
// the names "." and ".." are encoded whole, so that no symbol can reach outside its folder.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string SymbolFileName(std::string_view symbol);

}  // namespace platform
