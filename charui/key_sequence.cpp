// Reading a terminal's key sequence whole after its ESC.
//
//   ESC                  the Escape key alone: nothing follows within the wait
//   ESC [ P.. I.. F      CSI: parameter bytes P 0x30-0x3F ("1;5", "15"),
//                        intermediate bytes I 0x20-0x2F, final byte F
//                        0x40-0x7E. Arrows ESC [ A to D; Home and End ESC [ H,
//                        ESC [ F or ESC [ 1 ~, ESC [ 4 ~; Page Up and Down
//                        ESC [ 5 ~, ESC [ 6 ~; F5 ESC [ 1 5 ~; Ctrl-Up
//                        ESC [ 1 ; 5 A
//   ESC [ [ F            the Linux console's F1 to F5 (F is A to E)
//   ESC O P.. F          SS3: F1 to F4 ESC O P to S, arrows in keypad mode
//                        ESC O A to D; some terminals put a modifier
//                        parameter first (ESC O 5 P)
//   ESC c                any other byte: that key with Alt (Meta)
//
// Any other byte where a parameter, intermediate or final byte may stand
// ends the sequence in place of its final byte; a sequence also ends after
// MAX_BODY parameter and intermediate bytes.
#include "charui/key_sequence.h"

namespace {

constexpr int MAX_BODY = 16;

bool isBody(int b)
{
    return b >= 0x20 && b <= 0x3f;
}

}  // namespace

bool readEscapeSequence(const std::function<int()>& next)
{
    int introducer = next();
    if (introducer < 0)
        return false;
    if (introducer == '[' || introducer == 'O') {
        // Parameters and intermediates up to the final byte (or up to a
        // byte that is none of them).
        int b = next();
        int body = 0;
        while (b >= 0 && isBody(b) && ++body < MAX_BODY)
            b = next();
        if (introducer == '[' && body == 0 && b == '[')
            next();  // the console's function keys: one final letter
    }
    return true;
}
