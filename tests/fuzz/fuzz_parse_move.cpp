// Fuzzes parseMoveText with the input as move text on a few fixed positions (castling, en passant,
// promotions, check). The result is -1, 0 or a legal move, the Board is left as it was, and the
// ponder path (an expected move) agrees with the list path for every legal move.
#include <cstdint>
#include <cstdlib>
#include "board/attacks.h"
#include "fuzz_board_check.h"
#include "movegen/generator.h"

static const char *const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R b KQkq a3 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/8/8/b7/8/8/3P4/R3K2R w KQ - 0 1",
    "2r1k2r/8/8/8/8/8/8/R3K2R b Kk - 0 1",
};
const int POSITION_COUNT = sizeof POSITIONS / sizeof POSITIONS[0];

static BoardSnapshot snapshots[POSITION_COUNT];

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    initAllTables();
    silenceEngineOutput();
    for (int p = 0; p < POSITION_COUNT; p++) {
        if (!fenIsPlayable(POSITIONS[p])) {
            fprintf(fuzzLog, "fixed position %d is not playable\n", p);
            abort();
        }
        loadFen(gameBoard, POSITIONS[p]);
        snapshots[p] = takeSnapshot(gameBoard);
    }
    return 0;
}

// Parses a fresh copy of text: parsing rewrites a castling text in place.
static int parseCopy(const char *text, int side, Move expected) {
    char buf[256];
    strcpy(buf, text);
    return parseMoveText(buf, side, expected);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char text[256];
    size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
    memcpy(text, data, n);
    text[n] = 0;
    // The same text in a block of its exact length, so that reading past its end is caught.
    const size_t length = strlen(text);
    char *exact = (char *)malloc(length + 1);
    memcpy(exact, text, length + 1);

    for (int p = 0; p < POSITION_COUNT; p++) {
        loadFen(gameBoard, POSITIONS[p]);
        const int side = gameBoard.sideToMove;
        const int result = parseCopy(text, side, 0);
        if (!sameBoard(snapshots[p], takeSnapshot(gameBoard)))
            fuzzFail("position %d: parseMoveText changed the Board", p);

        memcpy(exact, text, length + 1);
        if (parseMoveText(exact, side, 0) != result) fuzzFail("position %d: result depends on the buffer", p);

        MoveRow row;
        genLegalMoves(gameBoard, side, row);
        const Move *legal = row.moves;
        const int count = row.count;
        if (result != -1 && result != 0 && !inMoveList((Move)result, legal, count))
            fuzzFail("position %d: parseMoveText gave %d, which is no legal move", p, result);

        // With an expected move: -1 exactly when the text is no move text, and otherwise the
        // first legal move it accepts is the one the list path found.
        int firstAccepted = 0;
        for (int i = 0; i < count; i++) {
            const int r = parseCopy(text, side, legal[i]);
            if (result == -1 ? r != -1 : (r != 0 && r != (int)legal[i]))
                fuzzFail("position %d: expected move %d gave %d, the list gave %d", p, legal[i], r, result);
            if (r > 0 && !firstAccepted) firstAccepted = r;
        }
        if (result != -1 && firstAccepted != result)
            fuzzFail("position %d: the list gave %d, the expected-move path first accepts %d", p, result, firstAccepted);
        if (!sameBoard(snapshots[p], takeSnapshot(gameBoard))) fuzzFail("position %d: the Board changed", p);
    }
    free(exact);
    return 0;
}
