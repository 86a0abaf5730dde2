/*
 * Builds the shared inline move counter twice, once with the popcount instruction enabled, and
 * picks the copy at each call.
 */
#include "movegen/counter.h"

TARGET_POPCNT static int countMovesPopcnt(Bitboard checkers, int side, int ply) {
    return countMovesInline(checkers, side, ply);
}
static int countMovesPlain(Bitboard checkers, int side, int ply) { return countMovesInline(checkers, side, ply); }

int countMoves(Bitboard checkers, int side, int ply) {
    return cpuHasPopcnt() ? countMovesPopcnt(checkers, side, ply) : countMovesPlain(checkers, side, ply);
}
