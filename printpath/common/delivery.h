// The one delivery loop of the print path, for every sender: whole writes to
// non-blocking descriptors that end on the caught signals, waits from the
// last progress, and the verdict on a connection's end from every event of
// its close.
#pragma once

#include <cstddef>
#include <string>

namespace printpath {

// Milliseconds on the monotonic clock.
long long now_ms();

// When the receiver last made progress: bytes taken by the socket or
// device, acknowledgements growing (the unacknowledged count falling), or
// bytes it sent. A wait ends when no progress came for its whole length.
class Progress {
public:
    explicit Progress(int wait_ms);
    // The receiver's state now: a fall of unacknowledged bytes, or any
    // bytes taken or received, is progress.
    void note(long long unacknowledged, long long moved);
    // Milliseconds left before the wait counts as silent (0: it ran out).
    long long left() const;

private:
    int wait_ms_;
    long long last_ms_;
    long long unacked_ = -1;
};

// What happened at a connection's end, each with when it happened (-1:
// not yet). The print server's close is its end of file (FIN); ours is the
// shutdown of our sending side; a reset or error ends the connection.
struct CloseEvents {
    long long peer_close_ms = -1;
    long long shutdown_ms = -1;
    long long reset_ms = -1;
    int err = 0;                   // the error that ended the connection
    long long unacknowledged = 0;  // data bytes not acknowledged now
    bool ended = false;            // the kernel keeps nothing more of it:
                                   // no reset can reach it any longer
};

enum class CloseVerdict {
    Pending,  // wait on: the grace after the print server's close runs
    Taken,    // the print server took every byte and closed cleanly
    Lost,     // a reset or error, or bytes it never acknowledged
};

// The verdict from the events so far, at now: any reset or error is a
// loss; after the print server's close, a reset within grace_ms of that
// close (whichever of the two closes came first) is a loss, so the verdict
// waits out the grace unless the connection has ended for the kernel; a
// close with bytes still unacknowledged waits for them (the caller's
// progress wait decides when that is a loss).
CloseVerdict close_verdict(const CloseEvents& e, long long now, int grace_ms);

// The result of hearing out a print server after its job, or of the end
// of a connection during one.
struct JobClosing {
    bool taken = false;            // the print server took the whole job
    int err = 0;                   // the error that ended the connection, or 0
    long long unacknowledged = 0;  // job bytes the print server never acknowledged
    bool peer_closed = false;      // the print server closed its side
};

// The job's data went out whole: hears the print server (printer
// responses, the intervention-required channel, the mailers) until the
// close verdict, each wait at most wait_seconds from the last
// acknowledgement. Our sending side is shut down at once (hold_ms 0), or
// only once the print server acknowledged everything and did not close on
// its own within hold_ms (a print server that closes first is left our
// side open for the grace, so that a reset it sends then still reaches us;
// after both sides' closes none can). A print server that acknowledged
// everything and does not close within the wait after our shutdown took
// the job.
JobClosing close_after_job(int data_fd, int& ir_fd, const std::string& printer_host, int wait_seconds,
                           int hold_ms);

// The print server closed its side (peer_close_ms) while our side is still
// open: watches, until the grace from that close runs out, for the reset
// that follows when it threw away bytes. True when one came (or the
// connection failed).
bool reset_after_close(int data_fd, long long peer_close_ms, int grace_ms);

// How a write to a local device or a socket ended.
enum class WriteEnd {
    Done,         // every byte was taken
    Failed,       // the write failed (err): no later byte may follow
    Interrupted,  // a caught signal came while waiting (see check_signals)
};

// Writes the block from *written on to a non-blocking descriptor, waiting
// for room with the signal wake; a transient refusal (EAGAIN, EINTR) waits
// and writes the same bytes again, any other error ends the block. *written
// counts the bytes taken (an interrupted block goes on from there); *err
// holds the error of Failed.
WriteEnd write_block(int fd, const char* data, size_t len, size_t* written, int* err);

}  // namespace printpath
