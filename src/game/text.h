// Plain text helpers for the line readers of the book and the protocols.
#pragma once
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

// The blanks between the words of a book line or a command: isspace's in the C locale.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace KESTROVA_NAMESPACE
