// The move pick of a searchNode: the move tried before the list, then the generated list by lazy
// selection, the highest score first (captureOrder of the victim, KILLER_SCORE for the killer,
// else the history count), the lowest slot among equal scores. searchNode keeps one MovePicker per
// node and calls nextMove until it returns 0; the killers, the history and historyStamp are the
// search thread's.
#pragma once
#include "movegen/generator.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "search/searchmove.h"

inline namespace KESTROVA_NAMESPACE {

// A quiet move's beta cut-off: its history count goes up by one, or every count of the table is
// halved when that one would reach HISTORY_LIMIT (after some hours of analysis), so that quiet
// moves stay behind the captures and the killer and keep their order among themselves.
inline void raiseHistory(SearchThread &t, Move move) {
    int &h = t.historyScore[moveFromTo(move)];
    if (++h == HISTORY_LIMIT) halveHistory(t);
    t.historyStamp++;
}

struct MovePicker {
    Bitboard checkers;
    int side, depth, ply, pvNode;
    // The move tried before the list, and the same move where the list must not bring it again
    // (0 at the root, which searches it twice).
    Move pending, skip;
    // The slot of the move last given out: -1 for the move tried before the list.
    int slot;
    int count;
    bool generated;
    // A slot's score is the larger of its fixed part (victim or killer) and its history count;
    // the keys hold the scores as they stood at scoredStamp.
    uint64_t scoredStamp;
    // While the history stands at zeroStamp, every slot not yet picked scores 0: the picks then go
    // in list order.
    uint64_t zeroStamp;
    // The pick for slot predictedX, made ahead while the history stood at predictedStamp.
    uint64_t predictedStamp;
    int predictedX, predictedSlot;
    // The node's own score rows (kept apart, so that the fields above can live in registers).
    Move *list;
    int *fixedScore;
    int64_t *pick;
};

// The score rows of one node's picker.
struct PickScores {
    int fixedScore[MOVE_LIST_SIZE];
    int64_t pick[MOVE_LIST_SIZE];
};

// A pick key: the score above, 255 less the slot below, so that the largest key is the first
// slot holding the highest score. Scores are never negative: a top key below 256 tells that
// every slot from x on scores 0.
inline int64_t pickKey(int score, int slot) { return (int64_t)score << 8 | (255 - slot); }
static_assert(MOVE_LIST_SIZE <= 256, "a slot fits in the low byte of a pick key");

// The first slot from x on holding the highest score, as the largest key (one pass, which
// vectorises); x at once while every slot from x on scores 0, and a scan that finds only zeros
// says so for the next picks.
__attribute__((always_inline)) inline int firstBestSlot(const int64_t *key, int x, int count, uint64_t &zeroStamp,
                                                        uint64_t historyStamp) {
    if (zeroStamp == historyStamp) return x;
    int64_t top = key[x];
    for (int b = x + 1; b < count; b++) top = key[b] > top ? key[b] : top;
    if (top < 256) zeroStamp = historyStamp;
    return 255 - (int)(top & 255);
}

// A picker for the node at ply, with the move tried first (0 for none). At ply 0 that move is
// searched again when the list reaches it; elsewhere the list skips it.
__attribute__((always_inline)) inline void startPick(SearchThread &t, MovePicker &p, PickScores &scores,
                                                     Bitboard checkers, int side, int depth, int ply, int pvNode,
                                                     Move first) {
    p.list = t.moveList[ply];
    p.fixedScore = scores.fixedScore;
    p.pick = scores.pick;
    p.checkers = checkers;
    p.side = side;
    p.depth = depth;
    p.ply = ply;
    p.pvNode = pvNode;
    p.pending = first;
    p.skip = ply == 0 ? 0 : first;
    p.slot = -1;
    p.count = 0;
    p.generated = false;
    p.scoredStamp = t.historyStamp - 1;
    p.zeroStamp = t.historyStamp - 1;
    p.predictedStamp = 0;
    p.predictedX = -1;
    p.predictedSlot = 0;
}

// Generates the node's moves and scores them. The victim and killer part of each score is fixed
// for the node: the killer of this ply changes only when the node returns.
__attribute__((always_inline)) inline void generatePick(SearchThread &t, MovePicker &p) {
    genMoves(t.pos, p.checkers, p.side, p.list, t.moveCount[p.ply]);
    if (p.ply == 0) keepRootMoves(t);
    p.count = t.moveCount[p.ply];
    p.generated = true;
    const Move *list = p.list;
    const Move killer = t.killerMove[p.ply];
    for (int b = 0; b < p.count; b++) {
        const int victim = captureOrder(moveCaptured(list[b]));
        const int fixed = list[b] == killer && KILLER_SCORE > victim ? KILLER_SCORE : victim;
        const int h = t.historyScore[moveFromTo(list[b])];
        p.fixedScore[b] = fixed;
        p.pick[b] = pickKey(h > fixed ? h : fixed, b);
    }
    p.scoredStamp = t.historyStamp;
}

// The late-move reduction's test but for its passed-pawn exception, which needs the board after the
// move: from the fifth move of the list of a zero-window node above depth 2, a move that neither
// captures nor promotes.
__attribute__((always_inline)) inline bool lateQuietMove(Move move, int slot, int depth, int pvNode) {
    return slot > 3 && depth > 2 && !pvNode && !moveCaptured(move) && !movePromotion(move);
}

// Picks the next move now, as it stands if no search below raises the history, and starts
// loading its child's table entries while the move of slot x is searched. Its depth is the one
// the late-move reduction gives it, less the passed-pawn exception and the check extension: a
// wrong guess only loads an entry that is not needed.
__attribute__((always_inline)) inline void predictPick(SearchThread &t, MovePicker &p, int x) {
    p.predictedX = x + 1;
    p.predictedStamp = t.historyStamp;
    p.predictedSlot = firstBestSlot(p.pick, x + 1, p.count, p.zeroStamp, t.historyStamp);
    const Move next = p.list[p.predictedSlot];
    uint64_t key;
    int flags;
    keysAfterMove(t.pos, next, p.side, key, flags);
    const int opp = p.side ^ 1;
    const int nextDepth = lateQuietMove(next, p.predictedX, p.depth, p.pvNode) ? p.depth - 2 : p.depth - 1;
    if (nextDepth > 0) {
        __builtin_prefetch(&valueTable[valueKeyOf(key, flags, nextDepth, opp) & valueIndexMask]);
        __builtin_prefetch(&moveTable[fullKeyFrom(key, flags, opp) & moveIndexMask]);
    }
}

// The next move to search, 0 when none is left (p.generated with p.count 0: the side has no
// legal move). p.slot is its slot, -1 for the move tried before the list; that move comes again
// from the list, where the caller skips it when p.skip says so.
__attribute__((always_inline)) inline Move nextMove(SearchThread &t, MovePicker &p) {
    if (p.pending) {
        const Move move = p.pending;
        p.pending = 0;
        return move;
    }
    Move *list = p.list;
    const int x = p.slot + 1;
    if (!p.generated) {
        generatePick(t, p);
        if (p.count == 0) return 0;
    } else if (x == p.count) {
        return 0;
    }
    // The history is read again only when a search below has raised some of it since the last
    // pick.
    if (p.scoredStamp != t.historyStamp) {
        for (int b = x; b < p.count; b++) {
            const int h = t.historyScore[moveFromTo(list[b])];
            p.pick[b] = pickKey(h > p.fixedScore[b] ? h : p.fixedScore[b], b);
        }
        p.scoredStamp = t.historyStamp;
    }
    const int best = p.predictedX == x && p.predictedStamp == t.historyStamp
                         ? p.predictedSlot
                         : firstBestSlot(p.pick, x, p.count, p.zeroStamp, t.historyStamp);
    const Move move = list[best];
    if (best != x) {
        list[best] = list[x];
        p.pick[best] = (p.pick[x] & ~(int64_t)255) | (255 - best);
        p.fixedScore[best] = p.fixedScore[x];
    }
    if (p.depth > 1 && x + 1 < p.count) predictPick(t, p, x);
    p.slot = x;
    return move;
}

}  // namespace KESTROVA_NAMESPACE
