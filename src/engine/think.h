// The thinking driver: time budget, book move or iterative deepening, and the report of each
// iteration and of the move through the front end's hooks. Owns the engine settings below, which
// the front ends change.
#pragma once
#include <cstdint>
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

extern int engineSide;
extern int maxDepth;
extern int postMode;
extern int ponderOn;
extern int analyzeMode;
// Set for a search that ends only when told to: no time limits, no early end at a mate.
extern int infiniteSearch;

const int MAX_MULTI_PV = 64;
// How many principal variations each iteration finds (1 to MAX_MULTI_PV): the best line, then
// the best line without the first moves of those before it, searching the root once for each.
extern int multiPv;
struct PvLine {
    int score;
    int length;
    Move moves[64];
};
// The lines of the last finished iteration, best first (a book move stands as line 0).
extern PvLine pvLines[MAX_MULTI_PV];
extern int pvLineCount;

// The front end's report of line `line` of a finished iteration, when postMode is set.
extern void (*reportIteration)(int line, uint64_t elapsed);
// The front end's handling of the move think chose; its return value is think's.
extern int (*reportMove)(Move best, bool fromBook, int score, uint64_t elapsed);

// Scores this close to MATE_VALUE are mates.
const int MATE_BAND = 200;
// The mate a score announces in moves: N > 0 when the side to move mates in N, -N when it is
// mated in N, 0 for no mate.
int movesToMate(int score);

// Thinks for the side to move. Returns the front end's result for the move, a GameResult when the
// side has no legal move, 0 in analysis, or after a ponder search without the expected reply 1
// when the engine no longer moves next, else 0.
int think();
// Starts the main loop's new game: the book, the initial position, the engine playing black.
void newGame();

}  // namespace KESTROVA_NAMESPACE
