/*
 * Checks a table of sign post coordinates kept by slot number, the list texts that name those
 * slots, and the clamping of a typed line number to the number of records. The slots have gaps: 13
 * and 20 hold no post, so a text's place in the list stops matching its slot after the twelfth
 * entry. Coordinates are compared exactly, in the degrees-and-minutes form the table stores.
 */
#include "geo/signposts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rira {
namespace {

    TEST(SignPostTable, FillsEachListedSlotAndLeavesThirteenAndTwentyEmpty)
    {
        SignPostTable table;
        table.fill();

        struct Slot {
            int slot;
            double lat, lon;
        };
        const Slot slots[] = {
            { 1, 4447.72882, 9255.154474 },
            { 2, 4447.841837, 9255.249295 },
            { 12, 4447.803919, 9255.227755 },
            { 14, 4447.605545, 9255.062768 },
            { 19, 4447.85111, 9255.129713 },
            { 13, 0.0, 0.0 },
            { 20, 0.0, 0.0 },
            { 0, 0.0, 0.0 },
        };
        for (const Slot& s : slots) {
            SCOPED_TRACE(s.slot);
            EXPECT_EQ(table.dblSignPostLat[s.slot], s.lat);
            EXPECT_EQ(table.dblSignPostLong[s.slot], s.lon);
        }
        // The empty slots are skipped because they stay at 0.0. Elsewhere a slot left unfilled
        // fails both limits, and one with latitude and longitude swapped fails the second.
        for (int slot = 1; slot <= SignPostTable::kSlots; ++slot) {
            if (slot == 13 || slot == 20)
                continue;
            SCOPED_TRACE(slot);
            EXPECT_GT(table.dblSignPostLat[slot], 4447.0);
            EXPECT_GT(table.dblSignPostLong[slot], 9255.0);
        }
    }

    TEST(SignPostTable, ListTextsNameTheirSlotsInOrder)
    {
        const auto& texts = SignPostTable::listTexts();
        EXPECT_EQ(texts.front(), "01 - S7");
        EXPECT_EQ(texts[3], "04 - State");
        EXPECT_EQ(texts[11], "12 - C1");
        // Index 12 holds slot 14, since slot 13 has no text: from here on, index plus one no
        // longer gives the slot.
        EXPECT_EQ(texts[12], "14 - Crown");
        EXPECT_EQ(texts.back(), "19 - H5");

        std::set<int> slots;
        for (std::string_view text : texts) {
            SCOPED_TRACE(std::string(text));
            const auto slot = SignPostTable::slotOf(text);
            ASSERT_TRUE(slot.has_value());
            // The two digits in front of each text are its slot.
            EXPECT_EQ(*slot, std::stoi(std::string(text.substr(0, 2))));
            // Repeats collapse in the set, so two texts sharing a slot would lower the count
            // checked below.
            slots.insert(*slot);
        }
        EXPECT_EQ(slots.size(), std::size_t { SignPostTable::kEntries });
        EXPECT_FALSE(slots.contains(13));
        EXPECT_FALSE(slots.contains(20));
    }

    TEST(SignPostTable, SlotOfComparesExactly)
    {
        EXPECT_EQ(SignPostTable::slotOf("14 - Crown"), 14);
        for (std::string_view text : { "", "13", "14 - crown", "14 - Crown ", "14-Crown", "20 - X" }) {
            SCOPED_TRACE(std::string(text));
            EXPECT_EQ(SignPostTable::slotOf(text), std::nullopt);
        }
    }

    TEST(DistanceLine, KeepsTheTypedLineWithinTheLoadedRecords)
    {
        struct Case {
            std::int32_t typed, count, expected;
        };
        // With 100 records, 250 becomes 100 and -5 becomes 1. With none the lower bound wins and
        // the result is still 1.
        const Case cases[] = {
            { 0, 100, 1 },
            { -5, 100, 1 },
            { 1, 100, 1 },
            { 57, 100, 57 },
            { 99, 100, 99 },
            { 100, 100, 100 },
            { 250, 100, 100 },
            { 5, 1, 1 },
            { -5, 1, 1 },
            { 1, 0, 1 },
            { INT32_MIN, 35000, 1 },
            { INT32_MAX, 35000, 35000 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.typed << " of " << c.count);
            EXPECT_EQ(DistanceLine(c.typed, c.count), c.expected);
        }
    }

} // namespace
} // namespace rira
