// The engine's standard input and output: the line reader both protocols use, the check for a
// waiting line, the line that waits for the main loop, and whether the last output left a line
// open. The check during a search is pollInput, installed as the search's poll hook by the front
// end; what waiting input means during a search is the front end's inputHook.
#pragma once
#include <cstdint>
#include "board/level.h"
#include "system/inputqueue.h"

inline namespace KESTROVA_NAMESPACE {

extern char pendingLine[LINE_SIZE];
// When the line in pendingLine was read (0 when it came otherwise); think counts from it.
extern uint64_t pendingLineAt;
// Set while the last output ends without a line end (the prompt, the "." reply): a controller
// reads a protocol line only when it starts a line of its own.
extern int outputLineOpen;
// Called by pollInput when input waits during a search (unset: the search stops).
extern void (*inputHook)();

// Ends an open output line before a protocol line is printed.
void closeOpenLine();
// Reads a line into buf; end of input reads as "quit".
void readLineOrQuit(char *buf);
// The search's check every 65536 nodes: the time limits, then waiting input.
void pollInput();

}  // namespace KESTROVA_NAMESPACE
