// The device's reader: a thread that drains the pseudo-terminal's master
// side into a ring buffer while the main loop sends what it holds, so that
// the writer on the slave side does not wait while data goes out to the
// print server. The main loop takes the data in order, in blocks, and with
// it the places where a writer went away (the end of a job).
#pragma once

#include <cstddef>

namespace printpath {

// One reader per program; the main loop alone calls these.
class DeviceReader {
public:
    // Begins to watch the slave side's opens and closes, before any writer
    // can find the device: a writer whose open came before the watch would
    // go unseen, and its job could not be told from the next. Kept across
    // a fork; -1 when the device cannot be watched (its jobs then end when
    // the master says the writer is gone).
    int watch_opens(int master);
    // Starts the thread on the master side (non-blocking); -1 when it
    // cannot start.
    int start(int master);

    // What is to go out next: data, up to the next end of a job (len > 0);
    // the end of a job (end, with modes_reset when the thread found the
    // device's modes changed and set them back to raw); or nothing yet
    // (neither). Data is given once a block of it has gathered, or when
    // the writer has paused (the master stayed empty a moment) or gone: a
    // stream goes out in large sends, and its last bytes go at once.
    struct Piece {
        const char* data = nullptr;
        size_t len = 0;
        bool end = false;
        bool modes_reset = false;
        // The end's bound is not sure: the next writer opened the device
        // as this one closed it, and the bytes around the bound may be of
        // either job (the kernel marks none in the stream).
        bool uncertain = false;
    };
    Piece next() const;
    // Bytes of the job under way that were read and have not gone out.
    size_t held() const;
    // n bytes of the data went out: their room is free again.
    void consumed(size_t n);
    // The job under way was cut: when its writer still has the device open
    // (no end of it came), it is hung up, so that its next write fails and
    // it learns that the job did not print.
    void hang_up_writer();
    // The end of a job was handled: next() goes on after it.
    void end_done();

    // Before a wait with nothing to take: true when the wait should watch
    // wake_fd(), which becomes readable once next() has something; false
    // when something came meanwhile (take it first). The thread writes to
    // wake_fd() only while the main loop waits on it: once a block has
    // gathered, the writer paused or went away, or the ring is full.
    bool arm();
    int wake_fd() const;
    // After a wait: the wake descriptor read empty.
    void disarm();
};

}  // namespace printpath
