// The full manager asks now and then whether the Corvane server still
// answers (model/server_watch.h): one toolkit time-out, re-armed for the
// watch's next step, kept apart from the polling of the client library's
// deadlines.
#pragma once

// Once, when polling starts; nothing without a client socket.
void start_server_probe();
