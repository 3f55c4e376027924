// What the engine asks of the main program's server link: the server host
// decided at start-up and whether the program runs without a server. The
// main program fills the seam at start-up; unfilled, there is no server.
#pragma once

struct HostRecord;

struct ServerLinkHooks {
    HostRecord* (*server_host)();  // the decided server host, or null
    int (*serverless)();           // 1 while the program runs without the server
};

void SetServerLinkHooks(const ServerLinkHooks& hooks);
// The server host decided at start-up, or null.
HostRecord* DecidedServerHost();
// True while the program runs without the server.
bool RunsServerless();
