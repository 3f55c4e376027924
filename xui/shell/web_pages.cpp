// Opening web pages in the user's browser: a printer's home page and the
// pages of the maker's web site. The browser runs as a child that is not
// waited for, with the address as its one argument.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/nls.h"
#include "xui/printer/menu_actions.h"
#include "xui/shell/browser.h"
#include "xui/shell/child_process.h"

namespace {

// Pages 1 to 6 of the maker's web site.
const char* const kVendorPages[] = {
    "http://www.vantrel.example/support/drivers/",  "http://www.vantrel.example/",
    "http://www.vantrel.example/support/",          "http://www.vantrel.example/supplies/",
    "http://www.vantrel.example/register/",         "http://www.vantrel.example/support/firmware/",
};

bool setting_exists()
{
    std::string path = browser_setting_path();
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

void open_address(const std::string& address)
{
    if (!setting_exists())
        ask_browser_path(1);
    std::string browser = setting_exists() ? read_browser_setting() : "";
    if (browser.empty()) {
        NLSShow(msg::GENNoBrowserFound, MESSAGE_INFO, "NOONS", nullptr);
        return;
    }
    std::printf("Launching Web browser, please wait.\n");
    std::fflush(stdout);
    if (start_program({browser, address}) == StartResult::NotExecuted)
        std::fprintf(stderr, "%s was unable to execl.\n", browser.c_str());
}

}  // namespace

const char* vendor_page_address(int page)
{
    return page >= 1 && page <= 6 ? kVendorPages[page - 1] : nullptr;
}

void launchBrowser(const char* host)
{
    open_address(std::string("http://") + (host ? host : "") + "/");
}

void openVendorPage(int page)
{
    if (const char* address = vendor_page_address(page))
        open_address(address);
}

void open_web_site(int page) { openVendorPage(page); }
