// StackedMarks: combining classes and canonical decompositions from GNU
// libunistring.
#include "xui/shell/stacked_marks.h"

#include <algorithm>

#include <unictype.h>
#include <uninorm.h>

bool is_mark(char32_t c)
{
    // Nothing below U+0300 counts as a mark, whatever its category.
    return c >= 0x300 &&
           uc_is_general_category_withtable(c, UC_CATEGORY_MASK_Mn | UC_CATEGORY_MASK_Me);
}

void StackedMarks::base(char32_t c, bool stands)
{
    // Each new base clears the previous letter's marks, top class and written-out state.
    based_ = stands;
    top_ = 0;
    marks_.clear();
    out_ = false;
    if (stands)
        take_decomposition(c);
}

bool StackedMarks::written_out(char32_t c)
{
    if (!based_)
        return false;
    int cls = uc_combining_class(c);
    // out_ sticks, so every later mark of the letter is written out too. Example: e + acute (class
    // 230) then grave (230): 230 <= top_ 230, so grave is written out.
    out_ = out_ || (cls != 0 && cls <= top_) ||
           std::find(marks_.begin(), marks_.end(), c) != marks_.end();
    if (!out_)
        take(c);
    return out_;
}

void StackedMarks::take(char32_t c)
{
    marks_.push_back(c);
    top_ = std::max(top_, uc_combining_class(c));
}

void StackedMarks::take_decomposition(char32_t c)
{
    if (c < 0xC0)  // no composed letter before
        return;
    ucs4_t parts[UC_DECOMPOSITION_MAX_LENGTH];
    int n = uc_canonical_decomposition(c, parts);
    if (n <= 0)
        return;
    // Recursing on the first part also collects marks of a nested composed letter.
    take_decomposition(parts[0]);
    for (int i = 1; i < n; ++i)
        if (is_mark(parts[i]))
            take(parts[i]);
}
