#include "search/session.h"

inline namespace KESTROVA_NAMESPACE {

static bool mates(int score) { return score >= MATE_VALUE - MATE_BAND; }

// Whether a is the better result of two finished ones.
static bool better(const ThreadResult &a, const ThreadResult &b) {
    if (mates(a.score) != mates(b.score)) return mates(a.score);
    if (mates(a.score) && a.score != b.score) return a.score > b.score;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.score > b.score;
}

int chooseResult(const ThreadResult *results, int count) {
    int chosen = -1;
    for (int i = 0; i < count; i++)
        if (results[i].depth > 0 && (chosen < 0 || better(results[i], results[chosen]))) chosen = i;
    return chosen;
}

}  // namespace KESTROVA_NAMESPACE
