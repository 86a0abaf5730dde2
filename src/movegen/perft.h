// Perft: the number of leaf nodes of the legal move tree, for the perft tool and the tests.
#pragma once
#include <cstdint>
#include "movegen/movelist.h"

inline namespace KESTROVA_NAMESPACE {

// Leaf nodes depth plies below pos, side to move; rows ply and up of lists are used. Moves are
// made and unmade in place; the last ply is counted from the length of its list.
uint64_t perftNodes(Board &pos, MoveLists &lists, int side, int depth, int ply);
// The same, asking stopped() after each subtree of at most PERFT_SLICE_DEPTH plies, and ending
// once it says so: the count is then short. pos comes back as it was either way.
const int PERFT_SLICE_DEPTH = 4;
uint64_t perftNodesUntil(Board &pos, MoveLists &lists, int side, int depth, int ply, bool (*stopped)());

}  // namespace KESTROVA_NAMESPACE
