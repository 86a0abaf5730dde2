// Standard input as a queue of bytes: a thread of its own only moves what it reads into the queue;
// the engine (search included) stays on the main thread and takes whole lines from it. A thread is
// the one form that works alike on Linux pipes and terminals and on Windows pipes and consoles:
// peeking for bytes needs a different call for each, and under wine PeekNamedPipe fails on the
// Unix pipe a test gives as standard input, while a blocking read works everywhere.
// The queue is never destroyed, so the reader may still be reading when the program ends, on any
// path out of it. Built once for every program, outside the per-level copies of the engine
// (board/level.h): it uses the standard library's threads and strings, whose code those copies
// would otherwise share.
#pragma once
#include <cstddef>

// The longest line either protocol takes, without its line end: a UCI position line of a long
// game, a GUI's long name or result comment fit. A longer line is dropped whole.
const int LINE_MAX_CHARS = 65535;
// Room for a line, its line end and a terminating zero.
const int LINE_SIZE = LINE_MAX_CHARS + 2;
// How much of a dropped line readWholeLine keeps to show.
const int DROPPED_START_CHARS = 64;

// What readWholeLine gives besides a line's length.
const int LINE_END_OF_INPUT = -1;
const int LINE_TOO_LONG = -2;
const int LINE_NOT_YET = -3;

// Starts the thread that reads standard input into the queue (once; later calls do nothing).
// On Linux, SIGTERM then ends the input at once (see stopInput). Returns false, with errno set,
// when the thread cannot be started.
bool startInputReader();
// Appends bytes to the queue, and marks its end: what the reader thread does with what it reads.
// A fuzz target or test feeds the queue the same way, without the thread; bytes added after the
// end has been taken start a new stream.
void addInput(const char *bytes, size_t n);
void endInput();
// Ends the input at once, for good: what waits unread is dropped and every read is the end of
// input. For SIGTERM and for output that nobody reads any more.
void stopInput();
// Did SIGTERM stop the input?
bool terminationAsked();
// Has the reader of standard output gone (Linux: its pipe or socket closed)? The reader thread
// then stops the input as for SIGTERM, so that an engine with nothing to write ends too.
bool outputReaderGone();
// Takes one whole line without its line end ("\n" or "\r\n") into buf (LINE_SIZE bytes); the
// line may hold NUL bytes. Returns its length;
// LINE_END_OF_INPUT at the end of input with nothing left; LINE_TOO_LONG for a line of more
// than LINE_MAX_CHARS characters, taken to its end and dropped (buf then holds its first
// DROPPED_START_CHARS characters, NUL bytes among them too, and *length, when given, its length); LINE_NOT_YET
// when wait is false and no whole line waits.
int readWholeLine(char *buf, bool wait, size_t *length = nullptr);
// Does a whole line (or the end of input) wait in the queue? Never blocks.
int inputPending();
