// ShowPathRefused: the catalog message naming what the rule for system
// files refused. Apart from system_files.cpp, so programs that open such
// files without the message catalog do not link it.
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/system_files.h"

void ShowPathRefused(int kind, const char* tag)
{
    const PathRefusal& r = LastPathRefusal();
    std::string owner = UserNameOf(r.owner);
    // The path after a link is the link's text, which whoever made the
    // link chose: it reaches the message in its terminal form.
    ShownForm path = OutsideText(r.path).terminal();
    ShownForm what = OutsideText(r.what).terminal();
    switch (r.fault) {
    case PathFault::None:
        break;
    case PathFault::Folder:
        NLSShow(msg::GENPathFolderRefused, kind, tag, nullptr, path, what,
                owner.c_str(), (unsigned)(r.mode & 07777));
        break;
    case PathFault::SharedEntry:
        NLSShow(msg::GENPathSharedEntryRefused, kind, tag, nullptr, path, what,
                owner.c_str());
        break;
    case PathFault::Link:
        NLSShow(msg::GENPathLinkRefused, kind, tag, nullptr, path, what,
                owner.c_str());
        break;
    case PathFault::NotRegular:
        NLSShow(msg::GENPathNotRegular, kind, tag, nullptr, path, what,
                owner.c_str());
        break;
    case PathFault::TooLarge:
        NLSShow(msg::GENPathTooLarge, kind, tag, nullptr, path, what,
                owner.c_str(), r.size, r.limit);
        break;
    }
}
