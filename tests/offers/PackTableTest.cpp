/*
 * Checks a table of packs that is addressed by pack number but stores just the entries that were
 * edited or appended. Raising the bound and reading are separate from storing: a number without an
 * entry reads as an empty pack. The first test walks through growth, stable references, copying
 * and clearing, and the second measures the heap to show that a high bound costs next to nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "offers/PackTable.h"
#include "support/HeapInUse.h"
#include "support/QtPrinters.h"

namespace {

TEST(PackTable, ElementsReadEmptyUntilStoredAndTheBoundOnlyGrows) {
    PackTable table;
    EXPECT_EQ(table.UpperBound(), 0);
    table.GrowTo(5);
    table.GrowTo(3);
    EXPECT_EQ(table.UpperBound(), 5) << "never shrinks";
    EXPECT_TRUE(table[4].Description.isEmpty());
    EXPECT_EQ(table.StoredCount(), 0) << "reading stores nothing";
    table.Edit(4).Description = QStringLiteral("four");
    EXPECT_EQ(table[4].Description, "four");
    PackEntry& four = table.Edit(4);
    // One entry is stored below number 4 and one above it, so the reference taken before would
    // show a move in either direction.
    table.Edit(2).Description = QStringLiteral("two");
    table.Edit(5).Description = QStringLiteral("five");
    EXPECT_EQ(&four, &table.Edit(4)) << "an entry stays where it is while others are stored";
    EXPECT_EQ(table.StoredCount(), 3);
    PackEntry six;
    six.Number = 6;
    six.Description = QStringLiteral("six");
    // Append goes one past the bound, here from 5 to 6, and so raises it.
    table.Append(six);
    EXPECT_EQ(table.UpperBound(), 6);
    EXPECT_EQ(table[6].Description, "six");

    PackTable copy = table;
    copy.Edit(4).Description = QStringLiteral("changed");
    EXPECT_EQ(table[4].Description, "four") << "a copy holds entries of its own";
    EXPECT_EQ(copy.StoredCount(), 4);

    table.Clear();
    EXPECT_EQ(table.UpperBound(), 0);
    EXPECT_EQ(table.StoredCount(), 0);
    // Number 4 is now above the bound of 0, and reading it still gives an empty entry.
    EXPECT_TRUE(table[4].Description.isEmpty());
    EXPECT_EQ(copy[6].Description, "six");
}

// A bot picks its numbers: high ones cost what their entries cost, not what the bound is.
TEST(PackTable, AHighBoundCostsOnlyTheStoredEntries) {
    const struct {
        std::vector<int> stored;
    } cases[] = {{{32767}}, {{1, 32767}}, {{16000, 32000, 32767}}};
    for (const auto& c : cases) {
        // Taken anew for each case, before the table exists, so that the growth measured is that
        // of one table.
        const std::size_t before = HeapInUse();
        {
            PackTable table;
            for (const int number : c.stored) {
                table.GrowTo(number);
                table.Edit(number).Description = QStringLiteral("x");
            }
            // Every number is read before the heap is measured, so a read that stored an entry
            // would show up in both the count and the size.
            for (int number = 1; number <= table.UpperBound(); ++number) {
                EXPECT_EQ(table[number].Description.isEmpty(),
                          std::find(c.stored.begin(), c.stored.end(), number) == c.stored.end());
            }
            EXPECT_EQ(table.StoredCount(), static_cast<int>(c.stored.size()));
            const std::size_t held = HeapGrownSince(before);
            // The allowance is four entries' worth per stored one: two packs under a bound of
            // 32767 may take the room of 8 entries, far from that of 32767.
            EXPECT_LE(held, c.stored.size() * 4 * sizeof(PackEntry)) << c.stored.back();
        }
    }
}

}  // namespace
