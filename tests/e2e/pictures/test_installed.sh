#!/bin/bash
# The installed picture set: the picture test run on /usr/corvane/etc/pixmap as
# "cmake --install" lays it out, beside the installed description files.
set -euo pipefail
test -f /usr/corvane/etc/pixmap/icons/20/logo.xpm
CORVANE_PICTURE_ROOT= exec "$CORVANE_BUILD/tests/unit/pictures/pictures_test" --gtest_filter='Pictures.*'
