// Move lists, one row per search ply, and the registration functions that turn target sets into
// Moves. Generators reset a row's count; these functions only append.
#pragma once
#include "board/attacks.h"

const int MOVE_LIST_PLIES = 64;
const int MOVE_LIST_SIZE = 256;

extern Move moveList[MOVE_LIST_PLIES][MOVE_LIST_SIZE];
extern int moveCount[MOVE_LIST_PLIES];

inline int captureKindOn(Bitboard b, const Bitboard *kinds) {
    if (kinds[PAWN] & b) return PAWN;
    if (kinds[KNIGHT] & b) return KNIGHT;
    if (kinds[BISHOP] & b) return BISHOP;
    if (kinds[ROOK] & b) return ROOK;
    if (kinds[QUEEN] & b) return QUEEN;
    if (kinds[KING] & b) return KING;
    return EP_CAPTURE;
}

inline void addMoves(Move base, Bitboard captures, Bitboard quiets, Move *list, int &count) {
    while (captures) {
        Square t = popLowest(captures);
        list[count++] = base | t << 6 | captureKindOn(squareBit[t], kindMask) << 19;
    }
    while (quiets) {
        Square t = popLowest(quiets);
        list[count++] = base | t << 6;
    }
}

// The king's moves: the targets attacked by pawns, knights or king go at once, the sliders are
// then asked about each one left.
inline void addTargetMoves(Move base, Bitboard captures, Bitboard quiets, Move *list, int &count, int side) {
    const Bitboard safe = ~leaperAttacks(side);
    captures &= safe;
    quiets &= safe;
    while (captures) {
        Square t = popLowest(captures);
        if (!isSquareSliderAttacked(t, side)) list[count++] = base | t << 6 | captureKindOn(squareBit[t], kindMask) << 19;
    }
    while (quiets) {
        Square t = popLowest(quiets);
        if (!isSquareSliderAttacked(t, side)) list[count++] = base | t << 6;
    }
}

inline void addCaptures(Move base, Bitboard captures, Move *list, int &count) {
    while (captures) {
        Square t = popLowest(captures);
        list[count++] = base | t << 6 | kindOn(t) << 19;
    }
}

inline void addPromotions(Square from, int side, Bitboard captures, Bitboard quiets, Move *list, int &count) {
    const Move base = from | PAWN << 15 | side << 18;
    while (captures) {
        Square t = popLowest(captures);
        Move m = base | t << 6 | kindOn(t) << 19;
        list[count] = m | QUEEN << 12;
        list[count + 1] = m | KNIGHT << 12;
        list[count + 2] = m | ROOK << 12;
        list[count + 3] = m | BISHOP << 12;
        count += 4;
    }
    while (quiets) {
        Square t = popLowest(quiets);
        Move m = base | t << 6;
        list[count] = m | QUEEN << 12;
        list[count + 1] = m | KNIGHT << 12;
        list[count + 2] = m | ROOK << 12;
        list[count + 3] = m | BISHOP << 12;
        count += 4;
    }
}
