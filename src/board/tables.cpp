/*
 * Computes the lookup tables that the rest of the engine indexes by square, side or 16-bit word.
 * The builders depend on order: squareBit comes first because the leaper and pawn builders combine
 * its entries, and the evaluation bonuses come last because they count the targets in knightReach.
 * The Zobrist keys come from a generator with a constant seed and file-level state, so a key
 * depends on how many numbers were drawn before it.
 */
#include "board/tables.h"
#include "board/position.h"
#include "board/sliders.h"

inline namespace KESTROVA_NAMESPACE {

// Indexed by PieceKind: the king counts 0, and EP_CAPTURE carries a pawn's 100 because a pawn is
// what falls.
const int pieceValue[8] = {0, 100, 290, 0, 100, 310, 500, 950};
Bitboard squareBit[64];
unsigned char lowBit16[65536];
unsigned char bitCount16[65536];
Bitboard knightReach[64];
Bitboard kingReach[64];
Bitboard pawnPush[2][64];
Bitboard pawnAttackTables[3][2][64];
Bitboard pawnAhead[2][64];
Bitboard pawnFileAhead[2][64];
Bitboard pawnBeside[2][64];
int pawnProgress[2][64];
int castleMask[64];
int knightPlaceBonus[64];
int kingCentreBonus[64];
uint64_t zobristTable[ZOBRIST_KEYS];
const int knightOffsets[8] = {-17, -10, 6, 15, 17, 10, -6, -15};
const int kingOffsets[8] = {-9, -1, 7, 8, 9, 1, -7, -8};

static uint32_t kissL = KISS_SEED, kissX = KISS_SEED, kissY = KISS_SEED, kissZ = KISS_SEED, kissC = 0;

uint32_t kissRandom() {
    uint32_t l = kissL * 69069u + 1u;
    uint32_t x = kissX;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    uint32_t t = 2u * kissY + kissZ + kissC;
    // The carry must come from the old kissY and kissZ, so it is taken before the shifts below
    // overwrite them.
    uint32_t c = ((kissY >> 3) + (kissZ >> 2) + (kissC >> 2)) >> 30;
    kissZ = kissY;
    kissY = t;
    kissC = c;
    kissL = l;
    kissX = x;
    return kissX + kissL + kissY;
}

void buildLeaperTable(Bitboard *table, const int *offsets) {
    for (int s = 0; s < 64; s++) {
        table[s] = 0;
        for (int i = 0; i < 8; i++) {
            int t = s + offsets[i];
            int df = (t & 7) - (s & 7);
            // The file test rejects steps that wrap round the board edge: from h1 (7), +10 gives
            // 17 (b3), a file difference of -6, whose square exceeds 4.
            if (t >= 0 && t <= 63 && df * df <= 4) table[s] |= squareBit[t];
        }
    }
}

void buildPawnTables(int side) {
    for (int s = 0; s < 64; s++) {
        int r = s >> 3, f = s & 7;
        // Black's ranks are mirrored: a White pawn on e5 (r = 4) and a Black one on e4 (r = 3,
        // read as 4) both get 16.
        pawnProgress[side][s] = side == WHITE ? pawnRankValue[r] : pawnRankValue[7 - r];
        pawnAhead[side][s] = pawnFileAhead[side][s] = pawnBeside[side][s] = 0;
        pawnPush[side][s] = 0;
        for (int i = 0; i < 3; i++) pawnAttackTables[i][side][s] = 0;
        for (int t = 0; t < 64; t++) {
            int tr = t >> 3, tf = t & 7;
            int df = tf - f;
            if (df < -1 || df > 1) continue;
            bool ahead = side == WHITE ? tr > r : tr < r;
            if (ahead) {
                pawnAhead[side][s] |= squareBit[t];
                if (tf == f) pawnFileAhead[side][s] |= squareBit[t];
            } else if (df != 0 && tr - r <= 1 && r - tr <= 1) {
                // Neighbouring files, level or one rank behind: for White on e4 these are d4, f4,
                // d3 and f3.
                pawnBeside[side][s] |= squareBit[t];
            }
        }
        int p = side == WHITE ? s + 8 : s - 8;
        // On the last rank push and attacks stay empty; this also keeps the capture squares below
        // within 0 to 63.
        if (p < 0 || p > 63) continue;
        pawnPush[side][s] = squareBit[p];
        if (f != 0) {
            int c = side == WHITE ? s + 7 : s - 9;
            pawnAttack[side][s] |= squareBit[c];
            // White's step of 7 runs along an anti-diagonal, while Black's step of -9 runs along
            // an a1-h8 diagonal.
            if (side == WHITE) pawnAttackAnti[side][s] |= squareBit[c];
            else pawnAttackDiag[side][s] |= squareBit[c];
        }
        if (f != 7) {
            int c = side == WHITE ? s + 9 : s - 7;
            pawnAttack[side][s] |= squareBit[c];
            if (side == WHITE) pawnAttackDiag[side][s] |= squareBit[c];
            else pawnAttackAnti[side][s] |= squareBit[c];
        }
    }
}

void buildEvalTables() {
    for (int s = 0; s < 64; s++) {
        // A corner knight has 2 targets and gets 6; a central one has 8 and gets 42.
        knightPlaceBonus[s] = (bitCount(knightReach[s]) - 1) * 6;
        // Knight targets serve as the measure of centrality here too, rounded down to even: 3
        // targets give 2.
        kingCentreBonus[s] = (bitCount(knightReach[s]) / 2) * 2;
    }
}

void initBoardTables() {
    // __builtin_ctz is undefined for 0, so that entry is set apart, to a value no real bit index
    // (0 to 15) can take.
    lowBit16[0] = 255;
    for (int v = 1; v < 65536; v++) lowBit16[v] = (unsigned char)__builtin_ctz(v);
    for (int v = 0; v < 65536; v++) bitCount16[v] = (unsigned char)__builtin_popcount(v);
    for (int i = 0; i < ZOBRIST_KEYS; i++) {
        // Two statements fix the order of the draws, high half first; within one expression the
        // compiler could choose either.
        uint64_t h = kissRandom();
        uint64_t l = kissRandom();
        zobristTable[i] = h << 32 | l;
    }
    for (int s = 0; s < 64; s++) squareBit[s] = 1ull << s;
    buildDiagMasks();
    // A rook leaving or taken on its corner takes its right with it.
    for (int s = 0; s < 64; s++) castleMask[s] = STATE_BITS;
    castleMask[0] = STATE_BITS & ~CASTLE_WQ;
    castleMask[7] = STATE_BITS & ~CASTLE_WK;
    castleMask[56] = STATE_BITS & ~CASTLE_BQ;
    castleMask[63] = STATE_BITS & ~CASTLE_BK;
    buildSliderTables();
    buildLeaperTable(knightReach, knightOffsets);
    buildLeaperTable(kingReach, kingOffsets);
    buildPawnTables(WHITE);
    buildPawnTables(BLACK);
}

void initAllTables() {
    // Once per process: a second run would draw new keys.
    static bool done = false;
    if (done) return;
    done = true;
    initBoardTables();
    buildEvalTables();
}

}  // namespace KESTROVA_NAMESPACE
