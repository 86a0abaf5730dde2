// The choice of a search's result among its threads' finished iterations.
#include <gtest/gtest.h>
#include <vector>
#include "search/session.h"

namespace {

struct ChoiceCase {
    const char *what;
    // Each pair is a finished depth and its score; depth 0 marks a thread with no finished
    // iteration, whatever its score.
    std::vector<ThreadResult> results;  // index 0: the main thread
    // Index into results, or -1 when every depth is 0.
    int chosen;
};

// A mate in n moves takes 2n - 1 plies, so mate in 3 is 5 plies off MATE_VALUE and the shorter
// mate has the higher score.
const int MATE_IN_3 = MATE_VALUE - 5, MATE_IN_5 = MATE_VALUE - 9, MATED_IN_4 = 7 - MATE_VALUE;

TEST(ResultChoice, PrefersMatesThenDepthThenScoreThenTheMainThread) {
    // Most rows set two criteria against each other: depth 9 with a mate beats depth 12 at 250,
    // yet depth 10 at 20 beats depth 9 at 300.
    const ChoiceCase cases[] = {
        {"one thread", {{9, 20}}, 0},
        {"no thread finished an iteration", {{0, 0}, {0, 0}}, -1},
        {"the main thread alone finished one", {{3, 10}, {0, 0}}, 0},
        {"a helper alone finished one", {{0, 0}, {0, 0}, {2, -5}}, 2},
        {"a deeper helper", {{9, 20}, {10, 15}, {9, 30}}, 1},
        {"never a shallower line for its score", {{10, 20}, {9, 300}, {8, 900}}, 0},
        {"the higher score at the same depth", {{9, 20}, {9, 35}, {9, 30}}, 1},
        {"a tie keeps the main thread", {{9, 20}, {9, 20}}, 0},
        {"a tie between helpers keeps the first", {{8, 20}, {9, 20}, {9, 20}}, 1},
        {"a found mate before a deeper line", {{12, 250}, {9, MATE_IN_5}}, 1},
        {"the shorter mate", {{10, MATE_IN_5}, {8, MATE_IN_3}, {11, MATE_IN_5}}, 1},
        {"the same mate: the deeper line", {{10, MATE_IN_5}, {11, MATE_IN_5}}, 1},
        {"being mated is only a score", {{11, MATED_IN_4}, {10, -50}}, 0},
        {"being mated: the higher score at a depth", {{10, MATED_IN_4}, {10, -50}}, 1},
        {"a helper past the depth limit counts as none (depth 0)", {{5, 0}, {0, MATE_IN_3}}, 0},
    };
    // EXPECT lets the remaining rows run after a mismatch, so the message must name the row.
    for (const ChoiceCase &c : cases)
        EXPECT_EQ(chooseResult(c.results.data(), (int)c.results.size()), c.chosen) << c.what;
}

}  // namespace
