#include "engine/strength.h"
#include <cmath>
#include "board/position.h"
#include "engine/clock.h"
#include "game/book.h"

inline namespace KESTROVA_NAMESPACE {

int limitStrength;
int strengthElo = FULL_STRENGTH_ELO;
uint32_t strengthSeed;
uint64_t gameSeed;

namespace {

// The levels as measured at 10 s + 0.1 s against stockfish's UCI_Elo (tools/soak/calibrate, the table
// in the README): the node budget of a move and the noise of each rating. Between two rows the
// budget runs on a log scale and the noise linearly, both rounded, so that every CPU computes
// the same; full strength has neither.
struct LevelRow {
    int elo;
    double nodes;
    double noise;
};
const LevelRow LEVEL_ROWS[] = {
    {800, 260, 137},     {900, 309, 128},      {1000, 404, 120},      {1100, 498, 115},
    {1200, 724, 107},    {1300, 1059, 100},    {1400, 1800, 90},      {1500, 5899, 68},
    {1600, 12999, 54},   {1700, 29000, 42},    {1800, 83999, 27},     {1900, 600000, 7},
    {2000, 1600000, 0},  {FULL_STRENGTH_ELO, 2500000, 0},
};

// Against a bare king every level searches at least this many nodes a move, without noise, so
// that it mates.
const uint64_t BARE_KING_NODES = 250000;

uint64_t mixSeed(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

StrengthLevel strengthLevel() {
    if (!strengthLimited()) return {0, 0, BOOK_PLIES};
    const int elo = strengthElo < MIN_STRENGTH_ELO ? MIN_STRENGTH_ELO : strengthElo;
    int row = 0;
    while (LEVEL_ROWS[row + 1].elo <= elo) row++;
    const LevelRow &lo = LEVEL_ROWS[row], &hi = LEVEL_ROWS[row + 1];
    const double t = (double)(elo - lo.elo) / (hi.elo - lo.elo);
    StrengthLevel level;
    level.nodes = (uint64_t)std::llround(std::exp(std::log(lo.nodes) + t * (std::log(hi.nodes) - std::log(lo.nodes))));
    level.noise = (int)std::lround(lo.noise + t * (hi.noise - lo.noise));
    // From 4 plies of the book at the weakest level to all of it at full strength.
    level.bookPlies = 4 + (elo - MIN_STRENGTH_ELO) * (BOOK_PLIES - 4) / (FULL_STRENGTH_ELO - MIN_STRENGTH_ELO);
    if (bitCount(gameBoard.sideMask[gameBoard.sideToMove ^ 1]) == 1) {
        if (level.nodes < BARE_KING_NODES) level.nodes = BARE_KING_NODES;
        level.noise = 0;
    }
    return level;
}

void setStrengthSeed(uint32_t seed) {
    strengthSeed = seed;
    if (seed) gameSeed = mixSeed(seed);
}

void newStrengthGame() { gameSeed = mixSeed(strengthSeed ? strengthSeed : nowMillis()); }

}  // namespace KESTROVA_NAMESPACE
