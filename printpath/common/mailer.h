// Mail of notices: the mailer runs on its own and reads the message from an
// unlinked file in memory, so that a slow mailer never holds the job; the
// program collects the mailers that have ended as it goes.
#pragma once

#include <string>

namespace printpath {

// Starts the mailer at path for the address, as the invoking user, on the
// message text (its standard output and error go to /dev/null); does not
// wait for it. -1 when it could not be started.
int start_mailer(const std::string& path, const std::string& address, const std::string& text);

// Collects the mailers that have ended; the number still running.
size_t reap_mailers();

}  // namespace printpath
