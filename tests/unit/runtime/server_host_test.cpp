// The server host file and the server's version texts.
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "program/server_host.h"

namespace {

TEST(ServerHostFile, FirstExactKeyWins)
{
    std::string path = "/tmp/spine_host_" + std::to_string(getpid());
    struct Case {
        const char* text;
        int result;
        const char* value;
    } cases[] = {
        {"qv_server_host=server1\nqv_server_host=server2\n", 0, "server1"},
        {"other=x\nqv_server_host=10.0.0.9", 0, "10.0.0.9"},
        {"qv_server_host=\n", 0, ""},
        {" qv_server_host=a\nqv_server_host =b\n", -1, nullptr},
        {"qv_server_host_x=a\n", -1, nullptr},
        {"qv_server_host=a=b\n", 0, "a=b"},
    };
    for (auto& c : cases) {
        std::ofstream(path) << c.text;
        std::string value = "unchanged";
        EXPECT_EQ(ReadKeyFile(path.c_str(), "qv_server_host", &value), c.result) << c.text;
        if (c.value)
            EXPECT_EQ(value, c.value) << c.text;
    }
    unlink(path.c_str());
    std::string value;
    EXPECT_EQ(ReadKeyFile(path.c_str(), "qv_server_host", &value), -1);
}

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
    EXPECT_EQ(ClientRegisterFlag(), 0);
}

}  // namespace
