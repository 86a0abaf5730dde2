// Static positional evaluation (material left out: callers add it). Counts its calls in evalCount,
// which the thinking driver clears before each search.
#pragma once
#include "board/tables.h"

extern int evalCount;

int evalSide(int s, int &phaseWeight);
int evaluate(int side);
