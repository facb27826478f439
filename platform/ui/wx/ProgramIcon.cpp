#include "platform/ui/wx/ProgramIcon.h"

#include <dlfcn.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ui::presenter {

namespace {

constexpr std::array<int, 4> kSizes{16, 32, 48, 128};

// This library's folder: the programs' folder of an installed tree (P/lib/pellor), build/bin
// in the build tree.
std::filesystem::path LibraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&ProgramIcons), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::filesystem::path() : library.parent_path();
}

// Where the icon theme may hold the pictures, first beside the programs: P/share/icons/hicolor
// for P/lib/pellor, the build tree's copy (build/share) for build/bin; then the user's and the
// system's data folders (XDG_DATA_HOME, XDG_DATA_DIRS), where a desktop finds the icon of an
// installation that put the programs elsewhere.
std::vector<std::filesystem::path> ThemeFolders() {
  std::vector<std::filesystem::path> folders;
  if (const std::filesystem::path programs = LibraryFolder(); !programs.empty()) {
    folders.push_back(programs / "../../share");
    folders.push_back(programs / "../share");
  }
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
  };
  if (const std::string home = variable("XDG_DATA_HOME"); !home.empty()) {
    folders.emplace_back(home);
  } else if (const std::string user = variable("HOME"); !user.empty()) {
    folders.push_back(std::filesystem::path(user) / ".local/share");
  }
  std::string shared = variable("XDG_DATA_DIRS");
  if (shared.empty()) shared = "/usr/local/share:/usr/share";
  for (std::size_t at = 0; at <= shared.size();) {
    const std::size_t end = std::min(shared.find(':', at), shared.size());
    if (end > at) folders.emplace_back(shared.substr(at, end - at));
    at = end + 1;
  }
  for (std::filesystem::path& folder : folders)
    folder = (folder / "icons/hicolor").lexically_normal();
  return folders;
}

// The pictures by their size, read once; each size from the first folder that has it.
const std::map<int, wxImage>& Pictures() {
  static const std::map<int, wxImage> pictures = [] {
    std::map<int, wxImage> found;
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    const std::vector<std::filesystem::path> themes = ThemeFolders();
    for (int size : kSizes) {
      const std::string side = std::to_string(size);
      for (const std::filesystem::path& theme : themes) {
        const std::filesystem::path file = theme / (side + "x" + side) / "apps" / "pellor.png";
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) continue;
        wxImage image;
        if (image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG) && image.IsOk()) {
          found.emplace(size, image);
          break;
        }
      }
    }
    return found;
  }();
  return pictures;
}

}  // namespace

const wxIconBundle& ProgramIcons() {
  static const wxIconBundle icons = [] {
    wxIconBundle bundle;
    for (const auto& [size, image] : Pictures()) {
      wxIcon icon;
      icon.CopyFromBitmap(wxBitmap(image));
      bundle.AddIcon(icon);
    }
    return bundle;
  }();
  return icons;
}

wxBitmap ProgramIconBitmap(int side) {
  const std::map<int, wxImage>& pictures = Pictures();
  if (pictures.empty() || side <= 0) return wxBitmap();
  auto picture = pictures.lower_bound(side);
  if (picture == pictures.end()) picture = std::prev(pictures.end());
  const wxImage& image = picture->second;
  if (image.GetWidth() == side) return wxBitmap(image);
  return wxBitmap(image.Scale(side, side, wxIMAGE_QUALITY_HIGH));
}

}  // namespace ui::presenter
