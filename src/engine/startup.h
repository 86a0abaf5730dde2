// Start-up of the engine process, shared by both protocols: tables, book, banner, prompt and the
// command-line options; then the first input line decides the protocol.
#pragma once
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

extern const char ENGINE_NAME[];

// Everything up to the first read of input.
void startEngine(int argc, char **argv);
// Reads the first input line into pendingLine and tells whether it asks for UCI ("uci"); a UCI
// line is consumed, any other line waits in pendingLine for the xboard main loop.
bool firstLineIsUci();

}  // namespace KESTROVA_NAMESPACE
