// Plain text helpers for the line readers of the book and the protocols.
#pragma once
#include <cstddef>
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

// The blanks between the words of a book line or a command: isspace's in the C locale.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The most characters of input a reply repeats; a longer text is cut there and ends in "...".
const int ECHO_MAX_CHARS = 200;
// Room for a text as escapeText writes it.
const int ECHO_SIZE = 4 * ECHO_MAX_CHARS + 4;

// Writes text into out (ECHO_SIZE bytes) as a reply repeats it: up to its end or its line end
// ("\n"), printable ASCII as it is, a backslash doubled and every other byte (a CR among them) as
// \xHH, so that no input reaches a terminal or a log as control bytes and none can pass for an
// escape; at most maxChars (up to ECHO_MAX_CHARS) characters of it, then "..." when there is
// more. Returns out.
const char *escapeText(const char *text, char *out, int maxChars = ECHO_MAX_CHARS);
// The same for n bytes, which may hold a NUL.
const char *escapeBytes(const char *bytes, size_t n, char *out, int maxChars = ECHO_MAX_CHARS);
// Does text end in a line end?
bool endsLine(const char *text);

}  // namespace KESTROVA_NAMESPACE
