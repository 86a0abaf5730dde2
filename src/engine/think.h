// The thinking driver: time budget, book move or iterative deepening, and the report of each
// iteration and of the move through the front end's hooks. Owns the engine settings below, which
// the front ends change.
#pragma once
#include <cstdint>
#include "board/tables.h"
#include "game/gamemove.h"
#include "search/search.h"
#include "search/session.h"

inline namespace KESTROVA_NAMESPACE {

extern int engineSide;
extern int postMode;
extern int ponderOn;
extern int analyzeMode;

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

// Makes searchSession.threadsWanted search threads, outside a think. Returns how many there are:
// fewer when the memory or the system's threads cannot be had.
int applyThreads();

// The counts the reports give: the search's, summed over its threads, as they stood when the
// iteration ended (for reportMove, when the think ended).
extern SearchCounts reportedCounts;
// The front end's report of line `line` of a finished iteration, when postMode is set.
extern void (*reportIteration)(int line, uint64_t elapsed);
// The front end's handling of the move think chose: the GameResult of playing it (GAME_ON when the
// front end only sends it).
extern GameResult (*reportMove)(Move best, bool fromBook, int score, uint64_t elapsed);

// The mate a score announces in moves: N > 0 when the side to move mates in N, -N when it is
// mated in N, 0 for no mate.
int movesToMate(int score);

enum ThinkResult {
    MOVE_PLAYED,                   // the move was played (or sent) and the game goes on
    GAME_ENDED,                    // the move ended the game, or the side to move had no legal move
    ANALYSIS_ENDED,                // analysis never moves
    PONDER_MISSED,                 // a ponder search without the expected reply; the opponent moves next
    PONDER_MISSED_ENGINE_TO_MOVE,  // the same, but a command since made the engine the side to move
};
// Thinks for the side to move.
ThinkResult think();
// Starts the main loop's new game: the book, the initial position, the engine playing black; with
// a fixed strength seed, from empty tables (clearGameTables), so that the seed replays the game.
void newGame();
// Empties the hash tables, the killers, the history and the principal variations: what earlier
// games left.
void clearGameTables();

}  // namespace KESTROVA_NAMESPACE
