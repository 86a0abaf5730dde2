// Input polling during a search, pondering, and the unbuffered line reader for standard input.
#pragma once
#include "board/tables.h"
#include "engine/commands.h"

extern int pondering;
extern Move ponderMove;
extern char pendingLine[LINE_SIZE];
// When the line in pendingLine was read (0 when it came otherwise); think counts from it.
extern uint64_t pendingLineAt;
extern int inputReady;
extern int inputHandle;
extern int inputIsPipe;

// Reads one line of at most LINE_MAX_CHARS characters from file descriptor 0, keeping its line
// end when it fits. Returns the length, or -1 at end of input with nothing read.
int readInputLine(char *buf);
// Is unread input (or end of input) waiting on standard input? Never blocks.
int inputPending();
void pollInput();
int startPonder();
Move legalPvMove(int side, int i);
