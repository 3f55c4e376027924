// Banner pages: size table, centring, fields, and whole pages.
#include <gtest/gtest.h>

#include "printpath/common/banner.h"

using namespace printpath;

// Each row pairs a text length and paper with the point size and width banner_point_size must
// pick, on both sides of each step: on letter 17 characters keep 55 points and 18 drop to 45, A4
// steps one character earlier (16/17), legal later (22/26).
TEST(Banner, PointSizeTable)
{
    struct Case {
        size_t len;
        int paper, points, width;  // paper: 1 letter, 2 A4, 3 legal
    } cases[] = {
        {17, 1, 55, 22}, {18, 1, 45, 26}, {21, 1, 45, 26}, {22, 1, 35, 34}, {29, 1, 35, 34},
        {30, 1, 25, 48}, {42, 1, 25, 48}, {43, 1, 15, 78}, {16, 2, 55, 22}, {17, 2, 45, 26},
        {27, 2, 35, 34}, {28, 2, 25, 48}, {40, 2, 15, 78}, {22, 3, 55, 22}, {26, 3, 45, 26},
        {34, 3, 35, 34}, {37, 3, 25, 48}, {48, 3, 25, 48}, {49, 3, 15, 78},
    };
    for (const auto& c : cases) {
        int p, w;
        // The cast relies on the enum's values being the 1, 2 and 3 given in the paper field's
        // comment.
        banner_point_size(c.len, PaperType(c.paper), &p, &w);
        EXPECT_EQ(p, c.points) << c.len << "/" << c.paper;
        EXPECT_EQ(w, c.width) << c.len << "/" << c.paper;
    }
}

TEST(Banner, PaperAndCentring)
{
    EXPECT_EQ(banner_paper_type("letter"), PaperType::Letter);
    EXPECT_EQ(banner_paper_type("A4"), PaperType::A4);
    EXPECT_EQ(banner_paper_type("legal"), PaperType::Legal);
    // Names match exactly, case included: "a4" is not A4 and falls back to Letter.
    EXPECT_EQ(banner_paper_type("a4"), PaperType::Letter);
    EXPECT_EQ(banner_page_lines(PaperType::Letter), 66);
    EXPECT_EQ(banner_page_lines(PaperType::A4), 68);
    EXPECT_EQ(banner_page_lines(PaperType::Legal), 85);
    // banner_centre(len, width) gives half the spare width times 1.5, truncated: (32-10)/2 = 11,
    // and 11 * 1.5 = 16.5 gives 16 blanks; (22-5)/2 is 8 by integer division.
    EXPECT_EQ(banner_centre(10, 32).size(), 16u);  // trunc(11 * 1.5)
    EXPECT_EQ(banner_centre(5, 22).size(), 12u);   // 8 * 1.5
    // A text as wide as the width or wider gets no blanks rather than a negative count: (22-21)/2
    // is 0, and 40 over 22 gives 0 too.
    EXPECT_EQ(banner_centre(21, 22).size(), 0u);
    EXPECT_EQ(banner_centre(40, 22).size(), 0u);
}

TEST(Banner, FieldsCannotCarryPrinterCommands)
{
    // ESC, ETX and DEL each become "?", so a field cannot carry a printer command; with the flag
    // set ";" does too, as the HP-GL page needs.
    EXPECT_EQ(banner_safe("a\x1b" "E\x03;b\x7f", false), "a?E?;b?");
    EXPECT_EQ(banner_safe("a\x1b" "E\x03;b", true), "a?E??b");
}

namespace {

// A fixed date line, newline included, so pages compare byte for byte without the clock.
const std::string T = "Mon Dec 14 05:00:00 2026\n";
const std::string R8 = "\x1b(8U";

std::string medium(int p)
{
    return R8 + "\x1b(s1p" + std::to_string(p) + "v0s0b4101T";
}

}  // namespace

// The whole unlabeled letter page, byte for byte; the 13 newlines after the rule and 27 before the
// closing line are the letter gaps PclSizesByPaper checks per paper.
TEST(Banner, PclLetterPage)
{
    BannerFields f{"report.ps", "ann", "hostb", "office", "Hello", "letter"};
    std::string want = "\x1b&l2A\x1b&k2G\x1b&s1C\x1b&l0O\x1b&l10C\x1b&l1E\x1b&l7.7C\x1b&l66F\n\n\n\n";
    want += R8 + "\x1b(s1p55v0s3b4101T" + std::string(10, ' ') + "ann@hostb\n\n\n\n\n";  // (22-8)/2=7 *1.5
    want += medium(25) + std::string(37, ' ') + "Hello\n\n\n\n";                       // 25*1.5
    want += R8 + "\x1b(s1p12v0s3b4101T" + std::string(63, ' ') + T + "\n";
    want += R8 + "\x1b(s1p55v0s3b4101T  ___________________" + std::string(13, '\n');
    want += medium(35) + std::string(25, ' ') + "office\n\n\n\n\n\n\n";                // 17*1.5
    want += medium(45) + std::string(16, ' ') + "report.ps";                            // 11*1.5
    want += std::string(27, '\n') + R8 + "\x1b(s1p25v1s0b4116T____________________________Dravenco";
    EXPECT_EQ(pcl_banner(f, false, T), want);
}

// Field length and paper choose each line's font: a legal queue of 30 characters takes 35 points,
// but with "Queue: " before it it has 37 and drops to 25, as the size table gives.
TEST(Banner, PclSizesByPaper)
{
    struct Case {
        std::string paper, queue, file, message;
        bool labeled;
        std::string queue_font, file_font, message_font;
        bool letter_cmd;
        int gap_queue, gap_firm;
    } cases[] = {
        {"legal", std::string(30, 'q'), "f", "m", false, medium(35), medium(45), medium(25), false, 22, 32},
        {"legal", std::string(30, 'q'), "f", "m", true, medium(25), medium(45), medium(25), false, 22, 32},
        {"A4", "q", std::string(40, 'f'), std::string(35, 'm'), false, medium(35), medium(15), medium(15),
         false, 14, 28},
        {"tabloid", "q", "f", std::string(34, 'm'), false, medium(35), medium(45), medium(25), true, 13, 27},
    };
    for (const auto& c : cases) {
        BannerFields f{c.file, "u", "h", c.queue, c.message, c.paper};
        std::string page = pcl_banner(f, c.labeled, T);
        // Only the tabloid row starts with the letter command, so an unknown paper name gets the
        // letter page.
        EXPECT_EQ(page.compare(0, 5, "\x1b&l2A") == 0, c.letter_cmd) << c.paper;
        std::string q = (c.labeled ? "Queue: " : "") + c.queue;
        std::string fl = (c.labeled ? "File: " : "") + c.file;
        size_t qpos = page.find(q + "\n\n\n\n\n\n\n");
        ASSERT_NE(qpos, std::string::npos);
        // rfind from the queue line finds the nearest earlier font of the expected size; the next
        // check allows only blanks between them, so that font is the one the line uses.
        size_t qfont = page.rfind(c.queue_font, qpos);
        ASSERT_NE(qfont, std::string::npos) << c.paper << " queue";
        EXPECT_EQ(page.find_first_not_of(' ', qfont + c.queue_font.size()), qpos);
        size_t ffont = page.rfind(c.file_font, page.rfind(fl));
        ASSERT_NE(ffont, std::string::npos) << c.paper << " file";
        EXPECT_NE(page.find(c.message_font), std::string::npos) << c.paper << " message";
        std::string rule = "  ___________________" + std::string(c.gap_queue, '\n') + R8;
        EXPECT_NE(page.find(rule), std::string::npos) << c.paper;
        std::string firm = fl + std::string(c.gap_firm, '\n') + R8 + "\x1b(s1p25v1s0b4116T";
        EXPECT_NE(page.find(firm), std::string::npos) << c.paper;
    }
}

TEST(Banner, LabeledPage)
{
    BannerFields f{"report.ps", "ann", "hostb", "office", "Hello", "A4"};
    std::string page = pcl_banner(f, true, T);
    // Unlike the letter header, this one has no letter command, counts 68 lines and ends with two
    // more commands.
    std::string head = "\x1b&k2G\x1b&s1C\x1b&l0O\x1b&l10C\x1b&l1E\x1b&l7.7C\x1b&l68F\x1b&a0L\x1b&a80M\n";
    EXPECT_EQ(page.substr(0, head.size()), head);
    // "Queue: office" (13): 55 points become 45 with W 29: trunc(8 * 1.5) = 12 blanks.
    EXPECT_NE(page.find(medium(45) + std::string(12, ' ') + "Queue: office\n"), std::string::npos);
    // "File: report.ps" (15): 45 points, W 32: trunc(8 * 1.5) = 12 blanks.
    EXPECT_NE(page.find(medium(45) + std::string(12, ' ') + "File: report.ps\n"), std::string::npos);
    // The page ends with the closing line itself, with no newline after it.
    EXPECT_EQ(page.substr(page.size() - 26), "_________________ Dravenco");
}

TEST(Banner, HpglPage)
{
    BannerFields f{"report.ps", "ann", "hostb", "office", "Hello;", "letter"};
    // Each field is one LB label ended by ETX and ";"; "Hello;" comes out as "Hello?" through
    // banner_safe's ";" mode.
    std::string want = "IN;DF;IN;SP1;PU100,7500;LB ann@hostb\x03;PU100,7000;SP2;LB Hello?\x03;"
                       "PU100,6500;SP3;LB Mon Dec 14 05:00:00 2026\x03;PU100,6000;SP4;LB" +
                       std::string(91, '_') +
                       "\x03;PU100,5000;SP5;LB Queue : office\x03;PU100,4500;SP8;LB File : report.ps\x03;"
                       "PU100,500;SP6;LB" +
                       std::string(63, '_') + " Dravenco\x03;PG;";
    // gl_banner takes no labeled flag: "Queue :" and "File :" always stand before the values.
    EXPECT_EQ(gl_banner(f, T), want);
}
