// The alpha-beta search: principal variation, killers and history, and the capture search at
// its leaves. The tables here are per ply; playGameMove ages the killers and clears the history.
#pragma once
#include "board/tables.h"

const int MATE_VALUE = 32000;
const int MAX_PLY = 63;
const int KILLER_SCORE = 9900000;
const int KILLER_SLOTS = 128;
const int LAZY_MARGIN = 199;

extern const int captureOrder[8];
extern const int nullMarginSteps[8];

extern Move pvMoves[64][64];
extern int pvLength[64];
extern Move killerMove[KILLER_SLOTS];
extern int historyScore[4096];
extern int scoreDropped;

// Empties the killers, the history and the principal variation (the hash tables stay).
void clearSearchTables();
int searchNode(Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode, int nullAllowed);
int captureSearch(Bitboard checkers, int side, int ply, int alpha, int beta);
int staticExchange(Move move);
// The null-move reduction for a depth and a margin of the static guess over beta.
int nullReduction(int depth, int margin);
