// Page windows, the item-number map and the paging line.
#include <gtest/gtest.h>

#include "charui/paging.h"

namespace {

// Each case moves a window of the given size one screen through count items. Forward from {0, 14,
// 14} over 60 starts at the old end minus one, 13, and ends 14 later at 27. From {39, 53} the end
// would be 66, so it is clipped to 60. An empty window {2, 2} still moves on to 3 and ends at 4.
TEST(Paging, Windows)
{
    struct Case {
        const char* name;
        bool forward;
        PageWindow from;
        int count;
        int start, end;
    } cases[] = {
        {"forward repeats the last item of a screen", true, {0, 14, 14}, 60, 13, 27},
        {"forward near the end stops at the count", true, {39, 53, 14}, 60, 52, 60},
        {"forward with a screen of one item moves on", true, {3, 4, 1}, 10, 4, 5},
        {"forward with an empty window moves on and holds one", true, {2, 2, 0}, 10, 3, 4},
        {"forward at the last item stays on it", true, {9, 10, 1}, 10, 9, 10},
        {"backward", false, {13, 27, 14}, 60, 0, 14},
        {"backward from near the start stops at 0", false, {5, 19, 14}, 60, 0, 14},
        {"backward with a screen of one item moves back", false, {4, 5, 1}, 10, 3, 4},
        {"backward end stops at the count", false, {2, 3, 14}, 3, 0, 3},
    };
    for (const Case& k : cases) {
        PageWindow w = k.forward ? forwardWindow(k.from, k.count) : backwardWindow(k.from, k.count);
        EXPECT_EQ(w.start, k.start) << k.name;
        EXPECT_EQ(w.end, k.end) << k.name;
        // The size is carried over unchanged even when the end is clipped, as in {52, 60} with
        // size 14.
        EXPECT_EQ(w.size, k.from.size) << k.name << ": the size of the first drawing stays";
        EXPECT_GE(w.start, 0) << k.name;
        EXPECT_GE(w.end, w.start) << k.name;
    }
}

// From {0, 14}, forward gives 13-27, 26-40, 39-53 and 52-60, so the loop stops after five screens.
TEST(Paging, ForwardThroughALongList)
{
    // Every screen after the first begins with the last item of the one before.
    PageWindow w{0, 14, 14};
    int screens = 1;
    while (w.end != 60) {
        PageWindow next = forwardWindow(w, 60);
        EXPECT_EQ(next.start, w.end - 1);
        w = next;
        // Fails the test at ten screens instead of looping for ever if the end never reaches 60.
        ASSERT_LT(++screens, 10);
    }
    EXPECT_EQ(screens, 5);
}

TEST(Paging, ItemMap)
{
    // newItemMap replaces the shared map that itemMap() returns, so the reference taken below
    // belongs to this map only.
    newItemMap(5);
    ItemMap& map = itemMap();
    EXPECT_EQ(map.count(), 5);
    map.setNumber(0, 1);
    map.setNumber(2, 3);  // a hidden item 1 leaves a gap
    map.setNumber(4, 4);
    map.setNumber(9, 9);  // beyond the map: ignored
    struct Case {
        int number, item;
    } cases[] = {{1, 0}, {3, 2}, {4, 4}, {2, -1}, {0, -1}, {9, -1}, {-1, -1}};
    for (const Case& k : cases)
        EXPECT_EQ(map.itemWithNumber(k.number), k.item) << k.number;
    // An item without a number, or past the map's count, reads as number 0.
    EXPECT_EQ(map.numberOf(1), 0);
    EXPECT_EQ(map.numberOf(7), 0);
    newItemMap(0);
    EXPECT_EQ(itemMap().count(), 0);
    EXPECT_EQ(itemMap().itemWithNumber(1), -1);
}

TEST(Paging, PagingLine)
{
    // The 60 characters are 16 dashes, a 14-character slot "[b] Backward -", a 13-character slot
    // "- [f] Forward" and 17 dashes. A slot whose direction is unavailable is filled with the same
    // number of dashes.
    const int W = 60;
    struct Case {
        const char* name;
        PageWindow window;
        int count;
        bool backward, forward;
        std::string text;
    } cases[] = {
        {"first screen: Forward only", {0, 14, 14}, 30, false, true,
         std::string(16, '-') + std::string(14, '-') + "- [f] Forward" + std::string(17, '-')},
        {"middle: both", {13, 27, 14}, 40, true, true,
         std::string(16, '-') + "[b] Backward -" + "- [f] Forward" + std::string(17, '-')},
        {"last screen: Backward only", {26, 30, 14}, 30, true, false,
         std::string(16, '-') + "[b] Backward -" + std::string(13, '-') + std::string(17, '-')},
    };
    for (const Case& k : cases) {
        // The backward label shows when the window starts after 0. The forward label shows when it
        // ends before count: {26, 30} over 30 has no forward.
        PagingLine line = pagingLine(k.window, k.count, "Backward", 'b', "Forward", 'f', W);
        EXPECT_EQ(line.backward, k.backward) << k.name;
        EXPECT_EQ(line.forward, k.forward) << k.name;
        EXPECT_EQ(line.text, k.text) << k.name;
        EXPECT_EQ(int(line.text.size()), W) << k.name;
    }
    // Narrower than the labels: no negative fill, never wider than W.
    PagingLine narrow = pagingLine(PageWindow{1, 2, 1}, 3, "Backward", 'b', "Forward", 'f', 20);
    EXPECT_EQ(narrow.text.size(), 20u);
}

}  // namespace
