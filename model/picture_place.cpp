// The printer picture as a list of pieces: size choice, the pieces of the
// configuration and of the status, layering and placement.
#include "model/picture_place.h"

#include <climits>
#include <cstdio>
#include <string>

#include "model/picture_keys.h"
#include "model/status.h"
#include "model/trace.h"

namespace {

bool traces()
{
    // Every trace printf in this file is printed only while IsNoCache() returns nonzero.
    return IsNoCache() != 0;
}

const PicturePiece* pieceOf(const NodePtr* node)
{
    // Only PICTURE_SIZE nodes carry a PicturePiece. Every other node gives null, which placement
    // turns into 0 and which sorting leaves unmoved.
    return node && node->kind == PICTURE_SIZE ? static_cast<const PicturePiece*>(node->data)
                                              : nullptr;
}

// Looks a key up in the size list and appends the piece found to the items.
void addPiece(NodeList* size_list, FullGuiNode* node, const std::string& key, const char* trace)
{
    NodePtr* piece = find_named_node(size_list, key.c_str());
    if (traces())
        printf("%s Key %s %s\n", trace, key.c_str(), piece ? "Found" : "Not Found");
    if (piece)
        append_node_list(node->pictures, piece);
}

const NodePtr* findItem(const NodeList* items, const char* name)
{
    // The const_cast only adapts to find_named_node's signature; the node found is only read.
    return find_named_node(const_cast<NodeList*>(items), name);
}

int clampToInt(long long value)
{
    // Positions are summed in long long and then saturated into int, so large positions and
    // offsets cannot overflow.
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

}  // namespace

NodeList* chooseSizeList(const PrinterNode* printer, const FullGuiNode* node, int i)
{
    if (!printer || !printer->info)
        return nullptr;
    const FullGuiDef* def = getFullGuiDef(printer->info->model_class);
    if (!def || !def->items || i < 0 || i >= def->items->count)
        return nullptr;
    const GuiItemDef& item = def->items->rows[i];
    NodeList* sizes = item.sizes;
    // last is the index of the last size, so -1 means the list is empty.
    if (!sizes || sizes->last < 0)
        return nullptr;
    if (sizes->last == 0) {
        if (traces())
            printf("Only One Possible Size: %d\n", size_list_number(sizes->items[0]));
        // A single size is used without looking at the configuration at all.
        return static_cast<NodeList*>(sizes->items[0]->data);
    }
    const PrinterConfig* config = node ? node->config : nullptr;
    if (!config || !config->inputs || !config->outputs) {
        if (traces())
            printf("Returning NULL. File %s, Line %d\n", __FILE__, __LINE__);
        return nullptr;
    }
    // Bins are counted uncapped, while trays are capped at CONFIG_MAX_INPUTS and only kind Tray
    // counts.
    int count = config->outputs->count;
    for (int t = 0; t < config->inputs->count && t < CONFIG_MAX_INPUTS; ++t)
        if (tray_kind(config->inputs->items[t]) == TrayKind::Tray)
            ++count;
    // For example, a budget of 10 with 2 bins and 3 trays gives a limit of 5. With sizes numbered
    // 3, 5 and 7 in list order, size 5 is kept. If no size fits, the first one stays chosen.
    long long limit = (long long)item.size_budget - count;
    NodePtr* chosen = sizes->items[0];
    // The last size in list order whose number fits wins; it is the largest only when the sizes
    // are listed in ascending order.
    for (int s = 0; s <= sizes->last; ++s)
        if (size_list_number(sizes->items[s]) <= limit)
            chosen = sizes->items[s];
    if (traces())
        printf("Using Size: %d Total Count: %d\n", size_list_number(chosen), count);
    return static_cast<NodeList*>(chosen->data);
}

void addConfigurationPieces(NodeList* size_list, FullGuiNode* node, unsigned model_class)
{
    if (!node || !node->pictures)
        return;
    // Keys that the size list does not hold are traced as "Not Found" and skipped.
    for (const std::string& key : configuration_picture_keys(node->config, model_class))
        addPiece(size_list, node, key, " ");
}

void addStatusPieces(NodeList* size_list, FullGuiNode* node, const StatusNode* status)
{
    if (!node || !node->pictures || !status)
        return;
    const struct {
        const NodeList* entries;
        const char* trace;
    } lists[] = {{status->primary, "E"}, {status->informational, "I"}};
    for (const auto& list : lists) {
        for (int e = 0; list.entries && e <= list.entries->last; ++e) {
            const NodePtr* entry = list.entries->items[e];
            if (!entry || !entry->name)
                continue;
            // A piece named by the status key itself is preferred. Only when there is none are the
            // tray capacity keys tried.
            NodePtr* piece = find_named_node(size_list, entry->name);
            if (traces())
                printf("%s Key %s %s\n", list.trace, entry->name, piece ? "Found" : "Not Found");
            if (piece) {
                append_node_list(node->pictures, piece);
                continue;
            }
            for (const std::string& key : status_capacity_keys(entry->name, node->config))
                addPiece(size_list, node, key, list.trace);
        }
    }
}

void sortPiecesByLayer(NodeList* items)
{
    if (!items)
        return;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Only a strictly lower layer causes a swap, so equal layers keep their order. A pair
        // where either item is not a piece is never swapped, so such an item works as a barrier
        // that no piece crosses.
        for (int k = 0; k < items->last; ++k) {
            const PicturePiece* a = pieceOf(items->items[k]);
            const PicturePiece* b = pieceOf(items->items[k + 1]);
            if (a && b && b->layer < a->layer) {
                NodePtr* t = items->items[k];
                items->items[k] = items->items[k + 1];
                items->items[k + 1] = t;
                swapped = true;
            }
        }
    }
}

void composePictureItems(PrinterNode* printer, int i)
{
    FullGuiNode* node = get_full_gui_node(printer);
    StatusNode* status = get_status_node(printer);
    if (!node || !status || !node->pictures)
        return;
    NodeList* size_list = chooseSizeList(printer, node, i);
    if (!size_list)
        return;
    // The old items are only dropped, not freed. Setting last to -1 marks the list empty before it
    // is refilled.
    for (int k = 0; k <= node->pictures->last; ++k)
        node->pictures->items[k] = nullptr;
    node->pictures->last = -1;
    unsigned model_class = printer->info->model_class;
    // Without the status flag, only the configuration is drawn. With it, a "SIDEVIEW" piece takes
    // the place of the configuration pieces when the size holds one, and the status pieces are
    // added either way.
    if (!status_entry_flag(status->shown)) {
        addConfigurationPieces(size_list, node, model_class);
    } else {
        if (NodePtr* side = find_named_node(size_list, "SIDEVIEW"))
            append_node_list(node->pictures, side);
        else
            addConfigurationPieces(size_list, node, model_class);
        addStatusPieces(size_list, node, status);
    }
    // Sorting comes last so that the status pieces appended above also take their place by layer.
    sortPiecesByLayer(node->pictures);
}

int pieceX(const NodePtr* piece)
{
    const PicturePiece* p = pieceOf(piece);
    return p ? clampToInt((long long)p->x_position + p->x_offset) : 0;
}

int pieceY(const NodePtr* piece, const NodeList* items)
{
    const PicturePiece* p = pieceOf(piece);
    if (!p)
        return 0;
    if (traces())
        printf("Picture key %s\n", piece->name);
    // A piece that does not stack is placed at its own position plus offset.
    if (p->y_stacking == 0)
        return clampToInt((long long)p->y_position + p->y_offset);
    const PicturePiece* base = pieceOf(findItem(items, "BASE_PRINTER"));
    long long y = 0, carry = 0;
    char letter;
    // Bins start at the base's top and move upward. Trays start below the base at its height plus
    // position plus overlap. A duplex piece pulls that start up by its overlap, and its overlap
    // plus height become the carry for the next tray.
    if (p->y_stacking < 0) {
        if (base)
            y = base->y_position;
        letter = 'O';
    } else {
        if (base)
            y = (long long)base->height + base->y_position + base->y_overlap;
        if (const PicturePiece* duplex = pieceOf(findItem(items, "DUPLEX"))) {
            y -= duplex->y_overlap;
            carry = (long long)duplex->y_overlap + duplex->height;
        }
        letter = 'T';
    }
    int step = 0;
    if (traces())
        printf("Y calc %d: %lld\n", ++step, y);
    int n = stacked_place(piece->name, letter);
    // The loop runs through place n itself, so the piece's own height and overlap count too. For
    // example, with the base at 0, height 100 and no duplex, y starts at 100. T1 (height 40,
    // overlap 5) gives y = 95 and carry = 45. For "T2…" with overlap 5, y = 95 + 45 − 5 = 135.
    for (int k = 1; k <= n; ++k) {
        const PicturePiece* above = nullptr;
        for (int j = 0; items && j <= items->last && !above; ++j)
            if (items->items[j] && stacked_key_matches(items->items[j]->name, letter, k))
                above = pieceOf(items->items[j]);
        // A place with no matching item, or a matching item that is not a piece, leaves y
        // unchanged.
        if (!above)
            continue;
        if (above->y_stacking > 0) {
            y = y + carry - above->y_overlap;
            carry = (long long)above->y_overlap + above->height;
        } else {
            // For example, with the base at 200, bin O1 (height 30, overlap 0) gives 170, and then
            // O2 (height 20, overlap 5) gives 155.
            y = y - ((long long)above->height - above->y_overlap);
        }
        if (traces())
            printf("Y calc %d: %lld\n", ++step, y);
    }
    return clampToInt(y + p->y_offset);
}
