// The engine's standard input and output: the unbuffered line reader, the check for waiting
// input, the line that waits for the main loop, and whether the last output left a line open.
// The check during a search is pollInput, installed as the search's poll hook by the front end;
// what waiting input means during a search is the front end's inputHook.
#pragma once
#include <cstdint>
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

const int LINE_SIZE = 256;
const int LINE_MAX_CHARS = 254;

extern char pendingLine[LINE_SIZE];
// When the line in pendingLine was read (0 when it came otherwise); think counts from it.
extern uint64_t pendingLineAt;
extern int inputReady;
extern int inputHandle;
extern int inputIsPipe;
// Set while the last output ends without a line end (the prompt, the "." reply): a controller
// reads a protocol line only when it starts a line of its own.
extern int outputLineOpen;
// Called by pollInput when input waits during a search (unset: the search stops).
extern void (*inputHook)();

// Ends an open output line before a protocol line is printed.
void closeOpenLine();
// Reads one line of at most LINE_MAX_CHARS characters from file descriptor 0, keeping its line
// end when it fits. Returns the length, or -1 at end of input with nothing read.
int readInputLine(char *buf);
// Reads a line into buf; end of input reads as "quit".
void readLineOrQuit(char *buf);
// Is unread input (or end of input) waiting on standard input? Never blocks.
int inputPending();
// The search's check every 65536 nodes: the time limits, then waiting input.
void pollInput();

}  // namespace KESTROVA_NAMESPACE
