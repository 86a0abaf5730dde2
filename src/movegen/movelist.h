// Move lists, one row per search ply, and the registration functions that turn target sets into
// Moves. Generators store a row's count once they are done; these functions only append.
#pragma once
#include "board/attacks.h"

const int MOVE_LIST_PLIES = 64;
const int MOVE_LIST_SIZE = 256;

// One row more than the plies: room for the spare stores of putQuietsWide past the last row.
extern Move moveList[MOVE_LIST_PLIES + 1][MOVE_LIST_SIZE];
extern int moveCount[MOVE_LIST_PLIES];

// Each function appends at out and returns the new end, so that a generator keeps the end of its
// list in a register. The moves of one piece go captures first, then quiet moves, each in square
// order.
inline Move *putMoves(Move base, Bitboard captures, Bitboard quiets, Move *out) {
    while (captures) {
        Square t = popLowest(captures);
        *out++ = base | t << 6 | kindOn(t) << 19;
    }
    while (quiets) {
        Square t = popLowest(quiets);
        *out++ = base | t << 6;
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
        if (!isSquareSliderAttacked(t, side)) *out++ = base | t << 6 | kindOn(t) << 19;
    }
    while (quiets) {
        Square t = popLowest(quiets);
        if (!isSquareSliderAttacked(t, side)) *out++ = base | t << 6;
    }
    return out;
}

// Promotions: queen, knight, rook, bishop for each target.
inline Move *putPromotions(Square from, int side, Bitboard captures, Bitboard quiets, Move *out) {
    const Move base = from | PAWN << 15 | side << 18;
    while (captures) {
        Square t = popLowest(captures);
        Move m = base | t << 6 | kindOn(t) << 19;
        out[0] = m | QUEEN << 12;
        out[1] = m | KNIGHT << 12;
        out[2] = m | ROOK << 12;
        out[3] = m | BISHOP << 12;
        out += 4;
    }
    while (quiets) {
        Square t = popLowest(quiets);
        Move m = base | t << 6;
        out[0] = m | QUEEN << 12;
        out[1] = m | KNIGHT << 12;
        out[2] = m | ROOK << 12;
        out[3] = m | BISHOP << 12;
        out += 4;
    }
    return out;
}

// The squares a knight, bishop, rook or queen reaches from each square on the empty board, as a
// mask and as a list of square numbers in ascending order, one byte each. Built by the compiler.
enum QuietListKind { KNIGHT_LIST, BISHOP_LIST, ROOK_LIST, QUEEN_LIST };
struct QuietLists {
    Bitboard mask[4][64];
    uint64_t squares[4][64][4];
    uint64_t bytes[256];  // the bytes of the eight-bit set i, all ones each
    constexpr QuietLists() : mask(), squares(), bytes() {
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
extern const QuietLists quietLists;

// putQuiets without a loop over the targets, for CPUs with fast PEXT, POPCNT and AVX2 (callers
// test for them; the instructions are written out, so that any caller may hold the code): the
// targets' places in the piece's list are gathered by PEXT, then eight places at a time their
// square numbers, which are widened to eight moves and stored at once. The stores past the last
// move stay within the row's bound or the spare row.
struct EightMoves {
    Move m[8];
};
template <int CHUNKS>
__attribute__((always_inline)) inline Move *putQuietsWide(Move base, Bitboard quiets, int kind, Square s, Move *out) {
#if !defined(__x86_64__) || !(defined(__GNUC__) || defined(__clang__))
    (void)kind, (void)s;
    return putMoves(base, 0, quiets, out);
#else
    uint64_t places;
    asm("pext %2, %1, %0" : "=r"(places) : "r"(quiets), "rm"(quietLists.mask[kind][s]));
    for (int c = 0; c < CHUNKS; c++) {
        const uint64_t chunk = (places >> (8 * c)) & 0xFF;
        uint64_t squares, count;
        asm("pext %2, %1, %0" : "=r"(squares) : "r"(quietLists.squares[kind][s][c]), "rm"(quietLists.bytes[chunk]));
        asm("vmovq %1, %%xmm0\n\t"
            "vpmovzxbd %%xmm0, %%ymm0\n\t"
            "vpslld $6, %%ymm0, %%ymm0\n\t"
            "vmovd %2, %%xmm1\n\t"
            "vpbroadcastd %%xmm1, %%ymm1\n\t"
            "vpor %%ymm1, %%ymm0, %%ymm0\n\t"
            "vmovdqu %%ymm0, %0"
            : "=m"(*(EightMoves *)out)
            : "r"(squares), "r"(base)
            : "xmm0", "xmm1");
        asm("popcnt %1, %0" : "=r"(count) : "r"(chunk));
        out += count;
    }
    return out;
#endif
}
