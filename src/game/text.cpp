/*
 * Escapes input for replies: the work is done on counted bytes, and a text is first measured up to
 * its newline.
 */
#include "game/text.h"
#include <cstring>

inline namespace KESTROVA_NAMESPACE {

const char *escapeBytes(const char *bytes, size_t n, char *out, int maxChars) {
    static const char HEX[] = "0123456789abcdef";
    // Keeps the worst case, 200 bytes of four characters each, the dots and the NUL, within
    // ECHO_SIZE.
    if (maxChars > ECHO_MAX_CHARS) maxChars = ECHO_MAX_CHARS;
    char *o = out;
    for (size_t k = 0; k < n; k++) {
        // Tested while a byte is still left, so exactly maxChars bytes get no dots.
        if (k == (size_t)maxChars) {
            memcpy(o, "...", 3);
            o += 3;
            break;
        }
        const unsigned char c = (unsigned char)bytes[k];
        if (c == '\\') {
            // Doubled, so that a backslash typed before "x1b" never reads as an escaped byte.
            *o++ = '\\';
            *o++ = '\\';
        } else if (c >= 0x20 && c < 0x7f) {
            *o++ = (char)c;
        } else {
            *o++ = '\\';
            *o++ = 'x';
            *o++ = HEX[c >> 4];
            *o++ = HEX[c & 15];
        }
    }
    *o = 0;
    return out;
}

const char *escapeText(const char *text, char *out, int maxChars) {
    return escapeBytes(text, strcspn(text, "\n"), out, maxChars);
}

bool endsLine(const char *text) {
    const size_t n = strlen(text);
    // The length test keeps an empty text from being indexed before its start.
    return n > 0 && text[n - 1] == '\n';
}

}  // namespace KESTROVA_NAMESPACE
