// Whether the Corvane server still answers the full manager. A small
// request now and then (one at a time) asks; when it fails (the server's
// host refuses, or no answer came within kServerAnswerWait) the status line
// says that the printer list is no longer live, and the first answer after
// that makes the printers' status and panel registrations again. A server
// that no longer knows this client answers with error 2, which asks
// whether to restart.
#pragma once

#include <cstdint>

// Seconds of the client library's clock between two probes.
constexpr unsigned kServerProbeInterval = 30;
// Seconds of that clock a probe waits for its answer before the server
// counts as silent, unless the server sent anything meanwhile (then it
// waits that long again). The request itself still waits for the
// protocol's time-out: its late answer brings the server back. A server
// that goes silent is so noticed within the interval and this wait.
constexpr unsigned kServerAnswerWait = 30;

// The status-line kinds (UpdateStatusLine) this module shows: the list is
// no longer live, and live again (the printer count comes back).
constexpr int kStatusLineServerSilent = 11;
constexpr int kStatusLineServerBack = 12;

// Sends the probe unless one waits for its answer, the server was found
// restarted (probes stop then) or the program is ending.
void probeServer();
// True while the last probe failed and no answer came since: requests sent
// now would only time out, and the registrations are made again once the
// server answers.
bool serverIsSilent();
// The watch's timer, for both front ends: sends the probe once
// kServerProbeInterval seconds of the client library's clock have passed
// since the first call or the last probe, counts the server as silent once
// a probe has waited kServerAnswerWait for its answer, and gives the
// milliseconds until it is to be called again.
uint32_t probeServerWhenDue();
