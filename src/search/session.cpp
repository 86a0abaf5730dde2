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

int chosenThread(const SearchSession &s, int mainDepth, int depthLimit) {
    ThreadResult results[MAX_SEARCH_THREADS];
    const SearchThread &main = s.main;
    results[0] = {mainDepth, main.iterScore[main.iterDepth < depthLimit ? main.iterDepth : depthLimit]};
    for (int i = 1; i < s.threadCount; i++) {
        const SearchThread &h = *s.threads[i];
        results[i] = {h.finishedDepth <= depthLimit ? h.finishedDepth : 0, h.finishedScore};
    }
    return chooseResult(results, s.threadCount);
}

}  // namespace KESTROVA_NAMESPACE
