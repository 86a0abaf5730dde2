// Fuzzes "setboard": the input is the text after the command word, as one protocol line, read
// with the usual castling rights and with Chess960's. A refused position leaves the Board as it
// was; a taken one must be a Board whose every legal move, and every legal reply to it, makes
// and unmakes cleanly.
#include <algorithm>
#include <cstdint>
#include "board/attacks.h"
#include "xboard/commands.h"
#include "engine/clock.h"
#include "engine/think.h"
#include "search/search.h"
#include "game/gamemove.h"
#include "eval/eval.h"
#include "fuzz_board_check.h"
#include "game/book.h"
#include "movegen/generator.h"

// Checks every move of the list at this ply, and below it to the given depth.
static MoveLists lists;
static EvalState evalState;

static void walkMoves(int side, int ply, int depth) {
    const Bitboard checkers = checkersOf(gameBoard, gameBoard.kingSquare[side], side);
    genMoves(gameBoard, checkers, side, lists.moveList[ply], lists.moveCount[ply]);
    const int count = lists.moveCount[ply];
    if (count < 0 || count > MOVE_LIST_SIZE) fuzzFail("move list of %d moves at ply %d", count, ply);
    const Move *list = lists.moveList[ply];

    Move sorted[MOVE_LIST_SIZE];
    std::copy(list, list + count, sorted);
    std::sort(sorted, sorted + count);
    if (std::adjacent_find(sorted, sorted + count) != sorted + count) fuzzFail("a move is listed twice at ply %d", ply);

    evaluate(gameBoard, evalState, side);
    const BoardSnapshot before = takeSnapshot(gameBoard);
    const int opp = side ^ 1;
    const int ep = gameBoard.stateFlags & EP_BITS;
    char text[6];
    for (int i = 0; i < count; i++) {
        const Move m = list[i];
        const int from = moveFrom(m), to = moveTo(m), mover = moveMover(m), captured = moveCaptured(m);
        moveText(m, text);
        if (moveSide(m) != side) fuzzFail("%s: move of the wrong side", text);
        if (!(gameBoard.kindMask[mover] & gameBoard.sideMask[side] & squareBit[from]))
            fuzzFail("%s: no such piece on the from-square", text);
        const bool rookTaken = isFreeCastling(m);
        if (rookTaken && !(gameBoard.kindMask[ROOK] & gameBoard.sideMask[side] & squareBit[to]))
            fuzzFail("%s: castling without its rook", text);
        if ((gameBoard.sideMask[side] & squareBit[to]) && !rookTaken) fuzzFail("%s: lands on an own piece", text);
        if (captured == KING) fuzzFail("%s: captures a king", text);
        if (captured == EP_CAPTURE) {
            if (mover != PAWN || to != ep) fuzzFail("%s: en-passant capture off the en-passant square", text);
        } else if (captured) {
            if (!(gameBoard.kindMask[captured] & gameBoard.sideMask[opp] & squareBit[to]))
                fuzzFail("%s: captured kind not on target", text);
        } else if (gameBoard.sideMask[opp] & squareBit[to]) {
            fuzzFail("%s: capture without a captured kind", text);
        }
        const int promo = movePromotion(m);
        const bool lastRank = (to >> 3) == (side == WHITE ? 7 : 0);
        if (mover == PAWN && lastRank != (promo != 0)) fuzzFail("%s: promotion kind does not fit the target rank", text);
        if (promo && !rookTaken && (mover != PAWN || promo == PAWN || promo == KING || promo == EP_CAPTURE))
            fuzzFail("%s: bad promotion kind %d", text, promo);

        makeMove(gameBoard, m, side);
        char where[64];
        snprintf(where, sizeof where, "after %s at ply %d", text, ply);
        checkBoard(opp, where);
        if (isSquareAttacked(gameBoard, gameBoard.kingSquare[side], side))
            fuzzFail("%s: leaves its own king attacked", where);
        if (depth > 1) walkMoves(opp, ply + 1, depth - 1);
        unmakeMove(gameBoard, m, side);
        if (!sameBoard(before, takeSnapshot(gameBoard)))
            fuzzFail("%s at ply %d: unmake does not restore the Board", text, ply);
    }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    initAllTables();
    silenceEngineOutput();
    return 0;
}

static void setBoardWith(const uint8_t *data, size_t size);

// Each input under both readings of the castling field: the usual one and Chess960's.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (int rules = 0; rules < 2; rules++) {
        chess960 = rules == 1;
        castlingText = chess960 ? CASTLING_TAKES_ROOK : CASTLING_KING_TARGET;
        setBoardWith(data, size);
    }
    chess960 = false;
    castlingText = CASTLING_KING_TARGET;
    return 0;
}

static void setBoardWith(const uint8_t *data, size_t size) {
    loadFen(gameBoard, START_FEN);
    positionRefused = 0;
    const BoardSnapshot start = takeSnapshot(gameBoard);

    // One line as the engine reads it: at most LINE_MAX_CHARS characters, ending at a line end.
    char line[LINE_SIZE] = "setboard ";
    size_t n = strlen(line);
    for (size_t i = 0; i < size && n < (size_t)LINE_MAX_CHARS; i++) {
        line[n++] = (char)data[i];
        if (data[i] == '\n') break;
    }
    line[n] = 0;

    if (handleCommand(line) != CMD_HANDLED) fuzzFail("setboard not handled as a command");
    checkBoard(gameBoard.sideToMove, "after setboard");
    if (positionRefused) {
        if (!sameBoard(start, takeSnapshot(gameBoard))) fuzzFail("a refused setboard changed the Board");
        return;
    }
    // A taken position can be played: the side that has just moved is not in check.
    const int other = gameBoard.sideToMove ^ 1;
    if (isSquareAttacked(gameBoard, gameBoard.kingSquare[other], other))
        fuzzFail("setboard took a position whose side not to move is in check");
    if (bookActive) fuzzFail("setboard left the book on");
    walkMoves(gameBoard.sideToMove, 0, 2);
}
