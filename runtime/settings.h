// Built-in defaults and fixed paths of the main program: the default
// community of host specifications, the product directory layout, the
// server host file and the BOOTP table.
#pragma once

#include "runtime/install_root.h"

namespace runtime_defaults {

// Community used when a host specification names none.
constexpr const char* kDefaultCommunity = "vamble";
// Longest community or printer name kept from a host specification.
constexpr int kHostFieldMax = 80;

constexpr const char* kProductDir = CORVANE_PRODUCT_DIR;
// The server host file (runtime/server_host_file.h), under the install root.
constexpr const char* kServerHostFile = CORVANE_INSTALL_ROOT CORVANE_PRODUCT_DIR "/etc/qv_server_hostname";
constexpr const char* kServerHostKey = "qv_server_host";
constexpr const char* kBootptab = "/etc/bootptab";
constexpr const char* kBootptabTemplate = "bootptab";  // in /usr/corvane/etc
constexpr const char* kMainMenuDatabase = "ldd.b";     // in /usr/corvane/etc
constexpr const char* kVirtualCommandLink = "/usr/bin/chvirprt";

}  // namespace runtime_defaults

namespace runtime_defaults {
// The years of the about text.
constexpr const char* kAboutYears = "1996, 2001";
}  // namespace runtime_defaults
