// List procedures for a Motif file-selection box: its file list and its
// directory list, read from the directory in the program (never through a
// shell); the mask the user types is a pattern.
#pragma once

#include <string>
#include <vector>

#include <X11/Intrinsic.h>

// Entries of directory dir that are not directories (lstat) and whose name
// matches pattern (fnmatch, hidden names included), each as dir followed by
// the name, sorted. 0, or -1 when dir cannot be read.
int list_matching_files(const std::string& dir, const std::string& pattern,
                        std::vector<std::string>* items);
// The subdirectories (lstat; "." and ".." too) of the directory that mask
// names: the mask is cut at its first "*" and then at its last "/"; each
// item is that base, "/" and the name, sorted. 0, or -1 when unreadable.
int list_mask_directories(const std::string& mask, std::vector<std::string>* items);

// XmNfileSearchProc and XmNdirSearchProc.
void file_search_proc(Widget box, XtPointer search_data);
void dir_search_proc(Widget box, XtPointer search_data);
