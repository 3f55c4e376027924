// Banner pages: the separator page printed ahead of a job, in PCL 5 (plain
// and labelled) and in HP-GL/2, with the point-size and centring tables.
#pragma once

#include <cstddef>
#include <string>

namespace printpath {

struct BannerFields {
    std::string file, user, host, queue, message, paper;
};

enum class PaperType { Letter = 1, A4 = 2, Legal = 3 };
// The paper a name gives: Letter also for any unknown name.
PaperType banner_paper_type(const std::string& paper);
// Page length in lines of a paper type.
int banner_page_lines(PaperType type);
// Point size and centring width for a text of length len on a paper type.
void banner_point_size(size_t len, PaperType type, int* points, int* width);
// Blanks before a centred text: trunc(trunc((W - L) / 2) * 1.5), none when
// that is not positive.
std::string banner_centre(size_t len, int width);
// A field as printed: control characters (and for HP-GL/2 labels the
// command separator ";") would be taken as printer commands and become "?".
std::string banner_safe(const std::string& text, bool hpgl);

// The pages; time is the current time as ctime gives it (with its newline).
std::string pcl_banner(const BannerFields& f, bool labeled, const std::string& time);
std::string gl_banner(const BannerFields& f, const std::string& time);

}  // namespace printpath
