// Fuzzes whole command streams: the input is cut into lines by the engine's own line reader, and
// each line goes through handleCommand and tryUserMove with the main loop's handling of "new",
// "remove" and game results. The engine's own turn is played without a search: the book move
// when the book has one, else the first legal move. After every line the Board and the book must
// be sound; after the stream the engine must still answer a command and a move.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include "board/attacks.h"
#include "xboard/commands.h"
#include "engine/input.h"
#include "engine/clock.h"
#include "engine/think.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "game/gamemove.h"
#include "fuzz_board_check.h"
#include "game/book.h"
#include "movegen/generator.h"

// A small book: games for either side, one that ends in mate, one no tag claims, a long line.
static const char BOOK_TEXT[] =
    "[White \"Kestrova\"]\n[Black \"Opponent\"]\n"
    "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 *\n\n"
    "[White \"Opponent\"]\n[Black \"Kestrova\"]\n"
    "1.e4 c5 2.Nf3 d6 3.d4 cxd4 4.Nxd4 Nf6 5.Nc3 a6 *\n\n"
    "[White \"Guest\"]\n[Black \"Kestrova\"]\n"
    "1.d4 Nf6 2.c4 e6 3.Nc3 Bb4 4.e3 O-O *\n\n"
    "[White \"Kestrova\"]\n[Black \"Guest\"]\n"
    "1.f3 e5 2.g4 Qh4# 0-1\n\n"
    "[White \"Someone\"]\n[Black \"Else\"]\n"
    "1.c4 e5 2.Nc3 Nf6 *\n\n"
    "[White \"Kestrova\"]\n[Black \"Guest\"]\n"
    "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.Ng1 Ng8 5.Nf3 Nf6 6.Ng1 Ng8 7.Nf3 Nf6 8.Ng1 Ng8 9.Nf3 Nf6 10.Ng1 Ng8 "
    "11.Nf3 Nf6 12.Ng1 Ng8 13.Nf3 Nf6 14.Ng1 Ng8 15.Nf3 Nf6 16.Ng1 Ng8 17.Nf3 Nf6 *\n";

// The settings as the program starts with them.
struct Settings {
    int engineSide, maxDepth, clockCentis, movesPerControl, baseMinutes, incrementMillis, postMode, ponderOn, analyzeMode,
        positionRefused;
};
static Settings initialSettings;
static int freshBookCount[2];
// The book tables after start-up's loadBook, restored at the start of every input; slots from
// usedSlots on are never marked for a side by this book.
static Move freshBookMoves[BOOK_GAMES][BOOK_PLIES];
static int freshBookSide[BOOK_GAMES];
static int freshBookActive;
static int usedSlots;

static Settings currentSettings() {
    return {engineSide,       searchSession.limits.depth, clockCentis, movesPerControl, baseMinutes,
            incrementMillis, postMode,                   ponderOn,    analyzeMode,     positionRefused};
}

static void restoreSettings(const Settings &s) {
    engineSide = s.engineSide;
    searchSession.limits.depth = s.maxDepth;
    clockCentis = s.clockCentis;
    movesPerControl = s.movesPerControl;
    baseMinutes = s.baseMinutes;
    incrementMillis = s.incrementMillis;
    postMode = s.postMode;
    ponderOn = s.ponderOn;
    analyzeMode = s.analyzeMode;
    positionRefused = s.positionRefused;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    initAllTables();
    silenceEngineOutput();
    initialSettings = currentSettings();
    // Larger tables are refused as if they could not be allocated.
    hashMibLimit = 64;
    if (!enterTempDir("commands")) abort();
    FILE *book = fopen(BOOK_FILE, "w");
    if (!book) abort();
    fputs(BOOK_TEXT, book);
    fclose(book);
    loadBook();
    freshBookCount[WHITE] = bookCount[WHITE];
    freshBookCount[BLACK] = bookCount[BLACK];
    memcpy(freshBookMoves, bookMoves, sizeof bookMoves);
    memcpy(freshBookSide, bookSide, sizeof bookSide);
    freshBookActive = bookActive;
    for (int g = 0; g < BOOK_GAMES; g++)
        if (bookSide[g] != 2) usedSlots = g + 1;
    if (!bookCount[WHITE] || !bookCount[BLACK]) {
        fprintf(fuzzLog, "the fuzzer's book has no games for one side\n");
        abort();
    }
    return 0;
}

// The book's invariants: the counts match the side marks and, while the book is on in a game from
// the initial position, every game left has followed the game and has a move for the next ply.
static void checkBook(const char *where, int slots = usedSlots) {
    int counted[3] = {0, 0, 0};
    for (int g = 0; g < slots; g++) {
        if (bookSide[g] < 0 || bookSide[g] > 2) fuzzFail("%s: bookSide[%d] = %d", where, g, bookSide[g]);
        counted[bookSide[g]]++;
    }
    if (counted[WHITE] != bookCount[WHITE] || counted[BLACK] != bookCount[BLACK])
        fuzzFail("%s: bookCount %d %d, games marked %d %d", where, bookCount[WHITE], bookCount[BLACK], counted[WHITE],
                 counted[BLACK]);
    if (!bookActive) return;
    if (gameBoard.setupPly != 0) fuzzFail("%s: book on in a game set up at ply %d", where, gameBoard.setupPly);
    const int p = plyIndex(gameBoard);
    for (int g = 0; g < slots; g++) {
        if (bookSide[g] > 1) continue;
        if (p >= BOOK_PLIES) fuzzFail("%s: game %d still in the book at ply %d", where, g, p);
        for (int k = 0; k < p; k++)
            if (bookMoves[g][k] != (Move)(gameBoard.undoStack[k] >> 42))
                fuzzFail("%s: book game %d left the game at ply %d", where, g, k);
        if (!bookMoves[g][p]) fuzzFail("%s: book game %d has no move at ply %d", where, g, p);
    }
}

static void checkAll(const char *where) {
    checkBoard(gameBoard.sideToMove, where);
    checkBook(where);
}

// The engine's turn without a search: think's time budget from the settings, then the book move,
// or the first legal move.
static void engineTurn() {
    if (analyzeMode || positionRefused || engineSide != gameBoard.sideToMove) return;
    const int side = gameBoard.sideToMove;
    const int64_t movesToGo = movesToGoFor(plyIndex(gameBoard), movesPerControl);
    if (movesToGo < 2) fuzzFail("%lld moves to go with %d moves per control", (long long)movesToGo, movesPerControl);
    computeLimits(clockCentis, movesToGo, incrementMillis);
    MoveRow legal;
    genLegalMoves(gameBoard, side, legal);
    if (legal.count == 0) {
        engineSide = -1;
        return;
    }
    Move best = legal.moves[0];
    if (bookActive) {
        if (Move m = chooseBookMove()) {
            if (!inMoveList(m, legal.moves, legal.count)) fuzzFail("book move %u is not legal", m);
            best = m;
        }
    }
    playGameMove(best);
    checkAll("after the engine's move");
}

// The engine still answers: a command is carried out, and a legal move is played and taken back
// (or refused while a refused position stands).
static void checkStillAnswers() {
    char line[LINE_SIZE];
    strcpy(line, "xboard\n");
    if (handleCommand(line) != CMD_HANDLED) fuzzFail("xboard no longer answered");
    const BoardSnapshot before = takeSnapshot(gameBoard);
    const int side = gameBoard.sideToMove;
    MoveRow legal;
    genLegalMoves(gameBoard, side, legal);
    if (legal.count == 0) return;
    const Move m = legal.moves[0];
    moveText(m, line);
    strcat(line, "\n");
    int out = 0;
    GameResult result;
    tryUserMove(line, side, out, result);
    if (positionRefused) {
        if (out != 0 || !sameBoard(before, takeSnapshot(gameBoard)))
            fuzzFail("a move was taken while the position is refused");
        return;
    }
    if (out != (int)m) fuzzFail("the legal move %s was not taken (parse gave %d)", line, out);
    checkBoard(gameBoard.sideToMove, "after the last move");
    if (!takeBackMove()) fuzzFail("the move just played cannot be taken back");
    BoardSnapshot expected = before;
    if ((before.ply & PLY_MASK) + 1 >= RENUMBER_AT) {
        // The move renumbered the game record.
        expected.ply -= RENUMBER_SHIFT;
        expected.setup = expected.setup > RENUMBER_SHIFT ? expected.setup - RENUMBER_SHIFT : 0;
    }
    if (!sameBoard(expected, takeSnapshot(gameBoard)))
        fuzzFail("taking back the move just played does not restore the Board");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A fresh start, as the program starts.
    restoreSettings(initialSettings);
    multiPv = 1;
    resizeHashTables(DEFAULT_HASH_MIB);
    pendingLine[0] = 0;
    pondering = 0;
    ponderMove = 0;
    memset(gameBoard.undoStack, 0, sizeof gameBoard.undoStack);
    memset(gameBoard.repetitionKeys, 0, sizeof gameBoard.repetitionKeys);
    srand(1);
    // The state start-up's loadBook leaves, without reading the file again.
    memcpy(bookMoves, freshBookMoves, sizeof bookMoves);
    memcpy(bookSide, freshBookSide, sizeof bookSide);
    bookCount[WHITE] = freshBookCount[WHITE];
    bookCount[BLACK] = freshBookCount[BLACK];
    loadFen(gameBoard, START_FEN);
    bookActive = freshBookActive;
    engineSide = BLACK;
    searchSession.limits.depth = 32;
    checkAll("at start");

    // The stream goes through the engine's line reader, fed as its reader thread feeds it.
    addInput((const char *)data, size);
    endInput();
    for (;;) {
        engineTurn();
        // The end of input reads as "quit".
        static char line[LINE_SIZE];
        readLineOrQuit(line);
        static char where[LINE_SIZE + 16];
        snprintf(where, sizeof where, "after line \"%.*s\"", (int)strcspn(line, "\n"), line);

        CommandCode code = handleCommand(line);
        if (code == CMD_NOT_COMMAND) {
            int out = 7;
            GameResult result = GAME_ON;
            const bool played = tryUserMove(line, gameBoard.sideToMove, out, result);
            if (played ? out <= 0 : out > 0 || out < -1)
                fuzzFail("%s: tryUserMove gave %d with out %d", where, (int)played, out);
            if (played && result != GAME_ON) code = CMD_GAME_ENDED;
        }
        if (code == CMD_GAME_ENDED) {
            engineSide = -1;
        } else if (code == CMD_QUIT) {
            break;
        } else if (code == CMD_NEW) {
            newGame();
            if (analyzeMode) engineSide = gameBoard.sideToMove;
            checkBook(where, BOOK_GAMES);
            if (bookCount[WHITE] != freshBookCount[WHITE] || bookCount[BLACK] != freshBookCount[BLACK])
                fuzzFail("%s: new loaded %d %d book games, start-up %d %d", where, bookCount[WHITE], bookCount[BLACK],
                         freshBookCount[WHITE], freshBookCount[BLACK]);
        } else if (code == CMD_REMOVE) {
            if (!positionRefused && plyIndex(gameBoard) >= gameBoard.setupPly + 2) {
                retractMove(gameBoard);
                retractMove(gameBoard);
            }
        } else if (code != CMD_HANDLED && code != CMD_NOT_COMMAND) {
            fuzzFail("%s: unexpected code %d", where, code);
        }
        checkAll(where);
    }
    // What follows a "quit" is never read; the next input starts a stream of its own.
    static char rest[LINE_SIZE];
    while (readLine(rest, true) >= 0) {
    }
    checkStillAnswers();
    return 0;
}
