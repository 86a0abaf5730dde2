// The clock: the time-control settings the protocols set, and the time limits of a think.
// The front ends set the settings; think sets the limits through setThinkLimits; pollInput and
// think read them.
#pragma once
#include <cstdint>
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

extern int clockCentis;
extern int movesPerControl;
extern int baseMinutes;
extern int baseSeconds;
extern int incrementMillis;
// Milliseconds kept back from every think (Move Overhead) for the lag of a GUI or a network: the
// move still has to reach the controller.
extern int moveOverheadMillis;
const int DEFAULT_MOVE_OVERHEAD_MS = 50;
const int MAX_MOVE_OVERHEAD_MS = 5000;
// Moves to go as a controller counts them, in place of the control's own count (0: none).
extern int movesToGoGiven;

extern uint64_t searchStart;
extern uint64_t softLimit;
extern uint64_t hardLimit;

uint64_t nowMillis();
int64_t movesToGoFor(int plyIndexValue, int perControl);
// Sets softLimit and hardLimit from a clock (centiseconds), moves to go and increment (ms).
void computeLimits(int clock, int64_t movesToGo, int incrementMs);
// Both limits for a fixed time per move: the time less a reserve for the input check and the
// move overhead.
void computeFixedLimits(int moveTimeMs);
// The limits of the coming think from the settings.
void setThinkLimits(int plyIndexValue);

}  // namespace KESTROVA_NAMESPACE
