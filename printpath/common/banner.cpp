// PCL 5 and HP-GL/2 banner pages.
#include "printpath/common/banner.h"

#include <cstdio>

namespace printpath {

namespace {

// Text that ends the last rule of both the PCL and the HP-GL/2 page.
constexpr const char* kFirm = "Dravenco";
constexpr const char* kRoman8 = "\x1b(8U";

// The kRoman8 sequence, then the format with its one %d filled by points; the formats used here
// with two-digit sizes fit well inside the 64 bytes.
std::string font(const char* format, int points)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, points);
    return std::string(kRoman8) + buf;
}

std::string bold(int points)
{
    return font("\x1b(s1p%dv0s3b4101T", points);
}

std::string medium(int points)
{
    return font("\x1b(s1p%dv0s0b4101T", points);
}

// The value of three (letter, A4, legal) for the paper type.
int for_paper(PaperType type, int letter, int a4, int legal)
{
    return type == PaperType::A4 ? a4 : type == PaperType::Legal ? legal : letter;
}

// A text set in a font, centred.
std::string centred(const std::string& face, size_t len, int width, const std::string& text)
{
    // The blanks come after the face sequence, so they are set in the text's own size; len, not
    // text.size(), is what gets centred.
    return face + banner_centre(len, width) + text;
}

// The size of a file (or labelled queue) line: 55 points are too large
// there and become 45 points with the given width.
void line_size(size_t len, PaperType type, int big_width, int* points, int* width)
{
    banner_point_size(len, type, points, width);
    // Example: a 10-character file name on letter paper first gets 55 points and width 22, then
    // leaves with 45 points and the big_width, 32 for the file line.
    if (*points == 55) {
        *points = 45;
        *width = big_width;
    }
}

// The size of a message or plain queue line: its own size up to 34
// characters, 15 points across the page beyond.
void short_or_long(size_t len, int short_points, int short_width, int* points, int* width)
{
    // Example: a 40-character message gets 15 points and width 78; a 30-character one keeps the
    // sizes given, 25 points and width 55 for the message line.
    if (len > 34) {
        *points = 15;
        *width = 78;
    } else {
        *points = short_points;
        *width = short_width;
    }
}

}  // namespace

PaperType banner_paper_type(const std::string& paper)
{
    if (paper == "A4")
        return PaperType::A4;
    if (paper == "legal")
        return PaperType::Legal;
    // Matching is exact and case-sensitive, so "a4" or "Legal" also give Letter.
    return PaperType::Letter;
}

int banner_page_lines(PaperType type)
{
    return for_paper(type, 66, 68, 85);
}

void banner_point_size(size_t len, PaperType type, int* points, int* width)
{
    // Upper lengths of the 55, 45, 35 and 25 point sizes per paper type.
    static const size_t limits[3][4] = {{17, 21, 29, 42}, {16, 20, 27, 39}, {22, 26, 34, 48}};
    static const int sizes[5] = {55, 45, 35, 25, 15};
    static const int widths[5] = {22, 26, 34, 48, 78};
    // Row 0 for letter, 1 for A4, 2 for legal.
    const size_t* lim = limits[for_paper(type, 0, 1, 2)];
    int i = 0;
    // The first size whose limit holds len wins; past the fourth limit it is 15 points, width 78.
    // Example: 20 characters on letter exceed 17 but not 21, so i is 1: 45 points, width 26.
    while (i < 4 && len > lim[i])
        i++;
    *points = sizes[i];
    *width = widths[i];
}

std::string banner_centre(size_t len, int width)
{
    // Example: len 20 and width 26 give half 3 and n 4 (4.5 truncated); a text longer than its
    // width gives a negative n and no blanks.
    long half = ((long)width - (long)len) / 2;
    long n = (long)(half * 1.5);
    return n > 0 ? std::string((size_t)n, ' ') : std::string();
}

std::string banner_safe(const std::string& text, bool hpgl)
{
    std::string out = text;
    for (auto& c : out) {
        unsigned char u = (unsigned char)c;
        // Bytes from 0x80 up pass unchanged; only bytes below 0x20, DEL and, for HP-GL/2, ";" are
        // replaced.
        if (u < 0x20 || u == 0x7f || (hpgl && c == ';'))
            c = '?';
    }
    return out;
}

std::string pcl_banner(const BannerFields& in, bool labeled, const std::string& time)
{
    std::string user = banner_safe(in.user, false), host = banner_safe(in.host, false);
    std::string message = banner_safe(in.message, false);
    // The labels are added after banner_safe, so they count in the length that picks the size and
    // the centring.
    std::string queue = (labeled ? "Queue: " : "") + banner_safe(in.queue, false);
    std::string file = (labeled ? "File: " : "") + banner_safe(in.file, false);
    PaperType type = banner_paper_type(in.paper);
    int pts, w;
    char buf[256];
    std::string out;

    // Sent for letter paper only.
    if (type == PaperType::Letter)
        out += "\x1b&l2A";
    std::snprintf(buf, sizeof buf, "\x1b&k2G\x1b&s1C\x1b&l0O\x1b&l10C\x1b&l1E\x1b&l7.7C\x1b&l%dF",
                  banner_page_lines(type));
    out += buf;
    if (labeled)
        out += "\x1b&a0L\x1b&a80M";
    out += "\n\n\n\n";

    // The length that picks the size and the centring leaves out the "@" between user and host.
    size_t len = user.size() + host.size();
    banner_point_size(len, type, &pts, &w);
    out += centred(bold(pts), len, w, user + "@" + host) + "\n\n\n\n\n";

    short_or_long(message.size(), 25, 55, &pts, &w);
    out += centred(medium(pts), message.size(), w, message) + "\n\n\n\n";

    // The time line: the bold format at 12 points after 63 blanks; time carries ctime's newline,
    // which ends the line.
    out += font("\x1b(s1p%dv0s3b4101T", 12) + std::string(25, ' ') + std::string(38, ' ') + time + "\n";
    out += font("\x1b(s1p%dv0s3b4101T", 55) + "  ___________________";
    // Blank lines after the rule depend on the paper: 13 for letter, 14 for A4, 22 for legal; 27,
    // 28 and 32 come before the last rule.
    out += std::string(for_paper(type, 13, 14, 22), '\n');

    // Labelled, the queue line is sized like the file line, but with 29 rather than 32 as the
    // width when it would be 55 points.
    if (labeled) {
        line_size(queue.size(), type, 29, &pts, &w);
    } else {
        short_or_long(queue.size(), 35, 40, &pts, &w);
    }
    out += centred(medium(pts), queue.size(), w, queue) + "\n\n\n\n\n\n\n";

    line_size(file.size(), type, 32, &pts, &w);
    out += centred(medium(pts), file.size(), w, file);

    out += std::string(for_paper(type, 27, 28, 32), '\n');
    out += font("\x1b(s1p%dv1s0b4116T", 25);
    out += labeled ? "_________________ " : "____________________________";
    out += kFirm;
    return out;
}

std::string gl_banner(const BannerFields& in, const std::string& time)
{
    std::string t = time;
    // ctime's newline is dropped because banner_safe would turn it into "?" inside the label.
    if (!t.empty() && t.back() == '\n')
        t.pop_back();
    // With hpgl set, neither a ";" nor the \x03 byte that closes each LB text can come from a
    // field.
    auto label = [](const std::string& s) { return banner_safe(s, true); };
    std::string u53(53, '_');
    std::string out = "IN;DF;IN;";
    out += "SP1;PU100,7500;LB " + label(in.user) + "@" + label(in.host) + "\x03;";
    out += "PU100,7000;SP2;LB " + label(in.message) + "\x03;";
    out += "PU100,6500;SP3;LB " + label(t) + "\x03;";
    out += "PU100,6000;SP4;LB" + u53 + std::string(38, '_') + "\x03;";
    out += "PU100,5000;SP5;LB Queue : " + label(in.queue) + "\x03;";
    out += "PU100,4500;SP8;LB File : " + label(in.file) + "\x03;";
    out += "PU100,500;SP6;LB" + u53 + "__________ " + kFirm + "\x03;";
    out += "PG;";
    return out;
}

}  // namespace printpath
