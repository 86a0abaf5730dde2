// Shared by the fuzz targets: the Board's invariants, a snapshot of the Board to compare against,
// and quieting the engine's own output while keeping the fuzzer's (and the sanitizers') reports.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "board/makemove.h"
#include "board/position.h"
#include "game/notation.h"
#include "../support/board_snapshot.h"

// Sanitizer findings end the run instead of scrolling past (the build does not make UBSan fatal).
extern "C" const char *__ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

static FILE *fuzzLog = nullptr;

// The engine writes protocol lines to stdout and refusals to stderr; both go to /dev/null. The
// fuzzer and the sanitizers keep the real standard error (fd 2), which fuzzLog also writes to.
static inline void silenceEngineOutput() {
    fuzzLog = stderr;
    if (!freopen("/dev/null", "w", stdout)) abort();
    FILE *devNull = fopen("/dev/null", "w");
    if (!devNull) abort();
    stderr = devNull;
}


static inline void dumpBoard() {
    static const char letters[] = ".PNK.BRQ";
    for (int rank = 7; rank >= 0; rank--) {
        fputs("  ", fuzzLog);
        for (int file = 0; file < 8; file++) {
            int s = rank * 8 + file;
            char c = '.';
            for (int k = 0; k < 8; k++)
                if (gameBoard.kindMask[k] & squareBit[s]) c = letters[k];
            if (gameBoard.sideMask[BLACK] & squareBit[s]) c = (char)(c - 'A' + 'a');
            if (!((gameBoard.sideMask[WHITE] | gameBoard.sideMask[BLACK]) & squareBit[s]) && c != '.') c = '?';
            fputc(c, fuzzLog);
        }
        fputc('\n', fuzzLog);
    }
    fprintf(fuzzLog, "  sideToMove %d stateFlags 0x%x plyCounter %d (ply index %d, clock %d) setupPly %d material %d\n",
            gameBoard.sideToMove, gameBoard.stateFlags, gameBoard.plyCounter, plyIndex(gameBoard),
            gameBoard.plyCounter >> 10, gameBoard.setupPly, gameBoard.material);
    fprintf(fuzzLog, "  kingSquare %d %d positionKey %016llx\n", gameBoard.kingSquare[0], gameBoard.kingSquare[1],
            (unsigned long long)gameBoard.positionKey);
}

static inline void fuzzFail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    fputs("\n*** fuzz check failed: ", fuzzLog);
    vfprintf(fuzzLog, format, args);
    fputc('\n', fuzzLog);
    va_end(args);
    dumpBoard();
    fflush(fuzzLog);
    abort();
}

// Returns what is wrong with the Board, or nullptr. toMove is the side to move (the search does
// not keep sideToMove up to date, so callers name it).
static inline const char *boardProblem(int toMove) {
    if (gameBoard.kindMask[NO_PIECE] || gameBoard.kindMask[EP_CAPTURE])
        return "kindMask of NO_PIECE or EP_CAPTURE not empty";
    if (gameBoard.sideMask[WHITE] & gameBoard.sideMask[BLACK]) return "side masks overlap";
    static const int kinds[6] = {PAWN, KNIGHT, KING, BISHOP, ROOK, QUEEN};
    Bitboard all = 0;
    for (int i = 0; i < 6; i++) {
        if (all & gameBoard.kindMask[kinds[i]]) return "kind masks overlap";
        all |= gameBoard.kindMask[kinds[i]];
    }
    if (all != (gameBoard.sideMask[WHITE] | gameBoard.sideMask[BLACK]))
        return "union of side masks differs from union of kind masks";
    for (int s = 0; s < 64; s++) {
        int kind = EMPTY_SQUARE;
        for (int i = 0; i < 6; i++)
            if (gameBoard.kindMask[kinds[i]] & squareBit[s]) kind = kinds[i];
        if (gameBoard.squareKind[s] != kind) return "squareKind differs from the kind masks";
    }
    for (int s = 0; s < 2; s++) {
        if (gameBoard.kingSquare[s] < 0 || gameBoard.kingSquare[s] > 63) return "kingSquare off the board";
        if ((gameBoard.kindMask[KING] & gameBoard.sideMask[s]) != squareBit[gameBoard.kingSquare[s]])
            return "kingSquare is not the side's one king";
    }
    uint64_t key = 0;
    int sum = 0;
    for (int s = 0; s < 64; s++) {
        if (!(all & squareBit[s])) continue;
        int side = (gameBoard.sideMask[BLACK] & squareBit[s]) ? BLACK : WHITE;
        int kind = 0;
        for (int i = 0; i < 6; i++)
            if (gameBoard.kindMask[kinds[i]] & squareBit[s]) kind = kinds[i];
        key ^= zobristTable[s | kind << 6 | side << 9];
        sum += side == WHITE ? pieceValue[kind] : -pieceValue[kind];
    }
    if ((key ^ gameBoard.castlingKey) != gameBoard.positionKey)
        return "positionKey differs from the xor of the piece keys (and the castling rooks' key)";
    if (sum != gameBoard.material) return "material differs from the sum of pieceValue";
    if (toMove != WHITE && toMove != BLACK) return "side to move is neither side";
    if (gameBoard.stateFlags & ~(EP_BITS | CASTLE_BITS)) return "stateFlags has bits beyond the ten used";
    // Castling rights only with king and rook at home: the generator trusts them.
    static const int rightBit[4] = {CASTLE_WK, CASTLE_WQ, CASTLE_BK, CASTLE_BQ};
    static const int rightKing[4] = {4, 4, 60, 60};
    static const int rightRook[4] = {7, 0, 63, 56};
    for (int i = 0; i < 4 && !chess960; i++) {
        if (!(gameBoard.stateFlags & rightBit[i])) continue;
        int side = i < 2 ? WHITE : BLACK;
        if (!(gameBoard.kindMask[KING] & gameBoard.sideMask[side] & squareBit[rightKing[i]]) ||
            !(gameBoard.kindMask[ROOK] & gameBoard.sideMask[side] & squareBit[rightRook[i]]))
            return "castling right without king and rook at home";
    }
    // Chess960's: the king on its first rank, the right's rook beside it on its wing.
    for (int i = 0; i < 4 && chess960; i++) {
        if (!(gameBoard.stateFlags & (CASTLE_WK << i))) continue;
        const int side = i & 1, wing = i >> 1, r = gameBoard.castleRook[i], k = gameBoard.kingSquare[side];
        if ((k >> 3) != (side == WHITE ? 0 : 7) || (r >> 3) != (k >> 3) || (wing ? r > k : r < k) ||
            !(gameBoard.kindMask[ROOK] & gameBoard.sideMask[side] & squareBit[r]))
            return "Chess960 castling right without its king and rook";
    }
    // An en-passant square lies behind a pawn of the side not to move that has just stepped two.
    if (int ep = gameBoard.stateFlags & EP_BITS) {
        int passedRank = toMove == WHITE ? 5 : 2;
        int pawnSquare = toMove == WHITE ? ep - 8 : ep + 8;
        if ((ep >> 3) != passedRank || (all & squareBit[ep]) ||
            !(gameBoard.kindMask[PAWN] & gameBoard.sideMask[toMove ^ 1] & squareBit[pawnSquare]))
            return "en-passant square without the pawn that passed it";
    }
    if (gameBoard.plyCounter < 0 || (gameBoard.plyCounter >> 10) >= 128) return "fifty-move clock outside 0..127";
    if (plyIndex(gameBoard) < gameBoard.setupPly)
        return "ply index below the ply index of the set-up position (wrapped)";
    return nullptr;
}

static inline void checkBoard(int toMove, const char *where) {
    if (const char *problem = boardProblem(toMove)) fuzzFail("%s: %s", where, problem);
}

static inline bool inMoveList(Move m, const Move *list, int count) {
    for (int i = 0; i < count; i++)
        if (list[i] == m) return true;
    return false;
}

// Makes a fresh directory under $TMPDIR (or /tmp) and makes it the working directory, where the
// book loader looks for its file.
static inline bool enterTempDir(const char *target) {
    const char *base = getenv("TMPDIR");
    char dir[512];
    snprintf(dir, sizeof dir, "%s/kestrova-%s-XXXXXX", base && *base ? base : "/tmp", target);
    return mkdtemp(dir) && chdir(dir) == 0;
}
