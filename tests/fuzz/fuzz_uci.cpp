// Fuzzes UCI command streams: the input is cut into lines and each goes through uciCommand, as
// the UCI main loop hands them over; every "go" is capped at a few thousand nodes. After every
// line the Board must be sound and no refused position may stand; a "go" leaves the Board as it
// was; a "position" line that was refused leaves the Board as it was, and one that was played
// gives the same Board (and book) as the same line played afresh after "ucinewgame".
#include <cstdint>
#include <cstdlib>
#include "board/attacks.h"
#include "engine/input.h"
#include "engine/think.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "uci/uci.h"
#include "fuzz_board_check.h"

static const char BOOK_TEXT[] =
    "[White \"Kestrova\"]\n[Black \"Opponent\"]\n"
    "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 *\n\n"
    "[White \"Opponent\"]\n[Black \"Kestrova\"]\n"
    "1.e4 c5 2.Nf3 d6 3.d4 cxd4 4.Nxd4 Nf6 5.Nc3 a6 *\n\n"
    "[White \"Kestrova\"]\n[Black \"Guest\"]\n"
    "1.f3 e5 2.g4 Qh4# 0-1\n";

// Enough for a few iterations, far below the 65536 nodes of an input check.
static const uint64_t NODE_CAP = 1000;

static char line[LINE_SIZE];
static char again[LINE_SIZE];

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    initAllTables();
    silenceEngineOutput();
    if (!enterTempDir("uci")) abort();
    FILE *book = fopen(BOOK_FILE, "w");
    if (!book) abort();
    fputs(BOOK_TEXT, book);
    fclose(book);
    loadBook();
    installUciHooks();
    // Searches never read standard input here.
    searchSession.poll = nullptr;
    goNodeCap = NODE_CAP;
    // Larger tables are refused as if they could not be allocated.
    hashMibLimit = 64;
    return 0;
}

struct BookState {
    int active, count[2];
};

static BookState bookState() { return {bookActive, {bookCount[WHITE], bookCount[BLACK]}}; }

// A book on in the game played on must be on, with the same games, in the game played afresh; a
// go may have switched it off in the first (no book move left for the side to move).
static bool bookAgrees(const BookState &played, const BookState &afresh) {
    if (!played.active) return true;
    return afresh.active && played.count[0] == afresh.count[0] && played.count[1] == afresh.count[1];
}

static bool firstWordIs(const char *text, const char *word) {
    while (*text == ' ' || *text == '\t') text++;
    const size_t n = strlen(word);
    return strncmp(text, word, n) == 0 && (text[n] == 0 || text[n] == ' ' || text[n] == '\t' || text[n] == '\r');
}

static void command(const char *text) {
    snprintf(line, sizeof line, "%s", text);
    uciCommand(line);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A fresh game with the default options; a bestmove kept back from the last input goes out.
    uciQuit = 0;
    command("stop");
    command("setoption name OwnBook value true");
    command("setoption name MultiPV value 1");
    command("setoption name Hash value 48");
    command("ucinewgame");
    clearSearchTables();
    srand(1);
    bool searched = false;

    size_t pos = 0;
    while (pos < size && !uciQuit) {
        size_t n = 0;
        while (pos < size && data[pos] != '\n') {
            if (n < sizeof line - 1) line[n++] = (char)data[pos];
            pos++;
        }
        pos++;
        line[n] = 0;
        memcpy(again, line, n + 1);
        char where[96];
        snprintf(where, sizeof where, "after line \"%.60s\"", again);

        const BoardSnapshot before = takeSnapshot(gameBoard);
        const bool isGo = firstWordIs(again, "go"), isPosition = firstWordIs(again, "position");
        if (isGo && !searched) {
            // The same search for the same input.
            clearHashTables();
            searched = true;
        }
        const int refusedBefore = positionRefused;
        uciCommand(line);
        checkBoard(gameBoard.sideToMove, where);
        // A refused position line leaves the engine without a position until a position line gives
        // one (or ucinewgame the start).
        const int refusedWanted =
            isPosition ? positionOutcome == POSITION_REFUSED : firstWordIs(again, "ucinewgame") ? 0 : refusedBefore;
        if (positionRefused != refusedWanted)
            fuzzFail("%s: positionRefused %d, not %d (outcome %d)", where, positionRefused, refusedWanted, positionOutcome);
        const SearchLimits &limits = searchSession.limits;
        if (pondering || limits.infinite || limits.nodes || limits.searchMoveCount)
            fuzzFail("%s: search settings left behind (pondering %d, infinite %d)", where, pondering, limits.infinite);
        if (isGo && !sameBoard(before, takeSnapshot(gameBoard))) fuzzFail("%s: go changed the Board", where);

        if (isPosition) {
            if (positionOutcome == POSITION_REFUSED) {
                if (!sameBoard(before, takeSnapshot(gameBoard)))
                    fuzzFail("%s: a refused position line changed the Board", where);
            } else {
                const int outcome = positionOutcome;
                const BoardSnapshot played = takeSnapshot(gameBoard);
                const BookState playedBook = bookState();
                command("ucinewgame");
                memcpy(line, again, n + 1);
                uciCommand(line);
                if (positionOutcome != outcome) fuzzFail("%s: outcome %d, afresh %d", where, outcome, positionOutcome);
                if (!sameBoard(played, takeSnapshot(gameBoard)))
                    fuzzFail("%s: not the Board the line gives afresh", where);
                if (!bookAgrees(playedBook, bookState()))
                    fuzzFail("%s: book %d %d %d, afresh %d %d %d", where, playedBook.active, playedBook.count[0],
                             playedBook.count[1], bookActive, bookCount[WHITE], bookCount[BLACK]);
            }
        }
    }
    // The engine still answers and searches.
    uciQuit = 0;
    command("isready");
    command("stop");
    command("go depth 1");
    checkBoard(gameBoard.sideToMove, "after the last go");
    return 0;
}
