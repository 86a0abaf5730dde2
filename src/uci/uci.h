// The UCI front end: the UCI command handling over the engine core, entered when "uci" is the
// first input line. A line is handled by uciCommand while the engine waits, and by uciSearchLine
// when it arrives during a search (read there by the core's input hook).
#pragma once
#include <cstdint>
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

// What the last "position" line did. After a refused line go answers "bestmove 0000" with an info
// string: the engine does not have the GUI's position.
enum PositionOutcome {
    POSITION_SET = 0,    // the base position and every move
    POSITION_PART = 1,   // stopped at an illegal move: the board after the legal moves before it
    POSITION_REFUSED = 2 // refused (bad FEN or no base): the board as it was
};
extern int positionOutcome;
// Set by "quit" (or end of input): the main loop returns.
extern int uciQuit;
// The most nodes any "go" may search (0: no cap); set by the fuzzer to keep searches cheap.
extern uint64_t goNodeCap;

// Makes the engine core speak UCI: info lines, bestmove, result lines as info strings, input
// during a search.
void installUciHooks();
// Handles one input line (without or with its line end) while no search runs; "go" searches.
void uciCommand(char *line);
// Handles a line that arrived during a search: isready, stop, ponderhit and quit take effect at
// once; a command that needs the engine idle stops the search and waits until it has unwound.
void uciSearchLine(char *line);
// The UCI main loop, entered after the "uci" line; returns the exit code.
int uciMain();

}  // namespace KESTROVA_NAMESPACE
