// Pondering: the expected reply is played on the board (pondering, ponderMove in game/gamemove.h)
// and the engine thinks on it until the opponent's move arrives.
#pragma once
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

enum PonderStart { PONDERING = 0, NOTHING_TO_PONDER = -1 };
// Plays the second move of the principal variation as the expected reply and sets pondering;
// NOTHING_TO_PONDER when there is no such move or the reply ends the game.
PonderStart startPonder();

}  // namespace KESTROVA_NAMESPACE
