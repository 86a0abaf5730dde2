/*
 * Puts the expected reply on the game's board for think to search, with pondering and ponderMove
 * recording that state.
 */
#include "engine/ponder.h"
#include "board/makemove.h"
#include "board/position.h"
#include "game/gamemove.h"
#include "search/search.h"
#include "search/session.h"

inline namespace KESTROVA_NAMESPACE {

PonderStart startPonder() {
    ponderMove = legalPvMove(searchSession.main, gameBoard, gameBoard.sideToMove, 1);
    if (ponderMove) {
        pondering = 1;
        if (playGameMove(ponderMove) != GAME_ON) {
            pondering = 0;
            // The reply is already on the board, so it must come off.
            retractMove(gameBoard);
            ponderMove = 0;
        }
    }
    return pondering ? PONDERING : NOTHING_TO_PONDER;
}

}  // namespace KESTROVA_NAMESPACE
