/*
 * Checks that handheld bytes and Unicode text convert into each other without loss, and that a
 * character with no byte is reported.
 */
#include <gtest/gtest.h>

#include "platform/ui/wx/HandheldCharset.h"

namespace ui::presenter {
namespace {

TEST(HandheldCharset, EveryByteComesBackAsItWas) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const std::u32string shown = FromHandheld(bytes);
  EXPECT_EQ(shown[0x80], U'\u20AC');
  EXPECT_EQ(shown[0x99], U'\u2122');
  EXPECT_EQ(shown[0xE9], U'\u00E9');
  EXPECT_EQ(shown[0x81], U'\u0081');  // undefined in the set: kept as the control
  const ToHandheldResult back = ToHandheld(shown);
  EXPECT_FALSE(back.refused);
  EXPECT_EQ(back.bytes, bytes);
}

TEST(HandheldCharset, ACharacterTheSetLacksIsRefused) {
  const ToHandheldResult typed = ToHandheld(U"caf\u00E9 \u0142\u00F3d\u017A");
  ASSERT_TRUE(typed.refused);
  EXPECT_EQ(*typed.refused, U'\u0142');
  // The literal is split because a hex escape takes in the hex digits that follow it: "\x805"
  // would be one value too large for a char.
  EXPECT_EQ(ToHandheld(U"\u201CIBM\u201D \u20AC5").bytes,
            "\x93IBM\x94 \x80"
            "5");
}

}  // namespace
}  // namespace ui::presenter
