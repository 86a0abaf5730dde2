// The thinking driver: time budget, book move or iterative deepening, thinking output, and
// playing the move. Owns the per-think counters and limits read by the search and the poll.
#pragma once
#include <cstdint>

extern int iterDepth;
extern int iterScore[64];
extern uint64_t searchStart;
extern uint64_t softLimit;
extern uint64_t hardLimit;
extern int stopSearch;
extern uint64_t nodeCount;
extern uint64_t qNodeCount;

uint64_t nowMillis();
int64_t movesToGoFor(int plyIndexValue, int perControl);
// Sets softLimit and hardLimit from a clock, moves to go and increment.
void computeLimits(int clock, int64_t movesToGo, int increment);
int think();
