/*
 * Checks a growable array of bars, of notes and of list entries that own further arrays: how its
 * capacity grows, what new elements hold, how inserting and removing shift elements, and that
 * copies share no storage. Small builders make bars and entries whose contents follow from a seed,
 * and a checker later recomputes those contents, so an element moved, copied or reset wrongly
 * shows up by its numbers. The tests share no state. Capacities asserted in later tests rest on
 * the growth rule that the parameterised test near the top pins down.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "stockdata/GrowArray.h"
#include "stockdata/PriceBar.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockList.h"
#include "stockdata/StockNote.h"

namespace stockdata {
namespace {

// Volume stays non-zero even for close 0 (it is then 1000), so a slot that should have been
// cleared but still holds such a bar is noticed whatever its close was.
PriceBar BarWith(std::uint16_t close) {
  PriceBar bar;
  bar.date = MakePackedDate(103, 3, 15);
  bar.close = close;
  bar.volume = 1000u + close;
  bar.markers = kNotedBarMarker;
  return bar;
}

StockNote NoteWith(const char* text) {
  StockNote note;
  note.SetFlags(kNoteValid);
  note.SetDate(MakePackedDate(103, 3, 15));
  // strncpy copies at most kNoteTextSize - 1 characters and pads a shorter text with zeros up to
  // that count; the last byte of the field is not written here.
  std::strncpy(note.text, text, kNoteTextSize - 1);
  return note;
}

// Bar i of the entry closes at seed * 100 + i, so every entry's bars are told apart.
StockEntry EntryWithBars(int seed, int barCount) {
  // Symbol, record id and closes all derive from the seed: seed 2 with 30 bars gives "S2", id 2
  // and closes 200 to 229. Keep barCount at 100 or less, or the closes run into those of the next
  // seed, and keep the closes within 16 bits.
  StockEntry entry("S" + std::to_string(seed), kDailyKind, static_cast<std::uint32_t>(seed), 0);
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so cannot be
  // used in a function that returns an entry.
  EXPECT_TRUE(entry.bars.SetSize(barCount));
  for (int i = 0; i < barCount; ++i)
    entry.bars[i].close = static_cast<std::uint16_t>(seed * 100 + i);
  EXPECT_TRUE(entry.notes.InsertAt(0, 1, NoteWith(entry.symbol.c_str())));
  return entry;
}

// Recomputes what EntryWithBars stored, so seed and barCount must be the ones the entry was built
// with. The size checks are ASSERTs because the indexing after them would run past the end of a
// shorter array; a failed one leaves only this helper, and the calling test goes on.
void ExpectEntryIntact(const StockEntry& entry, int seed, int barCount) {
  EXPECT_EQ(entry.symbol.view(), "S" + std::to_string(seed));
  EXPECT_EQ(entry.recordId, static_cast<std::uint32_t>(seed));
  ASSERT_EQ(entry.bars.Size(), barCount) << "entry " << seed;
  for (int i = 0; i < barCount; ++i) {
    EXPECT_EQ(entry.bars[i].close, seed * 100 + i) << "entry " << seed << " bar " << i;
  }
  ASSERT_EQ(entry.notes.Size(), 1);
  EXPECT_STREQ(entry.notes[0].text, entry.symbol.c_str());
}

// Compares an entry with a default-constructed daily one. The 0xFF and the "-" matter most: merely
// zeroed memory would pass the other number checks but not these two, so they show that the
// element was really constructed.
void ExpectFreshDailyEntry(const StockEntry& entry) {
  EXPECT_EQ(entry.kindFlags, kDailyKind);
  EXPECT_TRUE(entry.symbol.empty());
  EXPECT_EQ(entry.recordId, 0u);
  EXPECT_EQ(entry.category, 0);
  EXPECT_EQ(entry.fromBow, 0);
  EXPECT_TRUE(entry.bars.IsEmpty());
  EXPECT_TRUE(entry.notes.IsEmpty());
  EXPECT_EQ(entry.fundamentals.bowByteC, 0xFF);
  EXPECT_EQ(entry.fundamentals.industry.view(), "-");
}

// --- growth rule ---

struct GrowthStep {
  // The argument of one SetSize call and the capacity expected right after it, which also depends
  // on the capacity left by the steps before.
  std::int32_t size;
  std::int32_t capacity;
};

struct GrowthCase {
  const char* name;
  std::vector<GrowthStep> steps;  // SetSize(size) in turn, each followed by the capacity
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GrowthCase; without it a failing case would be printed as raw bytes.
void PrintTo(const GrowthCase& c, std::ostream* out) {
  for (const GrowthStep& step : c.steps)
    *out << "SetSize(" << step.size << ")=" << step.capacity << ' ';
}

class GrowthRuleTest : public ::testing::TestWithParam<GrowthCase> {};

// One array goes through all steps of a case, since the capacity already reached decides the next
// one. An ASSERT on SetSize ends the case early, as later steps would mean nothing after a
// failure.
TEST_P(GrowthRuleTest, CapacityFollowsTheRule) {
  GrowArray<PriceBar> bars;
  for (const GrowthStep& step : GetParam().steps) {
    ASSERT_TRUE(bars.SetSize(step.size)) << "SetSize(" << step.size << ")";
    EXPECT_EQ(bars.Size(), step.size);
    EXPECT_EQ(bars.Capacity(), step.capacity) << "after SetSize(" << step.size << ")";
  }
}

// The expected values follow two paths. If one growth step is enough, the step is added: the
// current capacity, but at least 4 and at most 1024, so 18 becomes 36 and 2048 becomes 3072. If
// the size lies beyond that, the capacity is the size plus its remainder by 8: 13 gives 13 + 5 =
// 18, 100 gives 104, and 16 stays 16. Case names become part of the test names, so they must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Steps, GrowthRuleTest,
    ::testing::Values(GrowthCase{"OneFromEmpty", {{1, 4}}}, GrowthCase{"FourFromEmpty", {{4, 4}}},
                      GrowthCase{"FiveFromEmptyGoesPastTheFirstGrow", {{5, 10}}},
                      GrowthCase{"ThirteenFromEmptyAddsItsRemainder", {{13, 18}}},
                      GrowthCase{"SixteenFromEmptyIsNotRounded", {{16, 16}}},
                      GrowthCase{"HundredAtCapacityEight", {{8, 8}, {100, 104}}},
                      GrowthCase{"DoublingFromEighteen", {{13, 18}, {19, 36}}},
                      GrowthCase{"NineAtCapacityFour", {{4, 4}, {9, 10}}},
                      GrowthCase{"DoublesUpTo1024", {{1024, 1024}, {1025, 2048}}},
                      GrowthCase{"AddsOnly1024Beyond1024",
                                 {{2048, 2048}, {2049, 3072}, {3073, 4096}}},
                      GrowthCase{"ShrinkingKeepsTheCapacity", {{20, 24}, {3, 24}, {20, 24}}},
                      GrowthCase{"ZeroReleasesAndOneAllocatesAnew", {{100, 104}, {0, 0}, {1, 4}}}),
    [](const ::testing::TestParamInfo<GrowthCase>& info) { return std::string(info.param.name); });

TEST(GrowArrayTest, GrowingOneAtATimeDoublesThenAdds1024) {
  GrowArray<PriceBar> bars;
  std::vector<std::int32_t> capacities;
  for (std::int32_t n = 1; n <= 5000; ++n) {
    ASSERT_TRUE(bars.SetSize(n));
    // Records a capacity only when it differs from the last one, so the list shows the
    // reallocations of 5000 calls: thirteen values, the last being 4096 + 1024 = 5120.
    if (capacities.empty() || capacities.back() != bars.Capacity()) {
      capacities.push_back(bars.Capacity());
    }
  }
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048,
                                                   3072, 4096, 5120}));
}

TEST(GrowArrayTest, EmptyArrayHoldsNoStorage) {
  GrowArray<PriceBar> bars;
  EXPECT_EQ(bars.Data(), nullptr);
  EXPECT_EQ(bars.Size(), 0);
  EXPECT_EQ(bars.Capacity(), 0);

  ASSERT_TRUE(bars.SetSize(5));
  bars[0] = BarWith(7);
  // SetSize(0) gives the storage back, unlike RemoveAll, which keeps it. The capacity therefore
  // starts over at 4 afterwards instead of staying at the 10 that SetSize(5) reached.
  ASSERT_TRUE(bars.SetSize(0));
  EXPECT_EQ(bars.Data(), nullptr);
  EXPECT_EQ(bars.Capacity(), 0);

  ASSERT_TRUE(bars.SetSize(1));
  EXPECT_NE(bars.Data(), nullptr);
  EXPECT_EQ(bars.Capacity(), 4);
  EXPECT_EQ(bars[0].close, 0) << "a new allocation starts from fresh elements";
}

// A refused call must change nothing: the same storage address, size, capacity and contents are
// checked after four refusals in a row.
TEST(GrowArrayTest, ImpossibleSizeFailsAndLeavesTheArrayAlone) {
  GrowArray<PriceBar> bars;
  ASSERT_TRUE(bars.SetSize(3));
  bars[2] = BarWith(42);
  const PriceBar* data = bars.Data();

  EXPECT_FALSE(bars.SetSize(INT32_MAX));
  EXPECT_FALSE(bars.SetSize(-1));
  EXPECT_FALSE(bars.InsertAt(1, INT32_MAX - 3, BarWith(1)));  // SetSize(INT32_MAX) inside
  // Here 3 + INT32_MAX does not even fit in 32 bits, so the sum has to be guarded before it is
  // used as a size; the call above stays just within range.
  EXPECT_FALSE(bars.InsertAt(1, INT32_MAX, BarWith(1)));

  EXPECT_EQ(bars.Data(), data);
  EXPECT_EQ(bars.Size(), 3);
  EXPECT_EQ(bars.Capacity(), 4);
  EXPECT_EQ(bars[2].close, 42);
}

// --- fresh elements ---

TEST(GrowArrayTest, NewBarsAreZeroEvenWhereOldOnesStood) {
  GrowArray<PriceBar> bars;
  ASSERT_TRUE(bars.SetSize(8));
  // Fills the whole capacity with non-zero bars, so that growing back to 6 meets leftovers in
  // slots 1 to 5. Slot 0 was never cut and must keep its 9.
  for (PriceBar& bar : bars) bar = BarWith(9);
  ASSERT_TRUE(bars.SetSize(1));
  ASSERT_TRUE(bars.SetSize(6));  // within the capacity: the old bytes are still there
  ASSERT_EQ(bars.Capacity(), 8);

  EXPECT_EQ(bars[0].close, 9);
  for (int i = 1; i < 6; ++i) {
    const PriceBar& bar = bars[i];
    EXPECT_EQ(bar.volume, 0u) << i;
    EXPECT_EQ(bar.volumeAverage, 0u) << i;
    EXPECT_EQ(bar.date, 0) << i;
    // The fields are joined with OR, so one non-zero field is enough to fail the check.
    EXPECT_EQ(bar.open | bar.close | bar.high | bar.low | bar.averageA | bar.averageB, 0) << i;
    EXPECT_EQ(bar.strengthA | bar.spare | bar.strengthB | bar.markers, 0) << i;
  }
}

TEST(GrowArrayTest, NewNotesAreZero) {
  GrowArray<StockNote> notes;
  ASSERT_TRUE(notes.SetSize(2));
  notes[1] = NoteWith("old text");
  ASSERT_TRUE(notes.SetSize(1));
  ASSERT_TRUE(notes.SetSize(2));
  // Compares the raw bytes of the note, not its fields, so remains of "old text" anywhere in the
  // element would be found, including in parts no accessor reads.
  const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(&notes[1]);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + kNoteSize),
            std::vector<std::uint8_t>(kNoteSize, 0));
}

TEST(GrowArrayTest, NewListEntriesAreDailyEntriesAndCutOnesAreDestroyed) {
  StockList list;
  ASSERT_TRUE(list.InsertAt(0, 1, EntryWithBars(1, 30)));
  ASSERT_TRUE(list.InsertAt(1, 1, EntryWithBars(2, 30)));
  ASSERT_TRUE(list.InsertAt(2, 1, EntryWithBars(3, 30)));
  // The weekly kind differs from the default, so a slot that was reused without being rebuilt
  // would still show it below.
  list[2].kindFlags = kWeeklyKind;

  ASSERT_TRUE(list.SetSize(1));  // entries 2 and 3 give back their bars and notes
  ASSERT_TRUE(list.SetSize(3));
  ExpectEntryIntact(list[0], 1, 30);
  ExpectFreshDailyEntry(list[1]);
  ExpectFreshDailyEntry(list[2]);

  // Seven entries do not fit in the capacity of 4, so the list moves to new storage, and entry 0
  // has to arrive there with its own bars and note.
  ASSERT_TRUE(list.SetSize(7));  // past the capacity
  for (int i = 1; i < 7; ++i) ExpectFreshDailyEntry(list[i]);
  ExpectEntryIntact(list[0], 1, 30);
}

// --- removing ---

TEST(GrowArrayTest, RemoveAtClosesTheGapAndKeepsTheCapacity) {
  GrowArray<PriceBar> bars;
  for (std::uint16_t close = 0; close < 6; ++close) {
    ASSERT_TRUE(bars.InsertAt(bars.Size(), 1, BarWith(close)));
  }
  ASSERT_EQ(bars.Capacity(), 8);

  // Bars 1 and 2 go and the tail moves down by two: 0 1 2 3 4 5 becomes 0 3 4 5.
  bars.RemoveAt(1, 2);
  ASSERT_EQ(bars.Size(), 4);
  EXPECT_EQ(bars.Capacity(), 8);
  EXPECT_EQ(bars[0].close, 0);
  EXPECT_EQ(bars[1].close, 3);
  EXPECT_EQ(bars[2].close, 4);
  EXPECT_EQ(bars[3].close, 5);

  bars.RemoveAt(3, 1);  // the last one
  ASSERT_EQ(bars.Size(), 3);
  EXPECT_EQ(bars[2].close, 4);

  bars.RemoveAll();
  EXPECT_EQ(bars.Size(), 0);
  EXPECT_EQ(bars.Capacity(), 8);
  EXPECT_NE(bars.Data(), nullptr);
  bars.RemoveAll();  // nothing left to remove
  EXPECT_EQ(bars.Capacity(), 8);
}

TEST(GrowArrayTest, RemovingEntriesMovesTheirBarsAlong) {
  StockList list;
  for (int seed = 0; seed < 6; ++seed) {
    // Each entry has a different number of bars (seed + 1), so an entry that kept its symbol but
    // got a neighbour's bar array would fail on the size alone.
    ASSERT_TRUE(list.InsertAt(list.Size(), 1, EntryWithBars(seed, seed + 1)));
  }
  list.RemoveAt(1, 3);
  ASSERT_EQ(list.Size(), 3);
  ExpectEntryIntact(list[0], 0, 1);
  ExpectEntryIntact(list[1], 4, 5);
  ExpectEntryIntact(list[2], 5, 6);

  list.RemoveAll();
  EXPECT_EQ(list.Size(), 0);
  EXPECT_EQ(list.Capacity(), 8);
}

// --- inserting ---

std::vector<int> ClosesOf(const GrowArray<PriceBar>& bars) {
  std::vector<int> closes;
  for (const PriceBar& bar : bars) closes.push_back(bar.close);
  return closes;
}

TEST(GrowArrayTest, InsertAtMiddleEndAndBeyond) {
  GrowArray<PriceBar> bars;
  ASSERT_TRUE(bars.InsertAt(0, 1, BarWith(1)));
  ASSERT_TRUE(bars.InsertAt(1, 1, BarWith(4)));
  // Two places open at index 1 and the old bar 1, with close 4, moves to index 3. The size reaches
  // 4, exactly the capacity, so the next insert has to reallocate.
  ASSERT_TRUE(bars.InsertAt(1, 2, BarWith(2)));  // middle, two copies
  EXPECT_EQ(ClosesOf(bars), (std::vector<int>{1, 2, 2, 4}));

  ASSERT_TRUE(bars.InsertAt(4, 1, BarWith(5)));  // at the end, past the capacity
  EXPECT_EQ(ClosesOf(bars), (std::vector<int>{1, 2, 2, 4, 5}));
  EXPECT_EQ(bars.Capacity(), 8);

  // The size becomes index plus count, 8 + 2 = 10, not the old size plus count. The gap between
  // the old end and the index is filled with fresh elements.
  ASSERT_TRUE(bars.InsertAt(8, 2, BarWith(9)));  // beyond the end: 5..7 are fresh
  EXPECT_EQ(ClosesOf(bars), (std::vector<int>{1, 2, 2, 4, 5, 0, 0, 0, 9, 9}));
  for (int i = 5; i < 8; ++i) {
    EXPECT_EQ(bars[i].date, 0) << i;
    EXPECT_EQ(bars[i].markers, 0) << i;
  }
  EXPECT_EQ(bars[9].date, BarWith(9).date);
  EXPECT_EQ(bars[9].volume, BarWith(9).volume);

  // A count of zero succeeds and leaves the array as it is.
  EXPECT_TRUE(bars.InsertAt(3, 0, BarWith(77)));
  EXPECT_EQ(bars.Size(), 10);
}

TEST(GrowArrayTest, InsertingAnElementOfTheSameArrayWhileItGrows) {
  GrowArray<PriceBar> bars;
  for (std::uint16_t close = 1; close <= 4; ++close) {
    ASSERT_TRUE(bars.InsertAt(bars.Size(), 1, BarWith(close)));
  }
  ASSERT_EQ(bars.Capacity(), 4);  // the next insert moves the storage away from bars[3]
  // The argument refers into the array being changed. Its value must be taken before the old
  // storage is released; otherwise the two new bars would be read from freed memory.
  ASSERT_TRUE(bars.InsertAt(0, 2, bars[3]));
  EXPECT_EQ(ClosesOf(bars), (std::vector<int>{4, 4, 1, 2, 3, 4}));

  // No reallocation this time, but the shift puts the bar with close 2 where the one with close 3
  // stood. Reading the argument after the move would insert 2 instead of 3.
  ASSERT_TRUE(bars.InsertAt(1, 1, bars[4]));  // within the capacity; bars[4] is moved up
  EXPECT_EQ(ClosesOf(bars), (std::vector<int>{4, 3, 4, 1, 2, 3, 4}));
}

TEST(GrowArrayTest, InsertingAnEntryOfTheSameListWhileItGrows) {
  StockList list;
  for (int seed = 0; seed < 4; ++seed) {
    ASSERT_TRUE(list.InsertAt(list.Size(), 1, EntryWithBars(seed, 10 + seed)));
  }
  ASSERT_EQ(list.Capacity(), 4);
  ASSERT_TRUE(list.InsertAt(1, 1, list[3]));
  ASSERT_EQ(list.Size(), 5);
  ExpectEntryIntact(list[0], 0, 10);
  ExpectEntryIntact(list[1], 3, 13);
  ExpectEntryIntact(list[2], 1, 11);
  ExpectEntryIntact(list[4], 3, 13);
  // Entries 1 and 4 have equal contents but must own separate bar arrays; a shared one would be
  // released twice when the list goes.
  EXPECT_NE(list[1].bars.Data(), list[4].bars.Data());

  ASSERT_TRUE(list.InsertAt(7, 1, list[0]));  // beyond the end: 5 and 6 are fresh
  ExpectFreshDailyEntry(list[5]);
  ExpectFreshDailyEntry(list[6]);
  ExpectEntryIntact(list[7], 0, 10);
}

TEST(GrowArrayTest, ListSurvivesGrowthPastSeveralCapacities) {
  StockList list;
  constexpr int kEntries = 150;  // capacities 4, 8, ..., 256
  for (int seed = 0; seed < kEntries; ++seed) {
    // Seeds divisible by 3 go to the front, 50 of the 150, so they end up in descending order with
    // 147, the largest, at index 0.
    const int at = seed % 3 == 0 ? 0 : list.Size();  // some at the front, so entries move up
    ASSERT_TRUE(list.InsertAt(at, 1, EntryWithBars(seed, seed % 40 + 1)));
  }
  ASSERT_EQ(list.Size(), kEntries);
  EXPECT_EQ(list.Capacity(), 256);
  std::vector<bool> seen(kEntries, false);
  for (const StockEntry& entry : list) {
    const int seed = static_cast<int>(entry.recordId);
    // Guards the index into seen. With the size check above and no id seen twice, every seed from
    // 0 to 149 is present exactly once.
    ASSERT_LT(seed, kEntries);
    EXPECT_FALSE(seen[seed]);
    seen[seed] = true;
    ExpectEntryIntact(entry, seed, seed % 40 + 1);
  }
  EXPECT_EQ(list.FindByRecordId(147), 0);  // the last one put at the front
}

// --- copying ---

TEST(GrowArrayTest, CopyAndAssignmentAreDeep) {
  GrowArray<PriceBar> bars;
  ASSERT_TRUE(bars.InsertAt(0, 3, BarWith(5)));

  GrowArray<PriceBar> copy;
  // The target starts with 9 bars and the source has 3, so Copy must also cut the length and not
  // just overwrite the first bars.
  ASSERT_TRUE(copy.InsertAt(0, 9, BarWith(1)));  // longer than the source
  ASSERT_TRUE(copy.Copy(bars));
  EXPECT_EQ(ClosesOf(copy), (std::vector<int>{5, 5, 5}));
  EXPECT_NE(copy.Data(), bars.Data());

  GrowArray<PriceBar> assigned;
  assigned = bars;
  GrowArray<PriceBar> constructed(bars);
  // Each copy is changed at a different index, so a shared buffer would show up in another array's
  // closes and tell which two share it.
  assigned[0].close = 6;
  constructed[1].close = 7;
  copy[2].close = 8;
  EXPECT_EQ(ClosesOf(bars), (std::vector<int>{5, 5, 5}));
  EXPECT_EQ(ClosesOf(assigned), (std::vector<int>{6, 5, 5}));
  EXPECT_EQ(ClosesOf(constructed), (std::vector<int>{5, 7, 5}));

  GrowArray<PriceBar> empty;
  assigned = empty;
  EXPECT_EQ(assigned.Size(), 0);
}

TEST(GrowArrayTest, SelfAssignmentChangesNothing) {
  GrowArray<PriceBar> bars;
  ASSERT_TRUE(bars.InsertAt(0, 3, BarWith(5)));
  const PriceBar* data = bars.Data();
  GrowArray<PriceBar>& same = bars;
  // Releasing the old contents before reading the source would destroy both here, as they are the
  // same object. The unchanged address and capacity show that nothing was reallocated.
  bars = same;
  EXPECT_EQ(bars.Data(), data);
  EXPECT_EQ(bars.Capacity(), 4);
  EXPECT_EQ(ClosesOf(bars), (std::vector<int>{5, 5, 5}));
  EXPECT_TRUE(bars.Copy(same));
  EXPECT_EQ(ClosesOf(bars), (std::vector<int>{5, 5, 5}));

  StockList list;
  ASSERT_TRUE(list.InsertAt(0, 2, EntryWithBars(3, 12)));
  StockList& sameList = list;
  list = sameList;
  ExpectEntryIntact(list[0], 3, 12);
  ExpectEntryIntact(list[1], 3, 12);
}

TEST(GrowArrayTest, EntryCopiesOwnTheirBarsAndNotes) {
  StockEntry original = EntryWithBars(4, 5);
  original.category = 3;
  original.fromBow = 1;
  original.settingC = 77;
  original.fundamentals.returnOnEquity = 1234;
  original.latestCloseText.Assign("12.50");

  StockEntry constructed(original);
  StockEntry assigned(kWeeklyKind);
  // The target has another kind and 40 bars of its own, so assignment has to replace existing
  // contents, while the copy constructor starts from nothing.
  ASSERT_TRUE(assigned.bars.SetSize(40));
  assigned = original;

  for (StockEntry* copy : {&constructed, &assigned}) {
    ExpectEntryIntact(*copy, 4, 5);
    EXPECT_EQ(copy->kindFlags, kDailyKind);
    EXPECT_EQ(copy->category, 3);
    EXPECT_EQ(copy->fromBow, 1);
    EXPECT_EQ(copy->settingC, 77u);
    EXPECT_EQ(copy->fundamentals.returnOnEquity, 1234);
    EXPECT_EQ(copy->latestCloseText.view(), "12.50");
    EXPECT_NE(copy->bars.Data(), original.bars.Data());
    EXPECT_NE(copy->notes.Data(), original.notes.Data());

    // Changes values and lengths in the copy's arrays, then checks after the loop that the
    // original still has its five bars and its own note text.
    copy->bars[0].close = 1;
    ASSERT_TRUE(copy->bars.SetSize(2));
    std::strcpy(copy->notes[0].text, "changed");
    ASSERT_TRUE(copy->notes.SetSize(3));
  }
  ExpectEntryIntact(original, 4, 5);

  StockEntry& same = original;
  original = same;
  ExpectEntryIntact(original, 4, 5);
  EXPECT_EQ(original.latestCloseText.view(), "12.50");
}

}  // namespace
}  // namespace stockdata
