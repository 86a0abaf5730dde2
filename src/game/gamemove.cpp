#include "game/gamemove.h"
#include <cstdio>
#include <cstring>
#include "board/makemove.h"
#include "game/book.h"
#include "game/notation.h"
#include "game/text.h"
#include "movegen/generator.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

int pondering;
Move ponderMove;
int positionRefused;

static void writeStandardOutput(const char *text) { fputs(text, stdout); }
void (*gameMessage)(const char *text) = writeStandardOutput;

// Highest fifty-move clock a game keeps; the search adds at most a few plies to it.
static const int CLOCK_CAP = 120;

// With at most a minor piece each: can neither side mate any more? A minor against a minor can
// still be mated with help (controllers refuse that draw claim), unless both are bishops on
// squares of one colour.
static bool noMateLeft(const Board &pos) {
    const Bitboard minors = pos.kindMask[KNIGHT] | pos.kindMask[BISHOP];
    if (bitCount(minors) <= 1) return true;
    const Bitboard darkSquares = 0xAA55AA55AA55AA55ull;
    const Bitboard bishops = pos.kindMask[BISHOP];
    return minors == bishops && ((bishops & darkSquares) == 0 || (bishops & ~darkSquares) == 0);
}

void announceResult(const char *result) {
    char line[64];
    snprintf(line, sizeof line, "%s\n", result);
    gameMessage(line);
}

bool tryUserMove(char *text, int side, int &parsed, GameResult &result) {
    int m = parseMoveText(text, side, 0);
    // While a refused position stands, every move text is an illegal move.
    if (positionRefused && m != -1) m = 0;
    parsed = m;
    if (m == -1 || m == 0) {
        // The text shown escaped, followed by an empty line when it had its line end.
        char shown[ECHO_SIZE], line[ECHO_SIZE + 24];
        snprintf(line, sizeof line, "%s%s\n%s", m ? "UNKNOWN COMMAND: " : "Illegal move: ", escapeText(text, shown),
                 endsLine(text) ? "\n" : "");
        if (m) gameMessage(line);
        else fputs(line, stderr);
        return false;
    }
    result = playGameMove((Move)m);
    return true;
}

bool setUpPosition(const char *fen) {
    if (!fenIsPlayable(fen)) {
        positionRefused = 1;
        return false;
    }
    loadFen(gameBoard, fen);
    bookActive = 0;
    positionRefused = 0;
    return true;
}

void recordGameMove(Move move) {
    Board &pos = gameBoard;
    const int side = pos.sideToMove;
    // A set-up position has no entry of its own yet; record it so that its repetitions count.
    // For any later position this writes the key already stored there.
    pos.repetitionKeys[plyIndex(pos)] = fullKeyOf(pos, side);
    makeMove(pos, move, side);
    // The clock stops at its cap after the fifty-move draw, so that it always fits an undo word.
    if (fiftyMoveClock(pos.plyCounter) > CLOCK_CAP) pos.plyCounter = CLOCK_CAP << CLOCK_SHIFT | plyIndex(pos);
    if (plyIndex(pos) >= RENUMBER_AT) renumberGameRecord(pos);
    const int next = side ^ 1;
    pos.sideToMove = next;
    if (bookActive) pruneBook(move);
    pos.repetitionKeys[plyIndex(pos)] = fullKeyOf(pos, next);
}

GameResult playGameMove(Move move) {
    recordGameMove(move);
    Board &pos = gameBoard;
    const int next = pos.sideToMove;
    const int newPlyIndex = plyIndex(pos);
    const uint64_t key = pos.repetitionKeys[newPlyIndex];

    // The killers stay attached to the same depth below the new root; history starts afresh.
    ageSearchTables();

    MoveRow legal;
    const int inCheck = genLegalMoves(pos, next, legal);
    if (legal.count == 0) {
        if (inCheck) {
            if (!pondering) announceResult(next == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}");
            return next == WHITE ? WHITE_MATED : BLACK_MATED;
        }
        if (!pondering) announceResult("1/2-1/2 {Stalemate}");
        return STALEMATE;
    }
    if (pondering) return GAME_ON;

    const int clock = fiftyMoveClock(pos.plyCounter);
    if (clock >= 4) {
        if (clock >= 100) {
            announceResult("1/2-1/2 {Draw by Fifty Move Rule}");
            return DRAW_FIFTY;
        }
        int seen = 0;
        for (int i = newPlyIndex - 2; i >= newPlyIndex - clock && i >= 0; i--) {
            if (pos.repetitionKeys[i] == key && ++seen == 2) {
                announceResult("1/2-1/2 {Draw by Repetition}");
                return DRAW_REPETITION;
            }
        }
        return GAME_ON;
    }
    if (!pos.kindMask[QUEEN] && !pos.kindMask[ROOK] && !pos.kindMask[PAWN] && bitCount(pos.sideMask[WHITE]) <= 2 &&
        bitCount(pos.sideMask[BLACK]) <= 2 && noMateLeft(pos)) {
        announceResult("1/2-1/2 {Insufficient material}");
        return DRAW_MATERIAL;
    }
    return GAME_ON;
}

}  // namespace KESTROVA_NAMESPACE
