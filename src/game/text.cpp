#include "game/text.h"
#include <cstring>

inline namespace KESTROVA_NAMESPACE {

// Where text ends without its line end.
static size_t contentLength(const char *text) {
    size_t n = strcspn(text, "\n");
    if (n > 0 && text[n - 1] == '\r' && (text[n] == '\n' || text[n] == 0)) n--;
    return n;
}

const char *escapeText(const char *text, char *out, int maxChars) {
    static const char HEX[] = "0123456789abcdef";
    if (maxChars > ECHO_MAX_CHARS) maxChars = ECHO_MAX_CHARS;
    const size_t n = contentLength(text);
    char *o = out;
    for (size_t k = 0; k < n; k++) {
        if (k == (size_t)maxChars) {
            memcpy(o, "...", 3);
            o += 3;
            break;
        }
        const unsigned char c = (unsigned char)text[k];
        if (c >= 0x20 && c < 0x7f) {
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

bool endsLine(const char *text) {
    const size_t n = strlen(text);
    return n > 0 && text[n - 1] == '\n';
}

}  // namespace KESTROVA_NAMESPACE
