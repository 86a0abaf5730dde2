// evalSide: the terms of one side as evaluate adds them, for the tests.
#pragma once
#include "eval/terms.h"

// The terms of side s; phaseWeight receives the side's attack weight.
inline int evalSide(int s, int &phaseWeight) {
    const PawnEntry &pawnTerms = pawnEntry();
    return s == WHITE ? sideTerms<WHITE>(phaseWeight, pawnTerms) : sideTerms<BLACK>(phaseWeight, pawnTerms);
}
