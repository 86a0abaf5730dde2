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

// The front end's report of a finished iteration (with a principal variation), when postMode is set.
extern void (*reportIteration)(uint64_t elapsed);
// The front end's handling of the move think chose; its return value is think's.
extern int (*reportMove)(Move best, bool fromBook, int score, uint64_t elapsed);

// Thinks for the side to move. Returns the front end's result for the move, a GameResult when the
// side has no legal move, 0 in analysis, or after a ponder search without the expected reply 1
// when the engine no longer moves next, else 0.
int think();
// Starts the main loop's new game: the book, the initial position, the engine playing black.
void newGame();

}  // namespace KESTROVA_NAMESPACE
