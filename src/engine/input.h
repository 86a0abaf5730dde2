// The engine's standard input and output: the line reader both protocols use, the check for a
// waiting line, the line that waits for the main loop, and whether the last output left a line
// open. The check during a search is pollInput, installed as the search's poll hook by the front
// end; what waiting input means during a search is the front end's inputHook.
//
// Standard input is read by a thread of its own that only moves bytes into a queue; the engine
// (search included) stays on the main thread and takes whole lines from the queue. A thread is
// the one form that works alike on Linux pipes and terminals and on Windows pipes and consoles:
// peeking for bytes needs a different call for each, and under wine PeekNamedPipe fails on the
// Unix pipe a test gives as standard input, while a blocking read works everywhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

const int LINE_SIZE = 256;
const int LINE_MAX_CHARS = 254;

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
// Starts the thread that reads standard input into the queue (once; later calls do nothing).
void startInputReader();
// Appends bytes to the queue, and marks its end: what the reader thread does with what it reads.
// A fuzz target feeds the queue the same way, without the thread; bytes added after the end has
// been taken start a new stream.
void addInput(const char *bytes, size_t n);
void endInput();
// Takes one line of at most LINE_MAX_CHARS characters, keeping its line end when it fits (the
// rest of a longer line is the next line). Waits for it. Returns the length, or -1 at end of
// input with nothing left.
int readInputLine(char *buf);
// Takes one whole line without its line end into buf (size bytes). Waits for it. Returns the
// length, -1 at end of input with nothing left, or -2 for a line of size characters or more
// (taken to its end and dropped).
int readWholeLine(char *buf, int size);
// Reads a line into buf; end of input reads as "quit".
void readLineOrQuit(char *buf);
// Does a whole line (or the end of input) wait in the queue? Never blocks.
int inputPending();
// The search's check every 65536 nodes: the time limits, then waiting input.
void pollInput();

}  // namespace KESTROVA_NAMESPACE
