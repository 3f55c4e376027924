// The one delivery loop of the print path, for every sender: the job sent
// over a data connection (deliver_job), whole writes to non-blocking
// descriptors that end on the caught signals, the one read of the
// printer's side, waits from the printer's last progress with notices
// while it takes nothing, and the verdict on a connection's end from
// every event of its close.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <sys/uio.h>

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
    // When the last progress came (the monotonic clock's milliseconds).
    long long last() const { return last_ms_; }

private:
    int wait_ms_;
    long long last_ms_;
    long long unacked_ = -1;
};

// A wait for a printer that takes nothing goes on without limit, told at
// set times: the first notice kWaitNoticeFirst seconds after the printer's
// last progress, then one every kWaitNoticeEvery seconds, each naming the
// print server and the minutes it has been.
class WaitNotices {
public:
    // message: a catalog message of the print server (%s) and the minutes (%d).
    explicit WaitNotices(int message);
    // The wait starts again from now (progress, or a new wait).
    void restart();
    // The wait began at since_ms (the printer's last progress).
    void began(long long since_ms);
    // Sends the notice that is due, naming host.
    void check(const std::string& host);
    // Milliseconds until the next notice is due (0: now).
    long long due_in() const;

private:
    int message_;
    long long since_ms_;
    int told_ = 0;
};

// What the print server never acknowledged of the data: the kernel's count
// of unacknowledged bytes (queued), less the end-of-data mark (FIN) that
// it holds too once our sending side is shut (shut), until it is
// acknowledged, last of all.
long long unacknowledged_data(long long queued, bool shut);

// One look of a wait for the print server to take the data pending on fd:
// its progress (moved bytes taken, acknowledgements growing) starts the
// notices' wait again, else the notice due names host. Returns how long
// the next wait may be (-1: no bound, nothing pending).
int watch_stall(int fd, bool pending, long long moved, Progress& taking, WaitNotices& stalled,
                const std::string& host);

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
// responses, which are only answers, the intervention-required channel,
// the mailers) until the close verdict. While it has not acknowledged the
// whole job the wait has no limit (a paused printer's TCP answers with a
// zero window; notices tell of it), and only TCP's verdict (a reset, its
// retransmission time-out) or a signal ends it. Once it acknowledged
// everything, our sending side is shut down at once (hold_ms 0) or only
// when it did not close on its own within hold_ms (a print server that
// closes first is left our side open for the grace, so that a reset it
// sends then still reaches us; after both sides' closes none can). A
// print server that acknowledged everything and does not close within
// wait_seconds of its last progress or our shutdown took the job.
JobClosing close_after_job(int data_fd, int& ir_fd, const std::string& printer_host, int wait_seconds,
                           int hold_ms);

// The print server closed its side (peer_close_ms) while our side is still
// open: watches, until the grace from that close runs out, for the reset
// that follows when it threw away bytes. True when one came (or the
// connection failed).
bool reset_after_close(int data_fd, long long peer_close_ms, int grace_ms);

// What one read of the printer's side of a data connection found.
enum class PeerSide {
    Answered,  // the printer sent bytes: a response, only an answer
    Quiet,     // nothing to read now
    Closed,    // the print server closed its side (end of file)
    Failed,    // the connection failed (err): a reset, TCP's time-out
};
struct PeerRead {
    PeerSide side;
    int err = 0;
};

// Reads what the printer sent on the data connection, copies it to copy_fd
// when that is not -1, and passes it on as a printer response.
PeerRead read_printer_side(int data_fd, int copy_fd);

// A job as the delivery loop sends it: the sender reads its input into a
// piece and frames it as it needs.
class JobSource {
public:
    virtual ~JobSource() = default;
    // Reads the next piece of the job from in_fd (called when the input is
    // readable, or has ended): its size, 0 when the whole job went out, or
    // -1 with errno for a failed read. A source sets input_ended once the
    // input ended, and may give a last piece (a trailer) after that.
    virtual ssize_t next_piece(int in_fd) = 0;
    // The pending piece from byte off on, in at most max parts of one
    // gathering write; the count of parts.
    virtual int gather(size_t off, struct iovec* iov, int max) = 0;
    // n more bytes of the piece went out on the connection.
    virtual void sent(size_t n) { (void)n; }
    bool input_ended = false;
};

// How a job's delivery ended.
struct Delivery {
    enum End {
        Closed,       // the whole job went out and the closing was heard: see closing
        CutShort,     // the connection ended before the whole job went out (err 0: closed)
        InputFailed,  // the job's input failed to read (err)
    } end = Closed;
    int err = 0;
    JobClosing closing;
};

// Sends the job from source over the data connection: the input read as
// the connection takes it, the printer's side and the
// intervention-required channel heard meanwhile, every wait ending on a
// caught signal; a printer that takes nothing is waited for without limit
// (notices naming host tell of it) until TCP's own verdict. After the whole
// job the print server is heard out (close_after_job with wait_seconds and
// hold_ms).
Delivery deliver_job(int data_fd, int& ir_fd, int in_fd, const std::string& host, JobSource& source,
                     int wait_seconds, int hold_ms);

// Whether the job under way went out whole and the print server
// acknowledged all of it: what a signal that stops the program says.
bool job_acknowledged_whole();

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
