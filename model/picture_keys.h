// Picture keys of the printer picture: the keys that name the pieces for a
// printer's configuration, the tray pieces that a status key points at, and
// the key prefixes by which stacked pieces find the pieces above them.
#pragma once

#include <string>
#include <vector>

#include "model/nodes.h"

// The kind of an input tray: its configuration record's first byte, whose
// values above 5 name no kind.
enum class TrayKind : int {
    NoTray = -1,
    Unknown = 0,
    Tray = 1,
    Feeder = 2,
    ManualPaper = 3,
    ManualEnvelope = 4,
    MultiPurpose = 5,
};

// Input trays as the picture keys read them: kind, tray number and media
// size code (7 is Legal) are the first, third and fourth bytes of the
// configuration's input record.
TrayKind tray_kind(const ConfigInput* tray);
int tray_number(const ConfigInput* tray);
int tray_media_size(const ConfigInput* tray);
// "U", "T", "F", "MP", "ME", "MT" for kinds Unknown to MultiPurpose; null
// for other kinds.
const char* tray_kind_letters(TrayKind kind);

// The combined keys of a configuration (model classes up to 1000):
//   S key     "S", then tray number and capacity of each tray of kind Tray, by
//             tray number 1 to T (T the number of trays), list order within
//   F key     "F", the same trays' number, legal flag and capacity; then
//             "DUP" when the printer has a duplex unit
//   envelope  "TENV" and the number of trays of kind Feeder or MultiPurpose
//   O key     "O", then the capacity of each output bin in list order
std::string picture_s_key(const PrinterConfig* config);
std::string picture_f_key(const PrinterConfig* config);
std::string picture_envelope_key(const PrinterConfig* config);
std::string picture_o_key(const PrinterConfig* config);
// One tray: kind letters, number, "F" legal flag, "C" capacity (T2F0C500);
// empty for a tray of a kind without letters.
std::string picture_tray_key(const ConfigInput* tray);
// Output bin at place (from 1): "O<place>C<capacity>".
std::string picture_bin_key(int place, int capacity);
// Print head: "PH<first>L<second>".
std::string picture_head_key(int first, int second);

// The keys the configuration pieces are looked up by, in order:
// "BASE_PRINTER" alone without a configuration or above model class 1000;
// else "BASE_PRINTER", the F, S, envelope and O keys, "DUPLEX" with a duplex
// unit, then the tray keys, the bin keys and the print-head keys.
std::vector<std::string> configuration_picture_keys(const PrinterConfig* config,
                                                    unsigned model_class);

// The tray a status key designates after its first "II" ("MP", "ME", "MT",
// "F", "T" or "U" and a number); false when it names none.
bool status_key_tray(const char* key, TrayKind* kind, int* number);
// "<status key>#<capacity>" for each tray of the configuration that the
// status key designates, in list order.
std::vector<std::string> status_capacity_keys(const char* status_key,
                                              const PrinterConfig* config);

// Stacked placement. letter is 'T' (trays, stacking downward) or 'O'
// (output bins, stacking upward). The place of a piece is the number after
// the first occurrence of the letter in its key, at most 255; for 'O' only a
// bin key counts (the number is followed by "C"), so the combined O key gives
// 0. A key matches place k when it begins with the letter and k, not followed
// by a further digit, and for 'O' followed by "C".
constexpr int MAX_STACKED_PLACE = 255;
int stacked_place(const char* key, char letter);
bool stacked_key_matches(const char* key, char letter, int k);
