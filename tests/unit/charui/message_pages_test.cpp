// Message and output pages in line mode, written to a file with the key
// that ends them waiting on standard input: their texts (catalog references
// resolved) and the line that asks for Return; on the full manager's
// printer screens no page (the message goes to the area under the list).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "charui/charui.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "tests/unit/engine/engine_support.h"

namespace {

// Runs the page with standard output in a file and one key typed.
std::string pageOutput(void (*page)(NodePtr*), NodePtr* node)
{
    char path[] = "/tmp/charui-pageXXXXXX";
    int file = mkstemp(path);
    EXPECT_GE(file, 0);
    unlink(path);
    int keys[2];
    EXPECT_EQ(pipe(keys), 0);
    (void)!write(keys[1], "x", 1);
    std::fflush(stdout);
    int savedIn = dup(0), savedOut = dup(1);
    dup2(keys[0], 0);
    dup2(file, 1);
    page(node);
    std::fflush(stdout);
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    close(savedIn);
    close(savedOut);
    close(keys[0]);
    close(keys[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    lseek(file, 0, SEEK_SET);
    while ((n = read(file, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(file);
    return out;
}

void messagePage(NodePtr* node)
{
    showMessagePage(static_cast<MessageNode*>(node->data));
}

TEST(MessagePages, Information)
{
    NLSFillTable();
    SetDisplayMode(DISPLAY_LINE);
    const std::string pressReturn =
        std::string(23, '-') + " [ Press Return to Continue. ] " + std::string(24, '-') + "\n\n";
    struct Case {
        const char* name;
        int mode;
        const char* text;
        std::string want;
    } cases[] = {
        {"plain text", MODE_VNTPRT, "Device d1 was installed.",
         "Device d1 was installed.\n" + pressReturn},
        {"a catalog reference", MODE_MKVNTDEV, "MSG#232", "Choice: \n" + pressReturn},
        {"the full manager's printer screens", MODE_CORVANE, "Printer lab was added.", ""},
    };
    for (const Case& c : cases) {
        SetProgramModeForTest(c.mode);
        NodePtr* node = create_message_node("T", MESSAGE_INFO, c.text, nullptr);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(pageOutput(messagePage, node), c.want) << c.name;
        free_node_ptr(node, 0);
    }
}

}  // namespace
