// Start-up of the engine process, shared by both protocols: tables, book, banner, prompt and the
// command-line options; then the first input line decides the protocol.
#pragma once
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

extern const char ENGINE_NAME[];
// What start-up has to tell the user once the protocol is known (the hash tables it could not
// have); empty when nothing. Each front end says it in its own form.
const int STARTUP_NOTE_SIZE = 160;
extern char startupNote[STARTUP_NOTE_SIZE];

// Everything up to the first read of input; the reader thread is started first, and a program
// that cannot start it, or cannot have the smallest hash tables, ends with a message on
// standard error (exit status 1).
void startEngine(int argc, char **argv);
// Reads the first input line into pendingLine and tells whether it asks for UCI ("uci"); a UCI
// line is consumed, any other line waits in pendingLine for the xboard main loop.
bool firstLineIsUci();

}  // namespace KESTROVA_NAMESPACE
