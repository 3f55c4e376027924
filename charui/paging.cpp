// Page window, item-number map and the paging line.
#include "charui/paging.h"

#include <algorithm>

namespace {

// The single window and map behind pageWindow() and itemMap(); every page shares them, so a page
// drawn on top of another copies them first and writes the copies back when it ends.
PageWindow window;
ItemMap map;

}  // namespace

int ItemMap::numberOf(int item) const
{
    // Entry 0 holds the count, so item i sits at i + 1; an item outside the vector reads as 0, the
    // same as "no number".
    if (item < 0 || item + 1 >= int(entries.size()))
        return 0;
    return entries[size_t(item) + 1];
}

void ItemMap::setNumber(int item, int number)
{
    if (item >= 0 && item + 1 < int(entries.size()))
        entries[size_t(item) + 1] = number;
}

int ItemMap::itemWithNumber(int number) const
{
    if (number == 0)
        return -1;
    // Entry 0 can be written directly by callers, so the count may exceed the stored entries; the
    // search stops at whichever is smaller.
    int n = std::min(count(), int(entries.size()) - 1);
    for (int i = 0; i < n; ++i)
        if (entries[size_t(i) + 1] == number)
            return i;
    return -1;
}

PageWindow& pageWindow()
{
    return window;
}

ItemMap& itemMap()
{
    return map;
}

void newItemMap(int count)
{
    count = std::max(count, 0);
    // Always at least one entry, so count() can read entry 0 even for a negative or zero count.
    map.entries.assign(size_t(count) + 1, 0);
    map.entries[0] = count;
}

void resetPageWindow()
{
    window = PageWindow{};
}

PageWindow forwardWindow(const PageWindow& w, int count)
{
    PageWindow next = w;
    // Moving by size - 1 repeats the last item: size 10, start 0, count 25 gives start 9, end 19,
    // then start 18, end 25.
    int step = std::max(w.size - 1, 1);
    // Start is capped at count - 1, so paging past the end still leaves one item in the window.
    next.start = std::min(w.start + step, std::max(count - 1, 0));
    next.end = std::min(count, next.start + std::max(w.size, 1));
    return next;
}

PageWindow backwardWindow(const PageWindow& w, int count)
{
    PageWindow next = w;
    int step = std::max(w.size - 1, 1);
    // From start 18 with size 10 this goes back to start 9, end 19; it never goes below 0.
    next.start = std::max(w.start - step, 0);
    next.end = std::min(count, next.start + std::max(w.size, 1));
    return next;
}

void pageForward()
{
    window = forwardWindow(window, map.count());
}

void pageBackward()
{
    window = backwardWindow(window, map.count());
}

PagingLine pagingLine(const PageWindow& w, int count, const std::string& backwardLabel,
                      char backwardKey, const std::string& forwardLabel, char forwardKey,
                      int width)
{
    PagingLine line{std::string(), false, false};
    int b = int(backwardLabel.size());
    int f = int(forwardLabel.size());
    // 12 covers the fixed characters: "[k] " and " -" around the Backward label (b + 6), and "-
    // [k] " before Forward (f + 6); an action not offered gets the same width of dashes. Width 80
    // with labels of 8 and 7 gives 26 leading dashes, then 14 and 13 characters, padded to 80.
    int total = b + f + 12;
    line.text.assign(size_t(std::max((width - total) / 2, 0)), '-');
    if (w.start != 0) {
        line.text += std::string("[") + backwardKey + "] " + backwardLabel + " -";
        line.backward = true;
    } else {
        line.text += std::string(size_t(b + 6), '-');
    }
    if (w.end != count) {
        line.text += std::string("- [") + forwardKey + "] " + forwardLabel;
        line.forward = true;
    } else {
        line.text += std::string(size_t(f + 6), '-');
    }
    if (int(line.text.size()) < width)
        line.text += std::string(size_t(width) - line.text.size(), '-');
    // On a narrow width the line is cut rather than wrapped.
    if (int(line.text.size()) > width)
        line.text.resize(size_t(std::max(width, 0)));
    return line;
}
