// Which keys a prompt echoes on a terminal: the printable ones and Return,
// never a control character nor the bytes of an arrow or function key's
// escape sequence (CSI or SS3), which would move the cursor into the picture
// or print as letters. Relies on nothing; limits: 7-bit sequences only (a
// byte above 0x7F is never echoed).
#pragma once

namespace con {

class KeyEcho {
public:
    // Whether key (a byte) is echoed; keys come in the order typed.
    bool shown(int key) {
        switch (in_) {
            case In::escape:
                in_ = key == '[' ? In::csi : key == 'O' ? In::ss3 : In::text;
                if (in_ != In::text) return false;
                break;  // Alt and a key: the key as itself
            case In::csi:
                // Parameters and intermediates (0x20..0x3F) until the final byte.
                if (key >= 0x20 && key <= 0x3F) return false;
                in_ = In::text;
                if (key >= 0x40 && key <= 0x7E) return false;
                break;  // cut short: the key as itself
            case In::ss3:
                in_ = In::text;
                if (key >= 0x20 && key <= 0x7E) return false;
                break;
            case In::text: break;
        }
        if (key == 0x1B) {
            in_ = In::escape;
            return false;
        }
        return key == 13 || (key >= 0x20 && key < 0x7F);
    }

private:
    enum class In { text, escape, csi, ss3 };
    In in_ = In::text;
};

}  // namespace con
