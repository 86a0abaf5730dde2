// Fuzzes the book loader: the input is the book file. After loadBook the Board is the initial
// position, the counts match the side marks, and every usable game is a line of legal moves from
// the initial position. Then a game that follows the first usable line is played to check the
// pruning and the choice of book moves.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include "board/attacks.h"
#include "engine/clock.h"
#include "engine/think.h"
#include "search/search.h"
#include "game/gamemove.h"
#include "fuzz_board_check.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "movegen/generator.h"

static BoardSnapshot startBoard;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    initAllTables();
    silenceEngineOutput();
    if (!enterTempDir("book")) abort();
    loadFen(gameBoard, START_FEN);
    startBoard = takeSnapshot(gameBoard);
    return 0;
}

static bool isLegalNow(Move m, int side) {
    MoveRow legal;
    genLegalMoves(gameBoard, side, legal);
    return inMoveList(m, legal.moves, legal.count);
}

// Plays the line of game g from the initial position with make/unmake, each move legal in turn.
static void checkLine(int g) {
    int k = 0;
    for (; k < BOOK_PLIES && bookMoves[g][k]; k++) {
        const int side = k & 1;
        if (!isLegalNow(bookMoves[g][k], side)) fuzzFail("book game %d: move %d is not legal", g, k);
        makeMove(gameBoard, bookMoves[g][k], side);
        checkBoard(side ^ 1, "in a book line");
    }
    if (k == 0) fuzzFail("book game %d is usable without a first move", g);
    while (k-- > 0) unmakeMove(gameBoard, bookMoves[g][k], k & 1);
    if (!sameBoard(startBoard, takeSnapshot(gameBoard)))
        fuzzFail("book game %d: the line does not unmake to the start", g);
}

static void checkCounts(const char *where) {
    int counted[3] = {0, 0, 0};
    for (int g = 0; g < BOOK_GAMES; g++) {
        if (bookSide[g] < 0 || bookSide[g] > 2) fuzzFail("%s: bookSide[%d] = %d", where, g, bookSide[g]);
        counted[bookSide[g]]++;
    }
    if (counted[WHITE] != bookCount[WHITE] || counted[BLACK] != bookCount[BLACK])
        fuzzFail("%s: bookCount %d %d, games marked %d %d", where, bookCount[WHITE], bookCount[BLACK], counted[WHITE],
                 counted[BLACK]);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *file = fopen(BOOK_FILE, "wb");
    if (!file) abort();
    if (size && fwrite(data, 1, size, file) != size) abort();
    fclose(file);

    positionRefused = 0;
    engineSide = -1;
    searchSession.limits.depth = 5;
    newGame();

    checkBoard(gameBoard.sideToMove, "after loadBook");
    if (!sameBoard(startBoard, takeSnapshot(gameBoard))) fuzzFail("loadBook did not leave the initial position");
    if (engineSide != BLACK || searchSession.limits.depth != 32)
        fuzzFail("newGame left engineSide %d depth %d", engineSide, searchSession.limits.depth);
    checkCounts("after loadBook");
    if (bookActive != (bookCount[WHITE] + bookCount[BLACK] > 0 ? 1 : 0)) fuzzFail("bookActive %d", bookActive);
    int first = -1;
    for (int g = 0; g < BOOK_GAMES; g++) {
        if (bookSide[g] > 1) continue;
        if (first < 0) first = g;
        checkLine(g);
    }
    if (first < 0) return 0;

    // Follow the first usable line; the engine's side takes book moves, which must be legal, and
    // every game left must have followed the line so far.
    srand(1);
    const int engine = bookSide[first];
    for (int k = 0; k < BOOK_PLIES && bookMoves[first][k] && bookActive; k++) {
        const int side = gameBoard.sideToMove;
        if (side == engine && bookCount[side] > 0) {
            const Move m = chooseBookMove();
            if (!m || !isLegalNow(m, side)) fuzzFail("book choice %u at ply %d is not a legal move", m, k);
        }
        if (!isLegalNow(bookMoves[first][k], side)) fuzzFail("the followed line breaks at ply %d", k);
        playGameMove(bookMoves[first][k]);
        checkBoard(gameBoard.sideToMove, "following a book line");
        checkCounts("following a book line");
        const int p = plyIndex(gameBoard);
        for (int g = 0; g < BOOK_GAMES; g++) {
            if (bookSide[g] > 1) continue;
            for (int i = 0; i < p; i++)
                if (bookMoves[g][i] != bookMoves[first][i]) fuzzFail("game %d left the line at ply %d, not pruned", g, i);
            if (p >= BOOK_PLIES || !bookMoves[g][p]) fuzzFail("game %d kept without a move at ply %d", g, p);
        }
    }
    return 0;
}
