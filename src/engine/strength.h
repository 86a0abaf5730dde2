// Strength levels: the engine weakened to a rating on the UCI_Elo scale. A level shrinks the
// search (a node budget per move) and blurs the evaluation (a noise fixed per position and per
// game), and leaves the book earlier. Off by default; the front ends set the settings.
#pragma once
#include <cstdint>
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

// The range of UCI_Elo: the weakest level and full strength (the rating the engine measures at
// without a limit).
const int MIN_STRENGTH_ELO = 800;
const int FULL_STRENGTH_ELO = 2050;

extern int limitStrength;
extern int strengthElo;

// Whether a level below full strength is in force.
inline bool strengthLimited() { return limitStrength && strengthElo < FULL_STRENGTH_ELO; }

// What a level changes in a think: the node budget (0: none), the noise amplitude in centipawns
// and the last ply index at which it still plays from the book.
struct StrengthLevel {
    uint64_t nodes;
    int noise;
    int bookPlies;
};
// The level in force for the position on the board (full strength when strength is not limited).
// Against a bare king every level searches enough and without noise to mate.
StrengthLevel strengthLevel();

// The seed of the noise: fixed by the option (strengthSeed, 0 for a new one each game), drawn
// from the clock for each new game otherwise.
const uint32_t MAX_STRENGTH_SEED = 2147483647;
extern uint32_t strengthSeed;
extern uint64_t gameSeed;
void setStrengthSeed(uint32_t seed);
// A new game: its seed.
void newStrengthGame();

}  // namespace KESTROVA_NAMESPACE
