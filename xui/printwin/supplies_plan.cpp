// The supplies page worked out from SupplyLevels: one toner, four toners
// in a 2 x 2 grid, a row of four colour levels, or seven ink cartridges in
// two rows, by model class.
#include "xui/printwin/supplies_plan.h"

#include <cstdio>
#include <cstdlib>

#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/nls_names.h"

namespace {

// The fields of a supply slot (for the ink classes: maximum and current
// dot count in the first two).
constexpr int kTotal = 0;
// Builds, without any X calls, the ordered list of SupplyWidget entries that buildSuppliesPage
// turns into widgets. plan_supplies_page checks the printer number against the level table and
// dispatches on model class to one of three layout builders. Each builder reads its slots' string
// fields from SupplyLevels, converts them with atoi or atol and appends separators, labels and
// pictures to the shared output vector. Level pictures get their numbered names from
// supply_level_index, and texts come from the message catalogue. Each builder stops at the first
// slot whose total is not positive, keeping whatever it already appended.
constexpr int kCurrent = 1;
constexpr int kCapacity = 2;
constexpr int kPages = 3;

// Every builder here addresses slots from 1; f is one of the k constants above.
const char* field(uint32_t number, int slot, int f)
{
    return SupplyLevels[number][slot][f];
}

// Formats catalogue message n with up to two string inserts and copies it into a std::string
// before freeing; a null result becomes an empty string.
std::string message(int n, const char* a = nullptr, const char* b = nullptr)
{
    char* text = NLSFormat(n, a, b);
    std::string out = text ? text : "";
    NLSFree(text);
    return out;
}

// Fills a picture-name pattern with a level, e.g. toners_m_%d with 6 gives toners_m_6; the 64-byte
// buffer truncates longer names.
std::string numbered(const char* format, int level)
{
    char name[64];
    std::snprintf(name, sizeof name, format, level);
    return name;
}

SupplyWidget picture(const std::string& name, int x, int y, const std::string& bubble)
{
    return {SupplyWidget::Picture, x, y, 0, 0, name, bubble};
}

SupplyWidget label(SupplyWidget::Kind kind, const std::string& text, int x, int y)
{
    return {kind, x, y, 0, 0, text, ""};
}

// Chooses by the absolute current value, not a ratio: 10 or more gives toner_1, 7 to 9 toner_2, 5
// or 6 toner_3, 2 to 4 toner_4, and anything lower, negatives included, toner_5.
const char* toner_picture(int current)
{
    return current >= 10 ? "toner_1" : current >= 7 ? "toner_2" : current >= 5 ? "toner_3"
                                     : current >= 2 ? "toner_4" : "toner_5";
}

void one_toner(uint32_t number, std::vector<SupplyWidget>& out)
{
    // Only slot 1 is read; a total that is zero, negative or not numeric (atoi gives 0) adds
    // nothing at all.
    int total = std::atoi(field(number, 1, kTotal));
    int current = std::atoi(field(number, 1, kCurrent));
    if (total <= 0)
        return;
    out.push_back(picture(toner_picture(current), 123, 60,
                          message(msg::NLSCurrentLevel, field(number, 1, kCurrent))));
    out.push_back(label(SupplyWidget::Label, message(msg::NLSToner), 40, 33));
    // The framed form comes last: siblings realized together stack the
    // first created on top, so the picture and the title over the frame
    // line stay visible.
    out.push_back({SupplyWidget::Form, 20, 40, 380, 200, "ff", ""});
    std::string capacity = message(msg::HLPTonerCapacity);
    std::string pages = message(msg::HLPPagesPrinted);
    char line[256];
    // Form labels read caption:value; snprintf truncates an overlong pair to the 256-byte buffer.
    std::snprintf(line, sizeof line, "%s:%s", capacity.c_str(), field(number, 1, kCapacity));
    out.push_back(label(SupplyWidget::FormLabel, line, 90, 120));
    std::snprintf(line, sizeof line, "%s:%s", pages.c_str(), field(number, 1, kPages));
    out.push_back(label(SupplyWidget::FormLabel, line, 90, 150));
}

void four_toners(uint32_t number, std::vector<SupplyWidget>& out)
{
    static const char* const kPictures[] = {"toners_b_%d", "toners_c_%d", "toners_m_%d",
                                            "toners_y_%d"};
    // One horizontal and one vertical separator split the 424 x 279 area into quarters, one toner
    // per quarter.
    out.push_back({SupplyWidget::HSeparator, 1, 140, 424, 0, "ffs", ""});
    out.push_back({SupplyWidget::VSeparator, 212, 1, 0, 279, "ffs", ""});
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            // Slots 1 to 4 go row by row; picture positions step 212 across and 140 down, matching
            // the separators.
            int slot = row * 2 + column + 1;
            int total = std::atoi(field(number, slot, kTotal));
            int current = std::atoi(field(number, slot, kCurrent));
            // Returning rather than skipping ends the grid at the first slot with no total; the
            // separators and earlier cells remain.
            if (total <= 0)
                return;
            // Example: current 3 of total 8 gives ratio 0.375 and index 4, so slot 2 shows
            // toners_c_4.
            int level = supply_level_index(double(current) / total);
            out.push_back(picture(numbered(kPictures[slot - 1], level), 25 + 212 * column,
                                  30 + 140 * row,
                                  message(msg::NLSCurrentTotalLevel, field(number, slot, kCurrent),
                                          field(number, slot, kTotal))));
        }
}

void colour_cells(int model_class, uint32_t number, const NodePtr* full_gui,
                  std::vector<SupplyWidget>& out)
{
    static const char* const kPictures[] = {"tonerc_b_%d", "tonerc_c_%d", "tonerc_y_%d",
                                            "tonerc_m_%d", "tonerc_b_%d", "tonerc_c_%d",
                                            "tonerc_m_%d"};
    // Classes 13 and 14 get two rows under a separator; class 15 gets a single row lowered by 50
    // pixels.
    bool ink = model_class == 13 || model_class == 14;
    int rows = ink ? 2 : 1;
    int shift = ink ? 0 : 50;
    if (ink)
        out.push_back({SupplyWidget::HSeparator, 1, 140, 424, 0, "ffs", ""});
    int cell = 0;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 4; ++column) {
            // cell counts the cells made, so two rows of four stop after seven: slots 1 to 4, then
            // 5 to 7.
            if (++cell > 7)
                return;
            int slot = row * 4 + column + 1;
            double ratio;
            if (ink) {
                long maximum = std::atol(field(number, slot, kTotal));
                long current = std::atol(field(number, slot, kCurrent));
                if (maximum <= 0)
                    return;
                // current is clamped to 0..maximum, and the ratio is the part of maximum that
                // current does not reach: maximum 1000 and current 250 give 0.75, label 75.0% and
                // index 8.
                current = current > maximum ? maximum : current < 0 ? 0 : current;
                ratio = double(maximum - current) / maximum;
            } else {
                int total = std::atoi(field(number, slot, kTotal));
                int current = std::atoi(field(number, slot, kCurrent));
                if (total <= 0)
                    return;
                // Clamped the same way; the ratio is then the plain fill, e.g. 6 of 8 gives 0.75.
                current = current > total ? total : current < 0 ? 0 : current;
                ratio = double(current) / total;
            }
            char percent[32];
            std::snprintf(percent, sizeof percent, "%3.1f%s", ratio * 100, "%");
            out.push_back(label(SupplyWidget::Label, percent, 25 + 106 * column,
                                110 + 140 * row + shift));
            std::string bubble;
            if (ink) {
                // Name of the slot's supply, looked up through the Full GUI node and possibly
                // null; it is copied, then released with NLSFree.
                char* name = supply_name(slot, full_gui);
                bubble = name ? name : "";
                NLSFree(name);
            } else {
                bubble = message(msg::NLSCurrentTotalLevel, field(number, slot, kCurrent),
                                 field(number, slot, kTotal));
            }
            // The pattern is picked by cell, not by slot, so the seven names follow kPictures in
            // order.
            out.push_back(picture(numbered(kPictures[cell - 1], supply_level_index(ratio)),
                                  15 + 106 * column, 30 + 140 * row + shift, bubble));
        }
}

}  // namespace

int supply_level_index(double ratio)
{
    // Adding 0.5 before truncating rounds to the nearest tenth: 0.04 gives 0.9, truncated to 0 and
    // raised to 1; 0.75 gives 8; 1.3 gives 13, limited to 10. A supply at 0 still shows level 1.
    int level = static_cast<int>(ratio * 10 + 0.5);
    return level < 1 ? 1 : level > 10 ? 10 : level;
}

std::vector<SupplyWidget> plan_supplies_page(int model_class, uint32_t number,
                                             const NodePtr* full_gui)
{
    std::vector<SupplyWidget> out;
    // A number beyond the level table gives an empty plan rather than an index past SupplyLevels.
    if (number >= uint32_t(SUPPLY_PRINTERS))
        return out;
    // Classes 8, 18 and 20 show one toner; 9, 19 and 21 the 2 x 2 grid; 13, 14 and 15 colour
    // cells. Any other class gets no widgets.
    switch (model_class) {
    case 8: case 18: case 20:
        one_toner(number, out);
        break;
    case 9: case 19: case 21:
        four_toners(number, out);
        break;
    case 13: case 14: case 15:
        colour_cells(model_class, number, full_gui, out);
        break;
    default:
        break;
    }
    return out;
}
