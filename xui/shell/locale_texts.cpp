// Renditions of the locale's character sets' tags made as widgets first
// draw them, text widgets watched for the text that comes in, and compound
// strings whose runs carry those tags.
#include "xui/shell/locale_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Xm/Display.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include "runtime/visible.h"
#include "xui/shell/charset_cover.h"
#include "xui/shell/font_chain.h"
#include "xui/shell/locale_faces.h"

namespace {

// The tags of text in a character set of the locale other than ASCII's:
// "corvane-set-13" for its 14th set (of one length, so that no tag begins
// another).
constexpr char kSetTag[] = "corvane-set-";

// The locale's character sets, for the tags of compound strings.
CharsetCover localeSets;

struct RenditionFont {
    XmFontType type = XmFONT_IS_FONT;
    XtPointer font = nullptr;
    std::string tag;
};

RenditionFont font_of(XmRendition r)
{
    RenditionFont f;
    XmStringTag tag = nullptr;
    Arg args[3];
    XtSetArg(args[0], XmNfontType, &f.type);
    XtSetArg(args[1], XmNfont, &f.font);
    XtSetArg(args[2], XmNtag, &tag);
    XmRenditionRetrieve(r, args, 3);
    if (tag != nullptr)
        f.tag = tag;
    if (f.font == reinterpret_cast<XtPointer>(XmAS_IS))
        f.font = nullptr;
    return f;
}

// A rendition of the tag with the font set or font.
XmRendition rendition_of(Widget w, const std::string& tag, XmFontType type, XtPointer font)
{
    Arg args[2];
    XtSetArg(args[0], XmNfontType, type);
    XtSetArg(args[1], XmNfont, font);
    return XmRenditionCreate(w, const_cast<char*>(tag.c_str()), args, 2);
}

// The display's answer when a text of a set's tag finds no rendition in
// its widget's table: the table's default font, or where that is a font
// set of a face without a font of that set, the face's font set that has.
void set_rendition_wanted(Widget w, XtPointer, XtPointer call)
{
    auto* cb = static_cast<XmDisplayCallbackStruct*>(call);
    size_t prefix = sizeof kSetTag - 1;
    if (cb == nullptr || cb->reason != XmCR_NO_RENDITION || cb->tag == nullptr ||
        std::strncmp(cb->tag, kSetTag, prefix) != 0)
        return;
    int set = std::atoi(cb->tag + prefix);
    XmRendition first = table_rendition(cb->render_table);
    if (first == nullptr)
        return;
    RenditionFont f = font_of(first);
    XmRenditionFree(first);
    if (f.font == nullptr)
        return;
    if (f.type == XmFONT_IS_FONTSET)
        if (XFontSet better =
                face_set_for_charset(XtDisplay(w), static_cast<XFontSet>(f.font), set))
            f.font = better;
    XmRendition r = rendition_of(w, cb->tag, f.type, f.font);
    cb->render_table = XmRenderTableAddRenditions(cb->render_table, &r, 1, XmMERGE_NEW);
    XmRenditionFree(r);
}

// A text widget whose text now needs a font its font set lacks takes the
// face's scaled font set instead.
void give_font_set_for(Widget w, const char* text)
{
    if (text == nullptr || *text == '\0')
        return;
    XmRenderTable table = nullptr;
    XtVaGetValues(w, XmNrenderTable, &table, nullptr);
    XmRendition first = table_rendition(table);
    if (first == nullptr)
        return;
    RenditionFont f = font_of(first);
    XmRenditionFree(first);
    if (f.type != XmFONT_IS_FONTSET || f.font == nullptr)
        return;
    XFontSet better = face_set_for_text(XtDisplay(w), static_cast<XFontSet>(f.font), text);
    if (better == nullptr)
        return;
    XmRendition r = rendition_of(w, f.tag, XmFONT_IS_FONTSET, better);
    XmRenderTable mine = XmRenderTableAddRenditions(XmRenderTableCopy(table, nullptr, 0), &r, 1,
                                                    XmMERGE_REPLACE);
    XmRenditionFree(r);
    XtVaSetValues(w, XmNrenderTable, mine, nullptr);
    XmRenderTableFree(mine);
}

// Before text goes into a text widget (typed, pasted or set).
void text_coming(Widget w, XtPointer, XtPointer call)
{
    auto* v = static_cast<XmTextVerifyCallbackStruct*>(call);
    if (v != nullptr && v->text != nullptr && v->text->ptr != nullptr && v->text->length > 0)
        give_font_set_for(w, std::string(v->text->ptr, size_t(v->text->length)).c_str());
}

// Every text widget made is watched for the text that comes in; its first
// text is looked at at once.
void widget_made(Widget, XtPointer, XtPointer call)
{
    auto* made = static_cast<XtCreateHookDataRec*>(call);
    Widget w = made != nullptr ? made->widget : nullptr;
    if (w == nullptr || !(XmIsText(w) || XmIsTextField(w)))
        return;
    XtAddCallback(w, XmNmodifyVerifyCallback, text_coming, nullptr);
    char* value = XmIsText(w) ? XmTextGetString(w) : XmTextFieldGetString(w);
    give_font_set_for(w, value);
    XtFree(value);
}

}  // namespace

void give_font_sets_as_needed(Display* display)
{
    if (!LocaleIsUtf8() || display == nullptr)
        return;
    std::vector<CharsetCover::Charset> order;
    for (const std::string& set : locale_charsets(display))
        order.push_back({set, 0});
    localeSets = CharsetCover(order);
    XtAddCallback(XmGetXmDisplay(display), XmNnoRenditionCallback, set_rendition_wanted,
                  nullptr);
    XtAddCallback(XtHooksOfDisplay(display), XtNcreateHook, widget_made, nullptr);
}

XmString locale_compound_string(const std::string& text, bool lines)
{
    if (localeSets.order().empty())
        return nullptr;
    int ascii = localeSets.set_of(U'a');
    auto tagged = [ascii](const SetRun& run) { return run.set >= 0 && run.set != ascii; };
    bool any = false;
    for (const SetRun& run : runs_by_set(localeSets, text))
        any = any || tagged(run);
    if (!any)
        return nullptr;
    XmString out = nullptr;
    size_t start = 0;
    for (;;) {
        size_t end = lines ? text.find('\n', start) : std::string::npos;
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        XmString part = XmStringCreate(const_cast<char*>(""), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
        for (const SetRun& run : runs_by_set(localeSets, line)) {
            // A set's run is text of its tag (a segment made with
            // XmStringCreate would take the rendition before it).
            char* bytes = const_cast<char*>(run.bytes.c_str());
            char tag[32];
            std::snprintf(tag, sizeof tag, "%s%02d", kSetTag, run.set);
            XmString s = tagged(run) ? XmStringGenerate(bytes, nullptr, XmCHARSET_TEXT, tag)
                                     : XmStringCreate(bytes, const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
            part = XmStringConcatAndFree(part, s);
        }
        out = out ? XmStringConcatAndFree(out, part) : part;
        if (end == std::string::npos)
            return out;
        out = XmStringConcatAndFree(out, XmStringSeparatorCreate());
        start = end + 1;
    }
}

