// Printer database file of the discovery program, one line per printer port
// (fields separated by blanks; a reader splits on runs of blanks, tabs and
// newlines, as values may be longer than their width):
//   1 "%-16s"  IPv4 address, dotted
//   2 "%c"     print-server port digit (1 single port or first, 2 second)
//   3 "%-10s"  read community, as community_field writes it
//   4 "%-10s"  write community, as community_field writes it
//   5 "%-20s"  print-server type text
//   6 "%-35s"  host name, or the dotted address
//   7 "%s"     printer model text, to the end of the line
// In machine mode the file holds one line "%d\n": a print-server type index.
// A community is one field whatever it holds: written out as a terminal
// shows it (a backslash "\\", what does not print "\xNN"), with its blanks
// "\x20" too and an empty one "\x00"; community_text reads it back.
// Host and model are written out the same way (OutsideText::fileField).
//
// The file is replaced whole: a new file is written beside it and renamed
// over it, so an existing file stays as it was until the new one is complete.
// A device or a pipe at the name (such as /dev/null) is written to instead,
// never replaced.
#pragma once

#include <cstdio>
#include <string>

#include "discovery/printer_table.h"

class DatabaseWriter {
public:
    // Makes the new file beside path (never following a link); 0, or -1 when
    // the directory cannot take it.
    int open(const char* path);
    // The stream of the new file while the run goes on.
    FILE* stream() const { return stream_; }
    bool existed() const { return existed_; }
    // Replaces the new file's content with content and renames it over the
    // path, keeping an existing file's owner and mode (less the others'
    // access when secret is set); 0, or -1 with the old file left whole.
    int commit(const std::string& content, bool secret);
    // Removes the new file; the old one stays.
    void abandon();
    ~DatabaseWriter() { abandon(); }

private:
    // Writes straight to the device or pipe at the path.
    int open_direct(const char* path);

    std::string path_;
    std::string temp_;
    FILE* stream_ = nullptr;
    bool existed_ = false;
    bool direct_ = false;   // stream_ is the device or pipe itself
};

// From now on SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (the reader of
// the standard output went away), unless ignored, remove the new file of an
// open writer before the program ends by the signal; the old file stays as
// it was.
void database_remove_on_signals();

// The text of the final file: one line per record in table order, or the
// machine-mode type line.
std::string database_text(const PrinterTable& table, bool machine_mode);
// The type text of a record: its type name, or the model followed by
// " Ethernet" for the internal Ethernet adapter.
std::string record_type_text(const char* type_name, const char* model);

// A record's line, with its line end: address, port digit, communities
// (as the user gave them), type text, host and model (written out already).
std::string database_line(const char* address, char port, const char* read_community,
                          const char* write_community, const std::string& type,
                          const char* host, const char* model);
// A community as a field of the file, and the community of such a field.
std::string community_field(const char* community);
std::string community_text(const std::string& field);

// Splits a line of the file at blanks, tabs and newlines.
void split_database_line(const char* line, std::string fields[], int max_fields, int* count);
