// evalSide: the terms of one side as evaluate adds them, for the tests.
#pragma once
#include "eval/terms.h"

// The terms of side s in the game's position; phaseWeight receives the side's attack weight.
inline int evalSide(int s, int &phaseWeight) {
    static PawnEntry pawnCache[1 << PAWN_CACHE_BITS];
    const PawnEntry &pawnTerms = pawnEntry(gameBoard, pawnCache);
    return s == WHITE ? sideTerms<WHITE>(gameBoard, phaseWeight, pawnTerms)
                      : sideTerms<BLACK>(gameBoard, phaseWeight, pawnTerms);
}
