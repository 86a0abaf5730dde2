// kestrova-perft DEPTH [FEN]: counts the leaf nodes of the legal move tree, per root move. The FEN
// may state castling from any start (Chess960).
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>
#include "board/makemove.h"
#include "game/notation.h"
#include "movegen/generator.h"
#include "movegen/perft.h"

inline namespace KESTROVA_NAMESPACE {

static double nowSeconds() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec + tv.tv_usec / 1e6;
}

// Called by main (src/dispatch.cpp) in the copy built for this CPU.
int programMain(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: kestrova-perft DEPTH [FEN]\n");
        return 2;
    }
    const int depth = atoi(argv[1]);
    if (depth < 1 || depth > 20) {
        fprintf(stderr, "error: depth must be 1 to 20\n");
        return 2;
    }
    initAllTables();
    const char *fen = argc > 2 ? argv[2] : START_FEN;
    // Castling rights as Chess960 reads them (X-FEN or Shredder-FEN) when that reading is sound,
    // castling then written as the king taking its rook; else those of the usual start.
    chess960 = castlingFault(fen) == nullptr;
    if (!fenIsWellFormed(fen)) {
        fprintf(stderr, "error: illegal or malformed FEN: %s\n", fen);
        return 2;
    }
    Board &pos = gameBoard;
    loadFen(pos, fen);
    castlingText = pos.freeCastling ? CASTLING_TAKES_ROOK : CASTLING_KING_TARGET;

    static MoveLists lists;
    const int side = pos.sideToMove;
    const double start = nowSeconds();
    genMoves(pos, checkersOf(pos, pos.kingSquare[side], side), side, lists.moveList[0], lists.moveCount[0]);
    const int count = lists.moveCount[0];
    Move roots[256];
    for (int i = 0; i < count; i++) roots[i] = lists.moveList[0][i];
    uint64_t total = 0;
    char buf[6];
    for (int i = 0; i < count; i++) {
        uint64_t n = 1;
        if (depth > 1) {
            makeMove(pos, roots[i], side);
            n = perftNodes(pos, lists, side ^ 1, depth - 1, 1);
            unmakeMove(pos, roots[i], side);
        }
        printf("%s %llu\n", moveText(roots[i], buf), (unsigned long long)n);
        total += n;
    }
    const double elapsed = nowSeconds() - start;
    printf("nodes %llu\n", (unsigned long long)total);
    printf("time %.3f s, %.0f nodes/s (last ply counted from the move list length), form %s\n", elapsed,
           elapsed > 0 ? total / elapsed : 0.0, KESTROVA_LEVEL_NAME);
    return 0;
}

}  // namespace KESTROVA_NAMESPACE
