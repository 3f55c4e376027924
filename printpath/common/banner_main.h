// The whole of a banner program: the page for the fields given as arguments,
// written on standard output.
#pragma once

namespace printpath {

enum class BannerKind { Pcl, PclLabeled, Gl };

// Arguments: file user host queue message paper (the HP-GL/2 page takes
// the paper as optional). Missing or extra arguments give the usage line.
// The program's exit status, always 0.
int banner_main(int argc, char** argv, BannerKind kind);

}  // namespace printpath
