// Move lists, one row per search ply, and the registration functions that turn target sets into
// Moves. Generators store a row's count once they are done; these functions only append.
#pragma once
#include "board/attacks.h"
#include "board/makemove.h"

inline namespace KESTROVA_NAMESPACE {

const int MOVE_LIST_PLIES = 64;
const int MOVE_LIST_SIZE = 256;

extern Move moveList[MOVE_LIST_PLIES][MOVE_LIST_SIZE];
extern int moveCount[MOVE_LIST_PLIES];

// Each function appends at out and returns the new end, so that a generator keeps the end of its
// list in a register. The moves of one piece go captures first, then quiet moves, each in square
// order.
inline Move *putMoves(Move base, Bitboard captures, Bitboard quiets, Move *out) {
    while (captures) {
        Square t = popLowest(captures);
        *out++ = base | targetBits(t) | capturedBits(kindOn(t));
    }
    while (quiets) {
        Square t = popLowest(quiets);
        *out++ = base | targetBits(t);
    }
    return out;
}

// The king's moves: the targets attacked by pawns, knights or king go at once, the sliders are
// then asked about each one left.
inline Move *putKingMoves(Move base, Bitboard captures, Bitboard quiets, Move *out, int side) {
    const Bitboard safe = ~leaperAttacks(side);
    captures &= safe;
    quiets &= safe;
    while (captures) {
        Square t = popLowest(captures);
        if (!isSquareSliderAttacked(t, side)) *out++ = base | targetBits(t) | capturedBits(kindOn(t));
    }
    while (quiets) {
        Square t = popLowest(quiets);
        if (!isSquareSliderAttacked(t, side)) *out++ = base | targetBits(t);
    }
    return out;
}

// Promotions: queen, knight, rook, bishop for each target.
inline Move *putPromotions(Square from, int side, Bitboard captures, Bitboard quiets, Move *out) {
    const Move base = encodeMove(from, 0, PAWN, side);
    while (captures) {
        Square t = popLowest(captures);
        Move m = base | targetBits(t) | capturedBits(kindOn(t));
        out[0] = m | promotionBits(QUEEN);
        out[1] = m | promotionBits(KNIGHT);
        out[2] = m | promotionBits(ROOK);
        out[3] = m | promotionBits(BISHOP);
        out += 4;
    }
    while (quiets) {
        Square t = popLowest(quiets);
        Move m = base | targetBits(t);
        out[0] = m | promotionBits(QUEEN);
        out[1] = m | promotionBits(KNIGHT);
        out[2] = m | promotionBits(ROOK);
        out[3] = m | promotionBits(BISHOP);
        out += 4;
    }
    return out;
}

}  // namespace KESTROVA_NAMESPACE
