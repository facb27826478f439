/*
 * Checks one window from two files a program left under the same name: the JSON, which
 * ReadSnapshot parses and the caller hands to the checks, and the PNG, found through the JSON's
 * "picture" entry. ForgetSnapshot has to come before the program runs, or an earlier run's files
 * could be read as new. The template checks pair snapshot items with template items by index, so
 * they assert equal counts first. Questions about pixels go to ImageMagick programs, whose output
 * files are removed afterwards. Problems are recorded as failures of the running test, and the
 * checks share no state but the files.
 */
#include "platform/ui/wx/tests/WindowSnapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/HandheldText.h"
#include "platform/ui/Snapshot.h"
#include "testsupport/ChildProcess.h"

namespace ui::snapshottest {

namespace {

using nlohmann::json;

// For these kinds ExpectDesigned skips the template's text. An id listed in changed is compared
// whatever its kind, since that lookup comes first.
bool ShowsItsText(ItemKind kind) {
  return kind != ItemKind::kProgressBar && kind != ItemKind::kListBox &&
         kind != ItemKind::kEditText;
}

// An item's rectangle in client pixels; the right and bottom edges, x + width and y + height, lie
// just outside it.
struct Place {
  int x, y, width, height;
};

// The item must hold a "place" object with all four numbers: indexing a const json does not add a
// missing key.
Place PlaceOf(const json& item) {
  const json& place = item["place"];
  return {place["x"].get<int>(), place["y"].get<int>(), place["width"].get<int>(),
          place["height"].get<int>()};
}

// Strict comparisons let neighbours touch: with a at x 0, width 10, and b at x 10, the test 10 < 0
// + 10 fails, so they do not overlap.
bool Overlap(const Place& a, const Place& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A file that cannot be opened gives an empty string, which ExpectPicture's size check turns into
// a failure.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes 00 00 01 2C give 300. The caller makes sure that four bytes exist from at onwards. The
// cast matters where char is signed: a byte of 0x80 or more would otherwise extend its sign over
// the higher bits.
std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

std::string SnapshotFolder() { return std::string(PELLOR_SCREENSHOTS) + "/programs"; }

void ForgetSnapshot(const std::string& name) {
  // With an error_code, remove reports trouble there instead of throwing; a file that is not there
  // is the usual case.
  std::error_code ignored;
  std::filesystem::remove(SnapshotFolder() + "/" + name + ".json", ignored);
  std::filesystem::remove(SnapshotFolder() + "/" + name + ".png", ignored);
}

json ReadSnapshot(const std::string& name) {
  const std::string path = SnapshotFolder() + "/" + name + ".json";
  std::ifstream in(path);
  if (!in.is_open()) {
    // ADD_FAILURE does not end the test, so the caller has to look for null before using the
    // result.
    ADD_FAILURE() << "no snapshot " << path;
    return nullptr;
  }
  // The false turns exceptions off: bad input comes back as a discarded value, tested next.
  json snapshot = json::parse(in, nullptr, false);
  if (snapshot.is_discarded() || !snapshot.is_object()) {
    ADD_FAILURE() << path << " is not JSON";
    return nullptr;
  }
  return snapshot;
}

// The pointer leads into snapshot, so it is good only while that object lives unchanged. A hidden
// item of the same id is passed over.
const json* ShownItem(const json& snapshot, int id) {
  for (const json& item : snapshot["items"]) {
    if (item["id"] == id && item["shown"] == true) return &item;
  }
  return nullptr;
}

void ExpectDesigned(const json& snapshot, const DialogTemplate& dialog,
                    const std::map<int, std::string>& changed) {
  SCOPED_TRACE("dialog " + std::to_string(dialog.id));
  EXPECT_EQ(snapshot["dialog"], dialog.id);
  EXPECT_EQ(snapshot["caption"], platform::Utf8FromHandheld(dialog.caption));
  EXPECT_EQ(snapshot["shown"], true);
  EXPECT_FALSE(snapshot["font"]["face"].get<std::string>().empty());
  const json& items = snapshot["items"];
  // A failed ASSERT leaves only this function, before the loop could index past the shorter list.
  ASSERT_EQ(items.size(), dialog.items.size());
  // Stays null when no default button shows; the snapshot must then say null as well.
  json defaultItem = nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemTemplate& designed = dialog.items[i];
    const json& item = items[i];
    SCOPED_TRACE("item " + std::to_string(designed.id) + " \"" + designed.text + "\"");
    EXPECT_EQ(item["id"], designed.id);
    EXPECT_EQ(item["kind"], presenter::SnapshotKindName(designed.kind));
    if (const auto found = changed.find(designed.id); found != changed.end()) {
      EXPECT_EQ(item["text"], platform::Utf8FromHandheld(found->second));
    } else if (ShowsItsText(designed.kind)) {
      EXPECT_EQ(item["text"], platform::Utf8FromHandheld(designed.text));
    }
    // The template gives the kind but the snapshot tells whether the item shows, so a default
    // button the program hid does not count. The first one shown wins.
    if (designed.kind == ItemKind::kDefaultPushButton && item["shown"] == true &&
        defaultItem.is_null()) {
      defaultItem = designed.id;
    }
  }
  EXPECT_EQ(snapshot["defaultItem"], defaultItem);
}

void ExpectLaidOut(const json& snapshot) {
  const int width = snapshot["client"]["width"];
  const int height = snapshot["client"]["height"];
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  const json& items = snapshot["items"];
  for (const json& item : items) {
    if (item["shown"] != true) continue;
    const Place place = PlaceOf(item);
    SCOPED_TRACE("item " + item["id"].dump() + " " + item["text"].dump());
    EXPECT_GE(place.x, 0);
    EXPECT_GE(place.y, 0);
    EXPECT_LE(place.x + place.width, width);
    EXPECT_LE(place.y + place.height, height);
    // Edit fields are exempt from the room check, though not from the bounds above.
    if (item["kind"] != "edit") {
      EXPECT_LE(item["needs"]["width"].get<int>(), place.width) << "cut: the text needs more room";
      EXPECT_LE(item["needs"]["height"].get<int>(), place.height)
          << "cut: the text needs more room";
    }
    // Group boxes have had their bounds and room checked by now; only the overlap test leaves them
    // out.
    if (item["kind"] == "group-box") continue;
    for (const json& other : items) {
      // Comparing addresses tells an item from itself even when ids repeat, as both loops walk the
      // same array. An overlapping pair is reported twice, once from each side.
      if (&other == &item || other["shown"] != true || other["kind"] == "group-box") continue;
      EXPECT_FALSE(Overlap(place, PlaceOf(other))) << "overlaps item " << other["id"];
    }
  }
}

void ExpectPicture(const json& snapshot) {
  ASSERT_TRUE(snapshot["picture"].is_string()) << "no picture was taken";
  ASSERT_TRUE(snapshot["frame"].is_object());
  const std::string path = SnapshotFolder() + "/" + snapshot["picture"].get<std::string>();
  const std::string png = ReadBytes(path);
  // The header fields read below end at byte 24: signature in 0 to 7, chunk name in 12 to 15,
  // width from 16, height from 20.
  ASSERT_GE(png.size(), 24u) << path;
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << path;
  ASSERT_EQ(png.substr(12, 4), "IHDR") << path;
  const int pictureWidth = static_cast<int>(BigEndian32(png, 16));
  const int pictureHeight = static_cast<int>(BigEndian32(png, 20));
  EXPECT_EQ(pictureWidth, snapshot["frame"]["width"].get<int>()) << path;
  EXPECT_EQ(pictureHeight, snapshot["frame"]["height"].get<int>()) << path;
  // The window manager's frame: a title bar above the window.
  EXPECT_GE(pictureWidth, snapshot["client"]["width"].get<int>()) << path;
  // Strictly greater, unlike the width: a frame without side borders passes, one without a title
  // bar does not.
  EXPECT_GT(pictureHeight, snapshot["client"]["height"].get<int>()) << path;
  // Text, buttons and frame are drawn: far more than a few colours.
  const testsupport::ProgramRun colours = testsupport::RunProgram(
      {PELLOR_IDENTIFY, "-format", "%k", path}, nullptr, path + ".identify");
  EXPECT_EQ(colours.status, 0) << testsupport::Describe(colours);
  // atoi gives 0 for output that does not start with a number, so an empty answer fails too.
  EXPECT_GE(std::atoi(colours.out.c_str()), 8) << path;
  std::error_code ignored;
  std::filesystem::remove(path + ".identify.out", ignored);
  std::filesystem::remove(path + ".identify.err", ignored);
}

void ExpectPlacedAsTemplate(const json& snapshot, const DialogTemplate& dialog) {
  SCOPED_TRACE("dialog " + std::to_string(dialog.id));
  // Pixels per dialog unit, taken from the window itself so that the font's size does not matter.
  // A template 181 wide shown 362 pixels wide gives 2.0, so an item at x 7 is expected at 14 and
  // passes from 12 to 16.
  const double perUnitX = snapshot["client"]["width"].get<double>() / dialog.width;
  const double perUnitY = snapshot["client"]["height"].get<double>() / dialog.height;
  const json& items = snapshot["items"];
  ASSERT_EQ(items.size(), dialog.items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemTemplate& designed = dialog.items[i];
    if (designed.kind == ItemKind::kCheckBox || designed.kind == ItemKind::kRadioButton) continue;
    SCOPED_TRACE("item " + std::to_string(designed.id) + " \"" + designed.text + "\"");
    const Place place = PlaceOf(items[i]);
    constexpr double kRounding = 2.0;
    EXPECT_NEAR(place.x, designed.x * perUnitX, kRounding);
    EXPECT_NEAR(place.y, designed.y * perUnitY, kRounding);
    EXPECT_NEAR(place.width, designed.width * perUnitX, kRounding);
    EXPECT_NEAR(place.height, designed.height * perUnitY, kRounding);
  }
}

std::optional<ClientRect> InkWithin(const json& snapshot, const ClientRect& area) {
  if (!snapshot["picture"].is_string() || !snapshot["frame"].is_object()) {
    ADD_FAILURE() << "no picture was taken";
    return std::nullopt;
  }
  const std::string path = SnapshotFolder() + "/" + snapshot["picture"].get<std::string>();
  // The client area inside the frame: the same border left, right and below, the title above.
  const int border =
      (snapshot["frame"]["width"].get<int>() - snapshot["client"]["width"].get<int>()) / 2;
  // With a frame of 370 x 330 and a client area of 362 x 300, border is 4 and top is 330 - 300 - 4
  // = 26.
  const int top =
      snapshot["frame"]["height"].get<int>() - snapshot["client"]["height"].get<int>() - border;
  // Client pixels become picture pixels here: with border 4 and top 26, an area at 10,20 is
  // cropped at +14+46.
  const std::string crop = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                           std::to_string(border + area.x) + "+" + std::to_string(top + area.y);
  // +repage makes the cropped piece a picture of its own, so the box that %@ gives counts from the
  // piece's corner. The fuzz lets colours close to the background pass as background.
  const testsupport::ProgramRun run = testsupport::RunProgram(
      {PELLOR_CONVERT, path, "-crop", crop, "+repage", "-fuzz", "10%", "-format", "%@", "info:"},
      nullptr, path + ".ink");
  // Removed before the answer is judged, so the early returns below leave nothing behind.
  std::error_code ignored;
  std::filesystem::remove(path + ".ink.out", ignored);
  std::filesystem::remove(path + ".ink.err", ignored);
  EXPECT_EQ(run.status, 0) << testsupport::Describe(run);
  ClientRect ink;
  if (std::sscanf(run.out.c_str(), "%dx%d+%d+%d", &ink.width, &ink.height, &ink.x, &ink.y) != 4) {
    ADD_FAILURE() << "convert said " << run.out;
    return std::nullopt;
  }
  // A rectangle of one colour trims to nothing, which ImageMagick gives as a single pixel.
  if (ink.width <= 1 && ink.height <= 1) return std::nullopt;
  // From the cropped piece back to the client area: ink at 3,5 in an area at 10,20 lies at 13,25.
  ink.x += area.x;
  ink.y += area.y;
  return ink;
}

void ExpectShownAsDesigned(const json& snapshot, const DialogTemplate& dialog,
                           const std::map<int, std::string>& changed) {
  // An ASSERT that fails inside one of these ends that check alone; the next ones still run and
  // report.
  ExpectDesigned(snapshot, dialog, changed);
  ExpectLaidOut(snapshot);
  ExpectPicture(snapshot);
  EXPECT_EQ(snapshot["icon"], true) << "the window has no icon";
}

}  // namespace ui::snapshottest
