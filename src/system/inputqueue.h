// Standard input as a queue of bytes: a thread of its own only moves what it reads into the queue;
// the engine (search included) stays on the main thread and takes whole lines from it. A thread is
// the one form that works alike on Linux pipes and terminals and on Windows pipes and consoles:
// peeking for bytes needs a different call for each, and under wine PeekNamedPipe fails on the
// Unix pipe a test gives as standard input, while a blocking read works everywhere.
// Built once for every program, outside the per-level copies of the engine (board/level.h): it uses
// the standard library's threads and strings, whose code those copies would otherwise share.
#pragma once
#include <cstddef>

const int LINE_SIZE = 256;
const int LINE_MAX_CHARS = 254;

// Starts the thread that reads standard input into the queue (once; later calls do nothing).
void startInputReader();
// Appends bytes to the queue, and marks its end: what the reader thread does with what it reads.
// A fuzz target or test feeds the queue the same way, without the thread; bytes added after the
// end has been taken start a new stream.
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
// Does a whole line (or the end of input) wait in the queue? Never blocks.
int inputPending();
