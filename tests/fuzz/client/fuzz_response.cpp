// Fuzz target of reply decoding: byte 0 and 1 are the reply's command and
// sub-command, byte 2 its flags, the rest its joined data.
#include <cstdlib>
#include <cstring>

#include "client/qv_internal.h"
#include "fuzz_support.h"

namespace {

// Every byte the callback reads is added here; because it is volatile, the sums are kept, so the
// reads are not dropped.
volatile size_t sink;

// strlen walks a non-null text to its terminator, so each byte of it is read.
void touch(const char* text)
{
    if (text)
        sink += std::strlen(text);
}

void touch(OutsideRef text)
{
    touch(text.bytes());
}

void callback(void* reply, intptr_t user)
{
    // The target always sets user to 1, so only a null reply returns early.
    if (reply == nullptr || user == 0)
        return;
    const ReturnInfo* r = (const ReturnInfo*)reply;
    switch (r->type) {
    case QV_ERROR: touch(r->error.text); break;
    case QV_PRINTER_ENTRY: {
        const PrinterEntry& e = r->printer_entry;
        touch(e.name); touch(e.desc); touch(e.community); touch(e.community_write);
        if (const PrinterGeneralInfo* g = e.general) {
            touch(g->name); touch(g->npa_revision); touch(g->serial_number);
            for (int i = 0; g->inputs && i < g->inputs->count; ++i) touch(g->inputs->entries[i]->name);
            for (int i = 0; g->outputs && i < g->outputs->count; ++i) touch(g->outputs->entries[i]->name);
            for (int i = 0; g->options && i < g->options->count; ++i) touch(g->options->entries[i]);
            for (int i = 0; g->supplies && i < g->supplies->count; ++i) touch(g->supplies->entries[i]->text);
            for (int i = 0; g->print_heads && i < g->print_heads->count; ++i) touch(g->print_heads->entries[i]->description);
        }
        break;
    }
    case QV_OP_PANEL:
        // A screen is read as rows times cols bytes, e.g. 24 rows and 80 columns give 1920 bytes.
        if (r->panel.screen.bytes())
            for (size_t i = 0; i < (size_t)r->panel.rows * r->panel.cols; ++i)
                sink += (unsigned char)r->panel.screen.bytes()[i];
        for (uint32_t i = 0; r->panel.attributes && i < r->panel.attributes_length; ++i)
            sink += r->panel.attributes[i];
        break;
    case QV_RAW_DATA:
        for (unsigned i = 0; i < r->raw.length; ++i)
            sink += r->raw.data[i];
        break;
    case QV_STATUS_CODE:
        // Status kinds 2 and 3 are read as text blocks and kind 4 as alerts; other kinds read no
        // list.
        if (r->status.kind == 2 || r->status.kind == 3)
            for (const StatusBlock* b = r->status.blocks; b; b = b->next) touch(b->text);
        if (r->status.kind == 4)
            for (const EscapeAlert* a = r->status.alerts; a; a = a->next) touch(a->description);
        break;
    default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_setup();
    // Three bytes are needed for the command, sub-command and flags; shorter input is skipped.
    if (size < 3)
        return 0;
    ActiveEntry e{};
    e.command = data[0];
    e.sub_command = data[1];
    e.flags = data[2];
    e.callback = callback;
    e.user_data = 1;
    e.cli_ident = 1;
    DataBlock block{};
    block.length = (uint32_t)(size - 3);
    // One byte more than the data is allocated, so empty data (size 3) still gets a buffer of 1
    // byte.
    block.data = (unsigned char*)std::malloc(block.length + 1);
    std::memcpy(block.data, data + 3, block.length);
    e.data = &block;
    process_response(&e);
    // The block and the entry live on the stack; only the data buffer is freed here.
    std::free(block.data);
    return 0;
}
