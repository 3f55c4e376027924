// The server host file and the server's version texts.
#include <gtest/gtest.h>
#include <string>

#include "program/server_host.h"
#include "runtime/server_host_file.h"

namespace {

// The first line whose key matches exactly decides, even when its value is empty:
// "qv_server_host=" makes the lookup fail, and the later line is not taken. Leading space, a space
// before '=' or a longer key do not match. The value is trimmed of blanks, a trailing comment and
// CR, and it keeps any further '='.
TEST(ServerHostFile, FirstExactKeyWins)
{
    // '#' plus 1022 x's is 1023 characters, a full piece, so the key starts a piece of its own and
    // is found. With 1021 x's, that piece also takes the 'q', and the rest no longer begins with
    // the key.
    std::string longComment = "#" + std::string(1022, 'x') + "qv_server_host=hidden\n";
    struct Case {
        std::string text;
        bool found;
        const char* host;
    } cases[] = {
        {"qv_server_host=server1\nqv_server_host=server2\n", true, "server1"},
        {"other=x\nqv_server_host=10.0.0.9", true, "10.0.0.9"},
        {"# server of this host\n\nqv_server_host=10.0.0.7\n", true, "10.0.0.7"},
        {"qv_server_host=\nqv_server_host=later\n", false, nullptr},
        {" qv_server_host=a\nqv_server_host =b\n", false, nullptr},
        {"qv_server_host_x=a\n", false, nullptr},
        {"qv_server_host=a=b\n", true, "a=b"},
        {"qv_server_host= \tspace.example  # the server\r\n", true, "space.example"},
        {"qv_server_host=dos\r\n", true, "dos"},
        // Lines are taken in pieces of 1023 characters: what follows the
        // first piece of a long line is a piece of its own.
        {longComment, true, "hidden"},
        {"#" + std::string(1021, 'x') + "qv_server_host=whole\n", false, nullptr},
        {"", false, nullptr},
    };
    for (auto& c : cases) {
        // A sentinel value; the host is compared only for cases that are found.
        std::string host = "unchanged";
        EXPECT_EQ(ServerHostOfText(c.text, host), c.found) << c.text;
        if (c.host)
            EXPECT_EQ(host, c.host) << c.text;
    }
}

// Only the text before the first newline is the server version. Everything after it, further
// newlines included, is the internal version; with no newline the internal version is a fixed
// text.
TEST(ServerVersion, SplitAtTheFirstLineEnd)
{
    char two[] = "Server 2.0\nbuild 7\nmore";
    SetServerVersion(two);
    EXPECT_STREQ(GetServerVersion().bytes(), "Server 2.0");
    EXPECT_STREQ(GetServerInternalVersion().bytes(), "build 7\nmore");
    char one[] = "Server 3.0";
    SetServerVersion(one);
    EXPECT_STREQ(GetServerVersion().bytes(), "Server 3.0");
    EXPECT_STREQ(GetServerInternalVersion().bytes(), "No Internal Version Available.");
    // Setting the versions leaves ClientRegisterFlag at 0.
    EXPECT_EQ(ClientRegisterFlag(), 0);
}

}  // namespace
