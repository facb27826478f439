// The application info block of "daily": the conduit reconciles it, the handheld program renames
// lists in it and shows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stockdata/WatchListBlock.h"

namespace stockdata {
namespace {

// Copies the block's bytes into a vector, so that they can be compared with expected vectors and
// edited or cut before being read again.
std::vector<std::uint8_t> BytesOf(const WatchListBlock& block) {
  return std::vector<std::uint8_t>(block.Bytes().begin(), block.Bytes().end());
}

TEST(WatchListBlockTest, ANewBlockHoldsOnlyItsCategoryIds) {
  const std::vector<std::uint8_t> bytes = BytesOf(WatchListBlock::New());
  // Starting from zeros makes the comparison cover the whole block: a stray value outside the ids
  // and byte 274 fails it.
  std::vector<std::uint8_t> expected(344, 0);
  for (int i = 0; i < 16; ++i) expected[258 + i] = static_cast<std::uint8_t>(i);
  expected[274] = 1;
  EXPECT_EQ(bytes, expected);
}

TEST(WatchListBlockTest, FieldsGoToTheirPlacesAndComeBack) {
  WatchListBlock block = WatchListBlock::New();
  block.SetNameChangeFlags(0x8001);
  block.SetName(0, "Tech");
  // The slots are 16 bytes each from offset 2, so slot 15 starts at 2 + 15 * 16 = 242. Only 15
  // characters fit before the terminator, which cuts the name after "too ".
  block.SetName(15, "A name far too long for its slot");
  block.SetProxyHost("proxy.example");
  block.SetProxyPort(8080);
  const std::vector<std::uint8_t> bytes = BytesOf(block);
  EXPECT_EQ(bytes[0], 0x80);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 7), std::string("Tech\0", 5));
  EXPECT_EQ(std::string(bytes.begin() + 242, bytes.begin() + 258),
            std::string("A name far too \0", 16));
  EXPECT_EQ(std::string(bytes.begin() + 276, bytes.begin() + 290),
            std::string("proxy.example\0", 14));
  // 8080 is 0x1F90, stored high byte first, directly after the 64 bytes of the host that begin at
  // 276.
  EXPECT_EQ(bytes[340], 0x1F);
  EXPECT_EQ(bytes[341], 0x90);

  const std::optional<WatchListBlock> read = WatchListBlock::Read(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Bytes(), block.Bytes());
  EXPECT_EQ(read->NameChangeFlags(), 0x8001);
  EXPECT_EQ(read->Name(0), "Tech");
  EXPECT_EQ(read->Name(1), "");
  EXPECT_EQ(read->Name(15), "A name far too ");
  EXPECT_EQ(read->CategoryId(7), 7);
  EXPECT_EQ(read->LastUniqueId(), 1);
  EXPECT_EQ(read->ProxyHost(), "proxy.example");
  EXPECT_EQ(read->ProxyPort(), 8080);
}

TEST(WatchListBlockTest, WhatTheHandheldHoldsStaysUnlessAFieldIsSet) {
  std::vector<std::uint8_t> bytes(344);
  // No byte is zero, so no text field has a terminator, and neighbouring bytes differ, so a read
  // that is off by one place shows.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
  WatchListBlock block = *WatchListBlock::Read(bytes);
  // Unterminated fields read as their room allows.
  EXPECT_EQ(block.Name(0), std::string(bytes.begin() + 2, bytes.begin() + 17));
  // The field has 64 bytes, and the last is left out even when it holds a character, as with the
  // 15 characters read from a 16-byte name.
  EXPECT_EQ(block.ProxyHost().size(), 63u);
  EXPECT_EQ(BytesOf(block), bytes);
  block.SetName(3, "Value");
  std::vector<std::uint8_t> expected = bytes;
  // Slot 3 covers 2 + 3 * 16 = 50 up to 66. Setting a name clears the whole slot first, so nothing
  // of a longer old name remains behind the new one, and the bytes around it stay.
  std::fill(expected.begin() + 50, expected.begin() + 66, 0);
  std::copy_n("Value", 5, expected.begin() + 50);
  EXPECT_EQ(BytesOf(block), expected);
}

TEST(WatchListBlockTest, AShortBlockIsReadFromItsMinimumWithZerosAfterIt) {
  WatchListBlock named = WatchListBlock::New();
  named.SetName(2, "Kept");
  // A port other than zero, so that the 0 read back below can only come from the filling and not
  // from the original block.
  named.SetProxyPort(99);
  std::vector<std::uint8_t> bytes = BytesOf(named);
  bytes.resize(kCategoryBlockSize);
  // Without a second argument the shortened block is refused; the caller has to name the smaller
  // minimum it accepts.
  EXPECT_FALSE(WatchListBlock::Read(bytes));
  const std::optional<WatchListBlock> shorter = WatchListBlock::Read(bytes, kCategoryBlockSize);
  ASSERT_TRUE(shorter);
  EXPECT_EQ(shorter->Name(2), "Kept");
  EXPECT_EQ(shorter->ProxyPort(), 0);
  // One byte below the stated minimum is refused again, so the minimum itself is the smallest
  // accepted size. With a minimum of 0 even empty input gives a block.
  bytes.pop_back();
  EXPECT_FALSE(WatchListBlock::Read(bytes, kCategoryBlockSize));
  EXPECT_TRUE(WatchListBlock::Read({}, 0));
}

TEST(WatchListBlockTest, NamesCopiedWithTheirFlagsButNotTheIds) {
  WatchListBlock from;
  from.SetNameChangeFlags(kNamesChangedOnHandheld);
  from.SetName(5, "Mine");
  WatchListBlock block = WatchListBlock::New();
  block.SetProxyHost("kept");
  // The ids, the last unique id and the host checked below must be those of the receiving block;
  // only the names and their change flags come from the other.
  block.CopyNamesFrom(from);
  EXPECT_EQ(block.NameChangeFlags(), kNamesChangedOnHandheld);
  EXPECT_EQ(block.Name(5), "Mine");
  EXPECT_EQ(block.CategoryId(5), 5);
  EXPECT_EQ(block.LastUniqueId(), 1);
  EXPECT_EQ(block.ProxyHost(), "kept");
}

}  // namespace
}  // namespace stockdata
