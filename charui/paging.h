// The page window of the page last drawn (first item shown, one past the
// last, and the number of items of a screen), the item-number map through
// which typed numbers select items, and the paging line.
#pragma once

#include <string>
#include <vector>

struct PageWindow {
    int start = 0;
    int end = 0;  // 0 while a page is drawn: not set yet
    int size = 0;
};

// Entry 0 the item count, entry i + 1 the number shown for item i (0 none).
struct ItemMap {
    std::vector<int> entries{0};
    int count() const { return entries[0]; }
    int numberOf(int item) const;
    void setNumber(int item, int number);
    // The first item that carries the number (item order), or -1; 0 selects
    // nothing.
    int itemWithNumber(int number) const;
};

PageWindow& pageWindow();
ItemMap& itemMap();
// A new map of count items, all without number.
void newItemMap(int count);
void resetPageWindow();

// The window after Forward: the last item of a screen comes again at the
// top of the next, but the window always moves on by at least one item and
// always holds one.
PageWindow forwardWindow(const PageWindow& window, int count);
PageWindow backwardWindow(const PageWindow& window, int count);
void pageForward();
void pageBackward();

// The paging line of width W for the window, with the labels of Backward
// and Forward and their letters; sets whether each action is offered.
struct PagingLine {
    std::string text;
    bool backward;
    bool forward;
};
PagingLine pagingLine(const PageWindow& window, int count, const std::string& backwardLabel,
                      char backwardKey, const std::string& forwardLabel, char forwardKey,
                      int width);
