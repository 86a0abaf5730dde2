// What a search on several threads gives back: the choice of the thread whose line the think
// plays and reports.
#pragma once
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

// One thread's result of a search: the depth of its deepest finished iteration (0: none, or one
// past the depth limit) and the score of the line it gives.
struct ThreadResult {
    int depth;
    int score;
};

// The result a search plays, as its index in results (-1 when no thread finished an iteration):
// a mate for the side to move before any other line (the shortest mate first), else the deepest
// line, the higher score among lines of the same depth; the lower index at a tie, so that the
// main thread (0) keeps its line unless another thread's is better.
int chooseResult(const ThreadResult *results, int count);

}  // namespace KESTROVA_NAMESPACE
