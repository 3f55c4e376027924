// The listing of queueshow: for each printer language of a printer
// definition database, its job options and banner options with their
// choices, defaults and limits, on standard output.
#pragma once

struct MenuNode;

struct ListingOptions {
    bool jobs = false;
    bool banners = false;
    bool longFormat = false;  // every choice of a list on its own line
    long width = 79;          // columns of the listing
};

// Lists the languages of top, the "The Top Menu" node of a database.
void printQueueOptions(const MenuNode* top, const ListingOptions& options);
