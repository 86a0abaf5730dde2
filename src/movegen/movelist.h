// Move lists, one row per search ply, and the registration functions that turn target sets into
// Moves. Generators store a row's count once they are done; these functions only append.
#pragma once
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/wide.h"

inline namespace KESTROVA_NAMESPACE {

const int MOVE_LIST_PLIES = 64;
const int MOVE_LIST_SIZE = 256;

// The stores of putQuiets and of the pawn pushes may write this many slots past a list's end.
const int SPARE_SLOTS = 8;

// Rows of moves by ply, for a walk of the move tree (a search thread holds its own). One row more
// than the plies: room for the spare stores past the last row.
struct MoveLists {
    Move moveList[MOVE_LIST_PLIES + 1][MOVE_LIST_SIZE];
    int moveCount[MOVE_LIST_PLIES];
};

// One list of moves outside the search (the game code, the front ends), with the spare slots.
struct MoveRow {
    Move moves[MOVE_LIST_SIZE + SPARE_SLOTS];
    int count;
};

// Each function appends at out and returns the new end, so that a generator keeps the end of its
// list in a register. The moves of one piece go captures first, then quiet moves, each in square
// order.
inline Move *putMoves(const Board &pos, Move base, Bitboard captures, Bitboard quiets, Move *out) {
    while (captures) {
        Square t = popLowest(captures);
        *out++ = base | targetBits(t) | capturedBits(kindOn(pos, t));
    }
    while (quiets) {
        Square t = popLowest(quiets);
        *out++ = base | targetBits(t);
    }
    return out;
}

// The king's moves: the targets in leapers (leaperAttacks(side)) go at once, the sliders are then
// asked about each one left.
inline Move *putKingMoves(const Board &pos, Move base, Bitboard captures, Bitboard quiets, Bitboard leapers, Move *out,
                          int side) {
    captures &= ~leapers;
    quiets &= ~leapers;
    while (captures) {
        Square t = popLowest(captures);
        if (!isSquareSliderAttacked(pos, t, side)) *out++ = base | targetBits(t) | capturedBits(kindOn(pos, t));
    }
    while (quiets) {
        Square t = popLowest(quiets);
        if (!isSquareSliderAttacked(pos, t, side)) *out++ = base | targetBits(t);
    }
    return out;
}
inline Move *putKingMoves(const Board &pos, Move base, Bitboard captures, Bitboard quiets, Move *out, int side) {
    return putKingMoves(pos, base, captures, quiets, leaperAttacks(pos, side), out, side);
}

// Promotions: queen, knight, rook, bishop for each target.
inline Move *putPromotions(const Board &pos, Square from, int side, Bitboard captures, Bitboard quiets, Move *out) {
    const Move base = encodeMove(from, 0, PAWN, side);
    while (captures) {
        Square t = popLowest(captures);
        Move m = base | targetBits(t) | capturedBits(kindOn(pos, t));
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

// A piece's quiet moves, in square order like putMoves'. Where the level has PEXT and AVX2 they
// go eight at a time without a loop over the targets: the targets' places in the list of squares
// the piece reaches on the empty board are gathered by PEXT, then, eight places at a time, their
// square numbers, which are widened to eight moves and stored at once (the stores past the last
// move stay within the row's bound or the spare row). CHUNKS: the list's eight-square parts, of
// which those past the last target are left out.
enum ReachListKind { KNIGHT_LIST, BISHOP_LIST, ROOK_LIST, QUEEN_LIST };
struct ReachLists {
    Bitboard mask[4][64];
    uint64_t squares[4][64][4];
    uint64_t bytes[256];  // the bytes of the eight-bit set i, all ones each
    constexpr ReachLists() : mask(), squares(), bytes() {
        for (int i = 0; i < 256; i++)
            for (int b = 0; b < 8; b++)
                if (i >> b & 1) bytes[i] |= 0xFFull << (8 * b);
        for (int kind = 0; kind < 4; kind++)
            for (int s = 0; s < 64; s++) {
                int n = 0;
                for (int t = 0; t < 64; t++) {
                    const int df = (t & 7) - (s & 7), dr = (t >> 3) - (s >> 3);
                    const int af = df < 0 ? -df : df, ar = dr < 0 ? -dr : dr;
                    const bool straight = t != s && (!df || !dr), diagonal = t != s && af == ar;
                    const bool reached = kind == KNIGHT_LIST   ? (af == 1 && ar == 2) || (af == 2 && ar == 1)
                                         : kind == BISHOP_LIST ? diagonal
                                         : kind == ROOK_LIST   ? straight
                                                               : straight || diagonal;
                    if (!reached) continue;
                    mask[kind][s] |= 1ull << t;
                    squares[kind][s][n / 8] |= (uint64_t)t << (n % 8 * 8);
                    n++;
                }
            }
    }
};
extern const ReachLists reachLists;

template <int CHUNKS> __attribute__((always_inline)) inline Move *putQuiets(const Board &pos, Move base,
                                                                            Bitboard quiets, int list, Square s,
                                                                            Move *out) {
    if constexpr (HAS_WIDE_STORES && HAS_PEXT) {
        const uint64_t places = gatherBits(quiets, reachLists.mask[list][s]);
        for (int c = 0; c < CHUNKS; c++) {
            if (c && !(places >> (8 * c))) break;
            const uint64_t chunk = (places >> (8 * c)) & 0xFF;
            storeWidenedSquares(out, gatherBits(reachLists.squares[list][s][c], reachLists.bytes[chunk]), base);
            out += bitCount(chunk);
        }
        return out;
    } else {
        return putMoves(pos, base, 0, quiets, out);
    }
}

// A knight's, bishop's, rook's or queen's moves: captures first, then quiet moves.
template <int CHUNKS> __attribute__((always_inline)) inline Move *putPieceMoves(const Board &pos, Move base,
                                                                                Bitboard captures, Bitboard quiets,
                                                                                int list, Square s, Move *out) {
    return putQuiets<CHUNKS>(pos, base, quiets, list, s, putMoves(pos, base, captures, 0, out));
}

}  // namespace KESTROVA_NAMESPACE
