// Pondering: the expected reply is played on the board (pondering, ponderMove in game/gamemove.h)
// and the engine thinks on it until the opponent's move arrives.
#pragma once
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

// Plays the second move of the principal variation as the expected reply and sets pondering;
// returns 0 when pondering, -1 when there is nothing to ponder on.
int startPonder();

}  // namespace KESTROVA_NAMESPACE
