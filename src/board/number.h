// Decimal numbers read safely: the one reader of the protocols' numeric fields, the FEN's move
// counters and the command line. Never overflows: a number out of its field's range is clamped to
// it, and the caller learns that it was.
#pragma once
#include <climits>
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

struct NumberRead {
    int length;       // characters read, leading blanks included; 0: no number there
    long long value;  // the number clamped to the range asked for
    bool clamped;     // the number lay outside the range
};

// Reads blanks, an optional sign and decimal digits at text, as "%d" does, into a value within
// [low, high]. length 0 (and value low) when no digit follows the sign.
inline NumberRead readNumber(const char *text, long long low, long long high) {
    const char *c = text;
    while (*c == ' ' || (*c >= '\t' && *c <= '\r')) c++;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+') c++;
    if (*c < '0' || *c > '9') return {0, low, false};
    // The magnitude saturates at LLONG_MAX, which no field's range reaches.
    long long magnitude = 0;
    for (; *c >= '0' && *c <= '9'; c++) {
        const int digit = *c - '0';
        magnitude = magnitude > (LLONG_MAX - digit) / 10 ? LLONG_MAX : magnitude * 10 + digit;
    }
    const long long v = negative ? -magnitude : magnitude;
    const long long kept = v < low ? low : v > high ? high : v;
    return {(int)(c - text), kept, kept != v};
}

}  // namespace KESTROVA_NAMESPACE
