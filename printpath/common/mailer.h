// Mail of notices: the mailer runs on its own and reads the message from an
// unlinked file in memory, so that a slow mailer never holds the job. A few
// mailers run at once and the other mails wait their turn; a mailer that
// does not end within its time is ended, and every mailer is collected as
// it ends: the wait of the program's loop watches mailer_wake_fd() and
// wakes by mailer_wait_ms() at the latest.
#pragma once

#include <cstddef>
#include <string>

namespace printpath {

// How long a mail may take, how many mailers run at once and how many
// mails wait for one (the defaults of settings.h; tests make them small).
struct MailBounds {
    int seconds;
    size_t at_once;
    size_t waiting;
};
MailBounds& mail_bounds();

// Mails the message text to the address with the mailer at path (as the
// invoking user, its standard output and error on /dev/null), without
// waiting for it: at once while fewer than at_once mailers run, else when
// one has ended. -1, told in the log, when it could not be started or no
// room was left to wait in.
int start_mailer(const std::string& path, const std::string& address, const std::string& text);

// A header line of a mail, "name: value" and its line end. The value is
// the program's text or outside text in its shown form, in the locale's
// character set: one with 8-bit bytes, or too long for one line of a mail
// (998 characters), goes as encoded words of that character set (RFC 2047,
// "=?charset?B?base64?="), each of whole characters and at most 75
// characters long, on lines folded by a line end and a blank.
std::string mail_header(const std::string& name, const std::string& value);
// The header lines that name the character set of a body with 8-bit bytes
// (MIME-Version, Content-Type, Content-Transfer-Encoding); "" for ASCII.
std::string mail_body_headers(const std::string& body);

// Collects the mailers that have ended, ends those past their time (told in
// the log), and starts waiting mails in their place; little work while no
// mailer runs.
void serve_mailers();

// Readable once a mailer has ended (-1 before the first one started).
int mailer_wake_fd();
// Milliseconds until a running mailer's time runs out (0 when one is
// past it), -1 while none runs: the longest a loop's wait may last.
int mailer_wait_ms();

// Mailers running and mails waiting.
size_t mailers_running();
size_t mails_waiting();

// At the program's end: the waiting mails are started, as the program does
// not stay to start them later (each mailer still ends itself after its
// time and a margin).
void start_waiting_mails();

}  // namespace printpath
