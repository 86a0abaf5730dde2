// Shared board types and the fixed tables filled once at start-up by initBoardTables:
// bit tables, leaper and pawn tables, castling masks, evaluation tables and the Zobrist keys.
// Only initBoardTables writes them; everything else reads.
#pragma once
#include <cstdint>
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

typedef uint64_t Bitboard;
typedef int Square;
typedef uint32_t Move;
typedef uint64_t UndoWord;

// Files and ranks as sets of squares (a1 = 0, h8 = 63).
const Bitboard FILE_A = 0x0101010101010101ull;
const Bitboard FILE_H = FILE_A << 7;
const Bitboard RANK_1 = 0xFFull;
const Bitboard RANK_2 = RANK_1 << 8;
const Bitboard RANK_3 = RANK_1 << 16;
const Bitboard RANK_4 = RANK_1 << 24;
const Bitboard RANK_5 = RANK_1 << 32;
const Bitboard RANK_6 = RANK_1 << 40;
const Bitboard RANK_7 = RANK_1 << 48;
const Bitboard RANK_8 = RANK_1 << 56;

// A square's file and rank (0 to 7) and the first square of its rank; whether two squares share a
// rank or a file; of two squares on one diagonal line, whether it is an a1-h8 one (steps of 9).
constexpr int fileOf(Square s) { return s & 7; }
constexpr int rankOf(Square s) { return s >> 3; }
constexpr Square rankStart(Square s) { return s & 0x38; }
constexpr bool sameRank(Square a, Square b) { return rankStart(a ^ b) == 0; }
constexpr bool sameFile(Square a, Square b) { return fileOf(a ^ b) == 0; }
constexpr bool onDiagonalStep(Square a, Square b) { return (b - a) % 9 == 0; }

enum Side { WHITE = 0, BLACK = 1 };
// The step of a pawn of side from its square to the one ahead.
constexpr int pawnStep(int side) { return side == WHITE ? 8 : -8; }
enum PieceKind { NO_PIECE = 0, PAWN = 1, KNIGHT = 2, KING = 3, EP_CAPTURE = 4, BISHOP = 5, ROOK = 6, QUEEN = 7 };
// The kind squareKind holds for an empty square: what a capture onto an empty square (en passant)
// records, so that kindOn(target) is the victim word of every capture.
const int EMPTY_SQUARE = EP_CAPTURE;

const char PIECE_LETTERS[] = "*PNK.BRQ";

// The kind of a piece letter of "*PNK.BRQ" in either case; NO_PIECE for any other character.
inline int pieceLetterKind(unsigned char c) {
    switch (c | 0x20) {
    case 'p': return PAWN;
    case 'n': return KNIGHT;
    case 'k': return KING;
    case 'b': return BISHOP;
    case 'r': return ROOK;
    case 'q': return QUEEN;
    }
    return NO_PIECE;
}
const uint32_t KISS_SEED = 30903;

extern const int pieceValue[8];
extern Bitboard squareBit[64];
extern unsigned char lowBit16[65536];
extern unsigned char bitCount16[65536];
extern Bitboard knightReach[64];
extern Bitboard kingReach[64];
extern Bitboard pawnPush[2][64];
// pawnAttack, pawnAttackDiag and pawnAttackAnti lie one after another in pawnAttackTables.
extern Bitboard pawnAttackTables[3][2][64];
#define pawnAttack (pawnAttackTables[0])
#define pawnAttackDiag (pawnAttackTables[1])
#define pawnAttackAnti (pawnAttackTables[2])
extern Bitboard pawnAhead[2][64];
extern Bitboard pawnFileAhead[2][64];
extern Bitboard pawnBeside[2][64];
constexpr int pawnRankValue[8] = {0, 0, 1, 8, 16, 32, 64, 128};
extern int pawnProgress[2][64];
extern int castleMask[64];
extern int knightPlaceBonus[64];
extern int kingCentreBonus[64];
// The keys, in three parts: a piece on a square (0 to 0x3FF), the state flags with the side to
// move (0x400 + flags for White, 0xC00 + flags for Black), a remaining depth with a side (0x800 +
// 2 x depth + side, depths below 512).
const int ZOBRIST_KEYS = 4096;
const int STATE_KEYS = 0x400;
const int DEPTH_KEYS = 0x800;
extern uint64_t zobristTable[ZOBRIST_KEYS];
inline int pieceKeyIndex(int s, int kind, int side) { return s | kind << 6 | side << 9; }
inline int stateKeyIndex(int flags, int side) { return STATE_KEYS | side << 11 | flags; }
inline int depthKeyIndex(int depth, int side) { return DEPTH_KEYS | depth << 1 | side; }
extern const int knightOffsets[8];
extern const int kingOffsets[8];

uint32_t kissRandom();
void buildLeaperTable(Bitboard *table, const int *offsets);
void buildPawnTables(int side);
void buildEvalTables();
// Fills the fixed tables in start-up order; the two eval tables are left to buildEvalTables,
// which start-up runs after the banner.
void initBoardTables();
// Both of the above, once per process, for tools and tests.
void initAllTables();

inline Square lowestSquare(Bitboard b) { return __builtin_ctzll(b); }
inline Square popLowest(Bitboard &b) {
    Square s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}
// Without the popcount instruction g++ calls a library function for the builtin; the sum of bit
// fields is quicker.
inline int bitCount(Bitboard b) {
    if (HAS_POPCNT) return __builtin_popcountll(b);
    b -= (b >> 1) & 0x5555555555555555ull;
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (int)((b * FILE_A) >> 56);
}

}  // namespace KESTROVA_NAMESPACE
