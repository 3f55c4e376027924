// The validator table: the names that the definition databases give as a
// field's validation function, each with the check it runs on the entered
// text; the field and flash-file validators.
#pragma once

using Validator = int (*)(const char* text);

constexpr int VALIDATOR_SLOTS = 30;

// Fills the table's 22 rows (at start-up, before the next-functions) and
// hands the look-up to the node values.
void initValidators();
// The validator of the first slot whose name equals name (null-safe); null
// for an unknown name, which callers take as valid.
Validator findValidator(const char* name);

// ---- field validators (non-zero: valid) -----------------------------------------
int valid_queue_name(const char* text);
int valid_device_name(const char* text);
int valid_alias_list(const char* text);
int valid_printer_host(const char* text);
int valid_null_printer_host(const char* text);
int valid_char_path(const char* text);
int valid_reg_file(const char* text);
int valid_reg_path(const char* text);
int valid_admin(const char* text);
int valid_banner_file(const char* text);
int valid_not_null(const char* text);
int valid_ip(const char* text);
int valid_hardware_addr(const char* text);

// ---- flash files -------------------------------------------------------------------
// The kind (1 to 8) of a valid flash file, or 0 after the reason was shown.
int valid_flash_file(const char* text);
int valid_JQs_flash_file(const char* text);
int valid_JQl_flash_file(const char* text);
int valid_JQe_flash_file(const char* text);
int valid_Tolm_flash_file(const char* text);
int valid_VEXA_flash_file(const char* text);
int valid_Q61XX_flash_file(const char* text);
int valid_Q64XX_flash_file(const char* text);
int valid_Wend_flash_file(const char* text);
// CRC-16/CCITT-FALSE of n bytes ("123456789" gives 0x29B1).
unsigned short flashChecksum(const unsigned char* data, unsigned long n);
