// File-selection lists: directories are read with opendir, names matched
// with fnmatch; the lists grow as needed.
#include "xui/shell/file_lists.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <memory>
#include <sys/stat.h>

#include <Xm/FileSB.h>
#include <Xm/Xm.h>

#include "xui/shell/locale_texts.h"
#include "xui/shell/resources.h"

namespace {

// Lets the unique_ptr in read_names close the directory on every return path.
struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Every name of the directory, sorted; -1 when it cannot be opened.
int read_names(const std::string& dir, std::vector<std::string>* names)
{
    // An empty dir reads the root directory; the names read include "." and "..".
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.empty() ? "/" : dir.c_str()));
    if (!d)
        return -1;
    while (struct dirent* e = readdir(d.get()))
        names->push_back(e->d_name);
    // readdir gives no order, so names are sorted by plain byte comparison of std::string.
    std::sort(names->begin(), names->end());
    return 0;
}

bool lstat_directory(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a symbolic link to a directory does not count as a directory
    // here and can still be listed as a file.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joined(const std::string& dir, const std::string& name)
{
    // Example: ("/tmp/", "a") and ("/tmp", "a") both give "/tmp/a", and an empty dir gives the
    // bare name "a".
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// The text of a compound string of the search data, or empty.
std::string text_of(XmString s)
{
    if (s == nullptr)
        return {};
    char* text = nullptr;
    if (!XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &text) || text == nullptr)
        return {};
    std::string result = text;
    // The text that XmStringGetLtoR allocated is copied into result and freed here.
    XtFree(text);
    return result;
}

// Compound strings of the items (under a UTF-8 locale each run of a
// character set but ASCII's a segment of its tag); the caller frees them
// with free_items.
std::vector<XmString> make_items(const std::vector<std::string>& texts)
{
    std::vector<XmString> items;
    for (const std::string& t : texts) {
        XmString tagged = locale_compound_string(t, false);
        // When locale_compound_string gives null, the plain localized compound string of the text
        // is used instead.
        items.push_back(tagged ? tagged : XmStringCreateLocalized(const_cast<char*>(t.c_str())));
    }
    return items;
}

void free_items(std::vector<XmString>& items)
{
    for (XmString s : items)
        XmStringFree(s);
}

}  // namespace

int list_matching_files(const std::string& dir, const std::string& pattern,
                        std::vector<std::string>* items)
{
    std::vector<std::string> names;
    if (read_names(dir, &names) != 0)
        return -1;
    for (const std::string& name : names) {
        std::string path = joined(dir, name);
        if (lstat_directory(path))
            continue;
        // With flags 0, a leading dot is not special, so "*" matches hidden names too.
        if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0)
            continue;
        items->push_back(path);
    }
    return 0;
}

int list_mask_directories(const std::string& mask, std::vector<std::string>* items)
{
    std::string cut = mask.substr(0, mask.find('*'));
    size_t slash = cut.rfind('/');
    std::string base = slash == std::string::npos ? std::string(".") : cut.substr(0, slash);
    std::vector<std::string> names;
    if (read_names(base, &names) != 0)
        return -1;
    for (const std::string& name : names) {
        std::string candidate = base + "/" + name;
        // Only a result of exactly 1 counts as a directory.
        if (is_directory(candidate.c_str()) == 1)
            items->push_back(candidate);
    }
    return 0;
}

void file_search_proc(Widget box, XtPointer search_data)
{
    auto* data = static_cast<XmFileSelectionBoxCallbackStruct*>(search_data);
    std::string mask = text_of(data->mask);
    std::string dir = text_of(data->dir);
    // Without a mask or a directory, the box's file list is left as it was.
    if (mask.empty() || dir.empty())
        return;
    std::string pattern = text_of(data->pattern);
    if (pattern.empty()) {
        size_t slash = mask.rfind('/');
        pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
    }
    std::vector<std::string> texts;
    // An empty pattern becomes "*"; if the directory cannot be read, the list is left unchanged.
    if (list_matching_files(dir, pattern.empty() ? "*" : pattern, &texts) != 0)
        return;
    std::vector<XmString> items = make_items(texts);
    if (items.empty()) {
        // An empty result clears the list but leaves XmNdirSpec as it was.
        XtVaSetValues(box, XmNfileListItems, nullptr, XmNfileListItemCount, 0, XmNlistUpdated,
                      True, nullptr);
        return;
    }
    // The first item, which is first in sorted order, becomes the directory spec; the items are
    // freed once they have been set.
    XtVaSetValues(box, XmNfileListItems, items.data(), XmNfileListItemCount, (int)items.size(),
                  XmNdirSpec, items[0], XmNlistUpdated, True, nullptr);
    free_items(items);
}

void dir_search_proc(Widget box, XtPointer search_data)
{
    auto* data = static_cast<XmFileSelectionBoxCallbackStruct*>(search_data);
    std::string mask = text_of(data->mask);
    if (mask.empty())
        return;
    std::vector<std::string> texts;
    if (list_mask_directories(mask, &texts) != 0)
        return;
    std::vector<XmString> items = make_items(texts);
    if (items.empty()) {
        XtVaSetValues(box, XmNdirListItems, nullptr, XmNdirListItemCount, 0, XmNlistUpdated, True,
                      XmNdirectoryValid, True, nullptr);
        return;
    }
    XtVaSetValues(box, XmNdirListItems, items.data(), XmNdirListItemCount, (int)items.size(),
                  XmNdirSpec, items[0], XmNlistUpdated, True, XmNdirectoryValid, True, nullptr);
    free_items(items);
}
