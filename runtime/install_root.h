/* Where the product is installed: the install-root prefix (empty: the
   product lives where a host has it) and the product directory. Plain C, so
   the launcher, which runs without the C++ run time, names the same paths. */
#ifndef CORVANE_RUNTIME_INSTALL_ROOT_H
#define CORVANE_RUNTIME_INSTALL_ROOT_H

#define CORVANE_INSTALL_ROOT ""
#define CORVANE_PRODUCT_DIR "/usr/corvane"

#endif
