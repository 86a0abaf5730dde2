#include "engine/clock.h"
#include <sys/time.h>
#include "search/session.h"

inline namespace KESTROVA_NAMESPACE {

int clockCentis = 30000;
int movesPerControl = 0;
int baseMinutes = 5;
int baseSeconds = 0;
int incrementMillis = 0;
int movesToGoGiven = 0;
int moveOverheadMillis = DEFAULT_MOVE_OVERHEAD_MS;

uint64_t searchStart;
uint64_t softLimit;
uint64_t hardLimit;

// Of a fixed time per move, this many milliseconds and a hundredth stay unused besides the move
// overhead: the clock is checked every 1024 nodes of each thread, and then the threads still
// unwind and the move goes out, later on a loaded machine.
static const int POLL_RESERVE_MS = 50;

uint64_t nowMillis() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (uint64_t)tv.tv_sec * 1000 + tv.tv_usec / 1000;
}

int64_t movesToGoFor(int plyIndexValue, int perControl) {
    if (perControl > 0) return (int64_t)perControl + 1 - ((plyIndexValue / 2) % perControl);
    return 32;
}

void computeLimits(int clock, int64_t movesToGo, int incrementMs) {
    // A clock at or below zero counts as zero.
    const uint64_t c = clock > 0 ? (uint64_t)clock : 0;
    const uint64_t inc = incrementMs > 0 ? (uint64_t)incrementMs : 0;
    softLimit = c * 10 / (uint64_t)movesToGo + inc;
    hardLimit = incrementMs != 0 ? c * 3 : c * 2;
}

void computeFixedLimits(int moveTimeMs) {
    const int reserve = POLL_RESERVE_MS + moveOverheadMillis + moveTimeMs / 100;
    hardLimit = moveTimeMs > reserve ? (uint64_t)(moveTimeMs - reserve) : 0;
    softLimit = hardLimit;
}

void setThinkLimits(int plyIndexValue) {
    if (searchSession.limits.moveTimeMillis > 0) {
        computeFixedLimits(searchSession.limits.moveTimeMillis);
        return;
    }
    // The move overhead is kept back from the clock (in whole centiseconds, rounded up).
    const int reserve = (moveOverheadMillis + 9) / 10;
    const int clock = clockCentis > reserve ? clockCentis - reserve : 0;
    const int64_t movesToGo = movesToGoGiven > 0 ? movesToGoGiven : movesToGoFor(plyIndexValue, movesPerControl);
    computeLimits(clock, movesToGo, incrementMillis);
}

}  // namespace KESTROVA_NAMESPACE
