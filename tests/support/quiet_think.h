// An in-process think as the unit tests run it: no clock, no pondering, analysis or book, a poll
// that lets it search on, and the move it plays kept in playedMove instead of played on the board.
#pragma once
#include <cstdint>
#include "engine/clock.h"
#include "engine/think.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "search/session.h"

inline Move playedMove;

inline GameResult keepPlayedMove(Move best, bool, int, uint64_t) {
    playedMove = best;
    return GAME_ON;
}

inline void searchOn() {}

inline void setUpQuietThink() {
    clockCentis = 99999999;
    movesPerControl = incrementMillis = searchSession.limits.moveTimeMillis = 0;
    postMode = ponderOn = analyzeMode = pondering = searchSession.limits.infinite = 0;
    bookActive = 0;
    searchSession.poll = searchOn;
    reportMove = keepPlayedMove;
}
