/*
 * Holds the option table and the setters its rows point to. optionNamed finds a row, and
 * setOptionValue clamps the value and calls the row's setter, which can cast to a narrower type
 * because the clamped value fits. Some setters only store a global for a later think to read;
 * those for hash size and threads act at once and report a shortfall through sayError.
 */
#include "engine/options.h"
#include <cstdio>
#include <strings.h>
#include "board/position.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/strength.h"
#include "engine/think.h"
#include "game/book.h"
#include "game/notation.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "system/workers.h"

inline namespace KESTROVA_NAMESPACE {

int ownBook = 1;

static void setOwnBook(long long v) {
    ownBook = (int)v;
    // Switching the book off also ends it for the game in progress; switching it on leaves
    // bookActive as it is.
    if (!ownBook) bookActive = 0;
}

// UCI's Ponder only tells the engine that the GUI may send "go ponder": nothing to set.
static void setPonder(long long) {}

// A size over this machine's ceiling takes the ceiling, and says so.
static void setHash(long long v) {
    const long long ceiling = (long long)hashMibCeiling();
    // With a ceiling of 2048, a request for 4096 tries 2048, and the message on success names both
    // numbers.
    const long long wanted = v < ceiling ? v : ceiling;
    char text[160];
    if (!resizeHashTables((uint64_t)wanted)) {
        snprintf(text, sizeof text, "Hash %lld: so much memory cannot be had, the hash tables keep their %g MiB",
                 wanted, hashTableBytes() / 1048576.0);
        sayError(text);
    } else if (v > ceiling) {
        snprintf(text, sizeof text, "Hash %lld: over %s (%lld MiB), the hash tables take %g MiB", v,
                 HASH_CEILING_NAME, ceiling, hashTableBytes() / 1048576.0);
        sayError(text);
    }
}

static long long hashShownHigh() { return (long long)hashMibCeiling(); }

static void setMultiPv(long long v) { multiPv = (int)v; }

// The search threads the system gives: the main thread and the helpers.
static long long threadsShownHigh() {
    const long long most = 1 + (long long)workerCeiling();
    return most < MAX_SEARCH_THREADS ? most : MAX_SEARCH_THREADS;
}

static void setThreads(long long v) {
    // Stored first because applyThreads reads it.
    searchSession.threadsWanted = (int)v;
    const int made = applyThreads();
    if (made < searchSession.threadsWanted) {
        char text[80];
        snprintf(text, sizeof text, "Threads %lld: only %d threads can be had", v, made);
        sayError(text);
    }
    // Keeps what was really made, so that think does not ask again for threads that could not be
    // had: 16 wanted and 10 made leaves 10.
    searchSession.threadsWanted = made;
}

static void clearHash(long long) {
    clearHashTables();
    clearSearchTables();
}

static void setLimitStrength(long long v) { limitStrength = (int)v; }
static void setElo(long long v) { strengthElo = (int)v; }
// A seed other than 0 changes gameSeed at once; 0 leaves it until the next new game.
static void setSeed(long long v) { setStrengthSeed((uint32_t)v); }
static void setMoveOverhead(long long v) { moveOverheadMillis = (int)v; }

// UCI_Chess960: castling rights as Chess960's FENs give them, castling moves as the king taking
// its own rook.
static void setChess960(long long v) {
    chess960 = v != 0;
    // Changes together with chess960, so that castling moves are written in the form the mode
    // expects.
    castlingText = chess960 ? CASTLING_TAKES_ROOK : CASTLING_KING_TARGET;
}

// Nothing here applies the defaults: each must agree with the initial value of the setting it
// describes. A row needs a setter, since setOptionValue calls it without a check.
const EngineOption OPTIONS[] = {
    {"OwnBook", OPTION_CHECK, 1, 0, 1, nullptr, setOwnBook, OFFER_UCI},
    {"Ponder", OPTION_CHECK, 0, 0, 1, nullptr, setPonder, OFFER_UCI},
    {"Hash", OPTION_SPIN, DEFAULT_HASH_MIB, 1, MAX_HASH_MIB, hashShownHigh, setHash, OFFER_UCI},
    {"MultiPV", OPTION_SPIN, 1, 1, MAX_MULTI_PV, nullptr, setMultiPv, OFFER_UCI | OFFER_XBOARD},
    {"Threads", OPTION_SPIN, 1, 1, MAX_SEARCH_THREADS, threadsShownHigh, setThreads, OFFER_UCI},
    {"Clear Hash", OPTION_BUTTON, 0, 0, 0, nullptr, clearHash, OFFER_UCI},
    {"UCI_LimitStrength", OPTION_CHECK, 0, 0, 1, nullptr, setLimitStrength, OFFER_UCI | OFFER_XBOARD},
    {"UCI_Elo", OPTION_SPIN, FULL_STRENGTH_ELO, MIN_STRENGTH_ELO, FULL_STRENGTH_ELO, nullptr, setElo,
     OFFER_UCI | OFFER_XBOARD},
    {"Strength Seed", OPTION_SPIN, 0, 0, MAX_STRENGTH_SEED, nullptr, setSeed, OFFER_UCI | OFFER_XBOARD},
    {"Move Overhead", OPTION_SPIN, DEFAULT_MOVE_OVERHEAD_MS, 0, MAX_MOVE_OVERHEAD_MS, nullptr, setMoveOverhead,
     OFFER_UCI | OFFER_XBOARD},
    {"UCI_Chess960", OPTION_CHECK, 0, 0, 1, nullptr, setChess960, OFFER_UCI},
};
const size_t OPTION_COUNT = sizeof OPTIONS / sizeof OPTIONS[0];

const EngineOption *optionNamed(const char *name) {
    for (const EngineOption &o : OPTIONS)
        if (strcasecmp(name, o.name) == 0) return &o;
    return nullptr;
}

long long optionShownHigh(const EngineOption &o) { return o.shownHigh ? o.shownHigh() : o.high; }

void setOptionValue(const EngineOption &o, long long value) {
    // Clamps to high, not to the listed maximum, so that setHash and setThreads still see a
    // request beyond the machine and can report it.
    o.set(value < o.low ? o.low : value > o.high ? o.high : value);
}

}  // namespace KESTROVA_NAMESPACE
