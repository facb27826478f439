// A chart's pixels as a PNG file, written through libpng at a fast compression level: charts are
// large flat areas, so a low level costs little in size and much less in time than the default.
#pragma once

#include <string>

namespace handheld {

// The pixels of a cairo RGB24 image (one 32-bit word a pixel, its top byte unused; `stride` bytes
// a row) as an 8-bit RGB PNG, appended to `png`. False with a message when libpng fails.
bool EncodePng(const unsigned char* pixels, int width, int height, int stride, std::string& png,
               std::string& error);

}  // namespace handheld
