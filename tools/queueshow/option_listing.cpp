// The option listing of queueshow.
//
// For each PDD item "ps", "pcl", "ppds" or "gl" of the database's top menu,
// in menu order (its initialisation sequence is the comma-separated list of
// its option tags, or "none"):
//   -----------------------------------------------------------
//   >>>>>>>>>>          <language> options          <<<<<<<<<<
//   -----------------------------------------------------------
//   job section (-j): the header, then one entry per option tag
//   banner section (-b): the header, the entries <lang>_banner_page,
//     <lang>_banner_file, <lang>_execute_banner, then one per option tag
// An entry prints every top-menu item of its name by kind, each after the
// label "%-25s " (the tag after its first underscore), then "\n\n".
#include "tools/queueshow/option_listing.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/nodes.h"
#include "runtime/nls.h"

namespace {

const char RULE[] = "-----------------------------------------------------------\n";
const char SECTION_RULE[] = "--------------------------\n";
constexpr long LABEL_WIDTH = 26;  // the label column and the blank after it

struct Language {
    const char* name;
    int header;
};
const Language LANGUAGES[] = {
    {"ps", msg::GENPSOptions},
    {"pcl", msg::GENPCLOptions},
    {"ppds", msg::GENPPDSOptions},
    {"gl", msg::GENGLOptions},
};

const char* text(const char* s)
{
    return s != nullptr ? s : "";
}

std::vector<std::string> optionTags(const char* list)
{
    std::vector<std::string> tags;
    std::string all = text(list);
    size_t from = 0;
    while (from <= all.size()) {
        size_t comma = all.find(',', from);
        size_t length = comma == std::string::npos ? std::string::npos : comma - from;
        std::string tag = all.substr(from, length);
        if (!tag.empty())
            tags.push_back(tag);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return tags;
}

void printLabel(const char* tag)
{
    const char* underscore = std::strchr(text(tag), '_');
    std::printf("%-25s ", underscore != nullptr ? underscore + 1 : text(tag));
}

// The choices of a list, wrapped within the width (or one per line).
void printChoices(const ListNode* list, const ListingOptions& o)
{
    const long room = o.width - LABEL_WIDTH;
    long column = 0;
    for (int i = 0; i < list->no_of_items; i++) {
        const char* value = text(list->items[i].value);
        bool isDefault = i == list->defaultItem;
        long needs = long(std::strlen(value)) + (isDefault ? 12 : 2);
        if (o.longFormat || column + needs >= room) {
            std::printf("\n%*s", int(LABEL_WIDTH), "");
            column = needs;
        } else {
            column += needs;
        }
        std::fputs(value, stdout);
        if (isDefault)
            NLSFPrint(stdout, msg::DSPDefault);
        if (i < list->no_of_items - 1 && !o.longFormat)
            std::fputs(", ", stdout);
    }
}

void printEntry(const MenuNode* top, const std::string& name, const ListingOptions& o)
{
    for (int i = 0; i < top->no_of_items; i++) {
        const NodePtr& item = top->items[i];
        if (item.data == nullptr || item.name == nullptr || name != item.name)
            continue;
        switch (item.kind) {
        case SCLIST: {
            auto* list = static_cast<const ListNode*>(item.data);
            printLabel(list->tag ? list->tag : item.name);
            printChoices(list, o);
            break;
        }
        case STRING: {
            auto* field = static_cast<const StringNode*>(item.data);
            printLabel(field->tag ? field->tag : item.name);
            NLSFPrint(stdout, msg::DSPDefaultLength, text(field->default_string),
                      field->max_length);
            break;
        }
        case NUMBER: {
            auto* field = static_cast<const NumberNode*>(item.data);
            printLabel(field->tag ? field->tag : item.name);
            NLSFPrint(stdout, msg::DSPMinMax, field->minimum, field->maximum, field->default_value);
            break;
        }
        default:
            break;
        }
    }
    std::fputs("\n\n", stdout);
}

void printLanguage(const MenuNode* top, const char* language, int header, const PddNode* pdd,
                   const ListingOptions& o)
{
    char* title = NLSFormat(header);
    std::fputs(RULE, stdout);
    std::printf(">>>>>>>>>>          %s          <<<<<<<<<<\n", text(title));
    std::fputs(RULE, stdout);
    NLSFree(title);

    bool none = std::strcmp(text(pdd->init_sequence), "none") == 0;
    std::vector<std::string> tags = optionTags(pdd->init_sequence);
    if (o.jobs) {
        if (none) {
            NLSFPrint(stdout, msg::DSPNoJob);
        } else {
            std::printf("\n%s", SECTION_RULE);
            NLSFPrint(stdout, msg::DSPJobOptions);
            std::fputs(SECTION_RULE, stdout);
            for (const std::string& tag : tags)
                printEntry(top, tag, o);
        }
    }
    if (o.banners) {
        if (none) {
            NLSFPrint(stdout, msg::DSPNoBannerOption);
        } else {
            std::fputs(SECTION_RULE, stdout);
            NLSFPrint(stdout, msg::DSPBannerOptions);
            std::fputs(SECTION_RULE, stdout);
            for (const char* banner : {"banner_page", "banner_file", "execute_banner"})
                printEntry(top, std::string(language) + "_" + banner, o);
            for (const std::string& tag : tags)
                printEntry(top, tag, o);
        }
    }
}

}  // namespace

void printQueueOptions(const MenuNode* top, const ListingOptions& o)
{
    for (int i = 0; i < top->no_of_items; i++) {
        const NodePtr& item = top->items[i];
        if (item.kind != PDD || item.data == nullptr || item.name == nullptr)
            continue;
        for (const Language& l : LANGUAGES)
            if (std::strcmp(item.name, l.name) == 0)
                printLanguage(top, l.name, l.header, static_cast<const PddNode*>(item.data), o);
    }
    std::fflush(stdout);
}
