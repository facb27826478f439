#include "handheld/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace handheld {

namespace {

// zlib's fastest level, each row taken as its difference from the row above (a chart's rows
// repeat their neighbours' background, grid and bands): the file is about half again as large as
// at libpng's defaults (level 6, each row's best filter), which spend most of a chart's time.
constexpr int kCompressionLevel = 1;

struct Output {
  std::string* png;
  char message[200];
};

void AppendBytes(png_structp writer, png_bytep data, png_size_t length) {
  auto* output = static_cast<Output*>(png_get_io_ptr(writer));
  output->png->append(reinterpret_cast<const char*>(data), length);
}

void Flush(png_structp) {}

void Fail(png_structp writer, png_const_charp message) {
  auto* output = static_cast<Output*>(png_get_error_ptr(writer));
  std::snprintf(output->message, sizeof output->message, "%s", message);
  png_longjmp(writer, 1);
}

void Warn(png_structp, png_const_charp) {}

// The libpng calls, apart from anything with a destructor: a failure comes back through longjmp.
bool WriteRows(png_structp writer, png_infop info, int width, int height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(writer)) != 0) return false;
  png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(writer, kCompressionLevel);
  png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_rows(writer, info, rows);
  png_write_png(writer, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace

bool EncodePng(const unsigned char* pixels, int width, int height, int stride, std::string& png,
               std::string& error) {
  // The words of cairo's RGB24 pixels are 0x00RRGGBB in the machine's order.
  std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    png_bytep line = rgb.data() + static_cast<std::size_t>(row) * width * 3;
    rows[static_cast<std::size_t>(row)] = line;
    const unsigned char* source = pixels + static_cast<std::size_t>(row) * stride;
    for (int column = 0; column < width; ++column) {
      std::uint32_t word;
      std::memcpy(&word, source + 4 * static_cast<std::size_t>(column), sizeof word);
      line[3 * column] = static_cast<png_byte>(word >> 16);
      line[3 * column + 1] = static_cast<png_byte>(word >> 8);
      line[3 * column + 2] = static_cast<png_byte>(word);
    }
  }
  Output output{&png, {}};
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, Fail, Warn);
  png_infop info = writer != nullptr ? png_create_info_struct(writer) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&writer, nullptr);
    error = "cannot write the picture: out of memory";
    return false;
  }
  png_set_write_fn(writer, &output, AppendBytes, Flush);
  const bool written = WriteRows(writer, info, width, height, rows.data());
  png_destroy_write_struct(&writer, &info);
  if (!written) error = std::string("cannot write the picture: ") + output.message;
  return written;
}

}  // namespace handheld
