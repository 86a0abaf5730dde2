#include "search/search.h"
#include <cstring>
#include <new>
#include "board/makemove.h"
#include "eval/eval.h"
#include "movegen/generator.h"
#include "search/hashtable.h"
#include "search/movepick.h"
#include "search/searchmove.h"
#include "search/session.h"

inline namespace KESTROVA_NAMESPACE {

const int nullMarginSteps[8] = {4, 13, 43, 149, 519, 1809, 6311, 22027};

SearchSession searchSession;

// Two uniform draws from the key and the seed, so that small errors are common and large ones rare.
__attribute__((noinline, cold)) int noiseOf(const SearchSession &s, uint64_t key) {
    uint64_t z = key ^ s.noiseSeed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const uint32_t range = 2 * s.noise + 1;
    return (int)(((uint32_t)z % range + (uint32_t)(z >> 32) % range) / 2) - s.noise;
}

void clearSearchTables() {
    for (int i = 0; i < searchSession.threadCount; i++) {
        SearchThread &t = *searchSession.threads[i];
        memset(t.killerMove, 0, sizeof t.killerMove);
        memset(t.historyScore, 0, sizeof t.historyScore);
        memset(t.pvMoves, 0, sizeof t.pvMoves);
        memset(t.pvLength, 0, sizeof t.pvLength);
    }
}

void ageSearchTables() {
    for (int i = 0; i < searchSession.threadCount; i++) {
        SearchThread &t = *searchSession.threads[i];
        memmove(t.killerMove, t.killerMove + 1, sizeof(Move) * (KILLER_SLOTS - 1));
        memset(t.historyScore, 0, sizeof t.historyScore);
    }
}

void shareNodeLimit(int threads) {
    SearchSession &s = searchSession;
    s.nodeShare.store((s.limits.nodes + threads - 1) / threads, std::memory_order_relaxed);
}

void resetSearchState() {
    searchSession.stop = 0;
    shareNodeLimit(searchSession.threadCount);
    for (int i = 0; i < searchSession.threadCount; i++) {
        SearchThread &t = *searchSession.threads[i];
        t.nodeCount = 0;
        t.qNodeCount = 0;
        t.eval.evalCount = 0;
        publishCounts(t);
        t.iterDepth = 0;
        t.iterScore[0] = 0;
        t.scoreDropped = 0;
        t.finishedDepth = 0;
        t.selDepth = 0;
    }
}

void publishCounts(SearchThread &t) {
    t.nodesPublished.store(t.nodeCount, std::memory_order_relaxed);
    t.qNodesPublished.store(t.qNodeCount, std::memory_order_relaxed);
    t.evalsPublished.store(t.eval.evalCount, std::memory_order_relaxed);
}

SearchCounts searchCounts() {
    const SearchThread &main = searchSession.main;
    SearchCounts counts = {main.nodeCount, main.qNodeCount, main.eval.evalCount};
    for (int i = 1; i < searchSession.threadCount; i++) {
        const SearchThread &t = *searchSession.threads[i];
        counts.nodes += t.nodesPublished.load(std::memory_order_relaxed);
        counts.qNodes += t.qNodesPublished.load(std::memory_order_relaxed);
        counts.evals += t.evalsPublished.load(std::memory_order_relaxed);
    }
    return counts;
}

void halveHistory(SearchThread &t) {
    for (int &h : t.historyScore) h /= 2;
}

Move legalPvMove(const SearchThread &t, Board &pos, int side, int i) {
    MoveRow legal;
    genLegalMoves(pos, side, legal);
    const Move m = t.pvMoves[0][i];
    for (int j = 0; j < legal.count; j++)
        if (legal.moves[j] == m) return m;
    return 0;
}

static bool isRootMove(SearchThread &t, Move m) {
    for (int i = 0; i < t.rootMoveCount; i++)
        if (t.rootMoves[i] == m) return true;
    return false;
}

void keepRootMoves(SearchThread &t) {
    if (!t.rootMoveCount) return;
    int kept = 0;
    for (int i = 0; i < t.moveCount[0]; i++)
        if (isRootMove(t, t.moveList[0][i])) t.moveList[0][kept++] = t.moveList[0][i];
    t.moveCount[0] = kept;
}

int nullReduction(int depth, int margin) {
    int step = 0;
    while (step < 8 && nullMarginSteps[step] <= margin) step++;
    int r = (depth + 10 + step) / 4;
    return r < depth ? r : depth;
}

// Every 1024 nodes of a thread: its counts published and the clock check, and every 65536 of the
// main thread's the poll of the clock and the input.
static __attribute__((noinline)) void checkCounts(SearchThread &t) {
    publishCounts(t);
    if (t.session->clockCheck) t.session->clockCheck();
    if (t.index == 0 && (t.nodeCount & (POLL_NODES - 1)) == 0 && t.session->poll) t.session->poll();
}

// The node count with its checks; true once the search is to stop.
__attribute__((always_inline)) static inline bool countNode(SearchThread &t) {
    if ((++t.nodeCount & (PUBLISH_NODES - 1)) == 0) checkCounts(t);
    const uint64_t limit = t.session->nodeShare.load(std::memory_order_relaxed);
    if (limit && t.nodeCount + t.qNodeCount >= limit) t.session->stop = 1;
    return searchStopped(t);
}

// The fifty-move draw or one earlier occurrence of fullKey, for a position whose ply counter has
// a clock of at least 4.
__attribute__((always_inline)) static inline bool drawnByClock(const Board &pos, uint64_t fullKey, int counter) {
    const int idx = counter & PLY_MASK, clock = fiftyMoveClock(counter);
    if (clock >= 100) return true;
    const int low = idx - clock > 0 ? idx - clock : 0;
    for (int i = idx - 2; i >= low; i--)
        if (pos.repetitionKeys[i] == fullKey) return true;
    return false;
}

// What every node does first: the node count with its time and input check, and the draws inside
// the tree (fifty moves, one earlier occurrence, no mating material). True when that settles the
// node, its value in value.
__attribute__((always_inline)) static inline bool settledOnEntry(SearchThread &t, int side, int ply, uint64_t &fullKey,
                                                                 int &value) {
    const Board &pos = t.pos;
    t.pvLength[ply] = ply;
    if (ply > t.selDepth) t.selDepth = ply;
    if (ply == MAX_PLY) {
        value = staticValue(t, side);
        return true;
    }
    value = 0;
    if (countNode(t)) return true;

    fullKey = fullKeyOf(pos, side);
    if (ply > 0) {
        if (fiftyMoveClock(pos.plyCounter) >= 4) return drawnByClock(pos, fullKey, pos.plyCounter);
        if (!pos.kindMask[PAWN] && !pos.kindMask[ROOK] && !pos.kindMask[QUEEN] && bitCount(pos.sideMask[WHITE]) <= 2 &&
            bitCount(pos.sideMask[BLACK]) <= 2)
            return true;
    }
    return false;
}

// The move table's move for the position when it is legal there, else 0.
__attribute__((always_inline)) static inline Move tableMove(Board &pos, uint64_t fullKey, int side,
                                                               Bitboard checkers) {
    const Move move = probeMove(fullKey);
    return move && isLegalMove(pos, move, side, checkers) ? move : 0;
}

// A node of depth 0, without the frame of searchNode: the entry steps, then the capture search.
__attribute__((always_inline)) static inline int frontierNode(SearchThread &t, Bitboard checkers, int side, int ply,
                                                              int alpha, int beta) {
    uint64_t fullKey;
    int value;
    if (settledOnEntry(t, side, ply, fullKey, value)) return value;
    return captureSearch(t, checkers, side, ply, alpha, beta);
}

// A child of a depth-1 node that gives no check and whose capture search would stand pat by
// material at once (its side stands more than LAZY_MARGIN above its beta, -result, even after the
// move): the child's entry steps without making the move. Its value in v, false when the move
// must be made after all (the last ply, or a board so bare that the mating-material test needs
// the position after the move).
__attribute__((always_inline)) static inline bool settledUnmade(SearchThread &t, Move move, int side, int ply,
                                                                int balance, int result, int &v) {
    const Board &pos = t.pos;
    if (balance + materialGain(move) + LAZY_MARGIN >= result || ply + 1 == MAX_PLY) return false;
    const int counter = moveCaptured(move) || moveMover(move) == PAWN ? (pos.plyCounter + PLY_STEP) & PLY_MASK
                                                                      : pos.plyCounter + PLY_STEP;
    if (fiftyMoveClock(counter) < 4 && bitCount(occupancy(pos)) <= 5) return false;

    t.pvLength[ply + 1] = ply + 1;
    v = 0;
    if (countNode(t)) return true;
    if (fiftyMoveClock(counter) >= 4) {
        uint64_t key;
        int flags;
        keysAfterMove(pos, move, side, key, flags);
        if (drawnByClock(pos, fullKeyFrom(key, flags, side ^ 1), counter)) return true;
    }
    v = result;
    return true;
}

// A child of a node in the move loop.
__attribute__((always_inline)) static inline int childNode(SearchThread &t, Bitboard checkers, int side, int depth,
                                                           int ply, int alpha, int beta, int pvNode) {
    if (depth == 0) return frontierNode(t, checkers, side, ply, alpha, beta);
    return searchNode(t, checkers, side, depth, ply, alpha, beta, pvNode, 1);
}

int searchNode(SearchThread &t, Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode,
               int nullAllowed) {
    Board &pos = t.pos;
    const int opp = side ^ 1;
    const int balance = side == WHITE ? pos.material : -pos.material;
    const int idx = plyIndex(pos);

    // Entry: the horizon, the node count with its stop, the draws inside the tree.
    uint64_t fullKey;
    int settled;
    if (settledOnEntry(t, side, ply, fullKey, settled)) return settled;

    // At depth 0 the capture search takes over; it records no key and touches no table.
    if (depth == 0) return captureSearch(t, checkers, side, ply, alpha, beta);
    pos.repetitionKeys[idx] = fullKey;

    // Value table: bounds end the node or shape the null move.
    const uint64_t valueKey = valueKeyOf(pos.positionKey, pos.stateFlags, depth, side);
    int staticGuess = balance, hashValue, hashUpper;
    if (probeValue(valueKey, hashValue, hashUpper)) {
        hashValue = valueFromTable(hashValue, ply);
        if (hashUpper) {
            if (alpha >= hashValue) return alpha;
            nullAllowed = 0;
        } else if (hashValue >= beta) {
            return beta;
        }
        staticGuess = hashValue;
    }

    // Null move: pass the turn and see whether the opponent can still reach beta.
    if (!pvNode && !checkers && nullAllowed && depth > 1) {
        const int free =
            bitCount(pos.sideMask[side] & ~pos.kindMask[PAWN] & ~pinnedToInline(pos, pos.kingSquare[side], opp));
        if (free > 2) {
            const int r = nullReduction(depth, staticGuess - beta);
            const int savedFlags = pos.stateFlags;
            pos.plyCounter += PLY_STEP;
            pos.stateFlags &= CASTLE_BITS;
            const int v = -searchNode(t, 0, opp, depth - r, ply + 1, -beta, -alpha, 0, 0);
            pos.stateFlags = savedFlags;
            pos.plyCounter -= PLY_STEP;
            if (!searchStopped(t) && v >= beta) {
                storeValue(valueKey, valueToTable(v, ply), 0);
                return beta;
            }
        }
    }

    // The move tried before the list: the last principal variation at the root, else the move
    // table, filled by internal iterative deepening when empty. A table move is checked first:
    // the entry may be another position's whose key agrees in the bits the table keeps.
    Move first;
    if (ply == 0) {
        first = legalPvMove(t, pos, side, 0);
        if (t.rootMoveCount && !isRootMove(t, first)) first = 0;
        t.rootMovesBegun = 0;
    } else {
        first = tableMove(pos, fullKey, side, checkers);
        if (!first && depth > 3) {
            searchNode(t, checkers, side, depth - 3, ply, alpha, beta, pvNode, 0);
            first = tableMove(pos, fullKey, side, checkers);
        }
    }

    // Move loop: the first move, then the list in the picker's order.
    CheckSquares checks;
    findCheckSquares(pos, side, checks);
    int best = pvNode ? alpha : BELOW_EVERY_SCORE;
    int result = alpha;
    bool firstSearch = true;
    PickScores scores;
    MovePicker picker;
    startPick(t, picker, scores, checkers, side, depth, ply, pvNode, first);
    while (const Move move = nextMove(t, picker)) {
        // The move table's move, searched first, is skipped when the list brings it again.
        const int x = picker.slot;
        if (x >= 0 && move == picker.skip) continue;

        // A frontier child that would stand pat by material at once is counted without the move.
        const bool mayCheck = mayGiveCheck(move, checks);
        int v;
        if (depth == 1 && ply > 0 && !mayCheck && settledUnmade(t, move, side, ply, balance, result, v)) {
            firstSearch = false;
        } else {
            // Make the move, and start loading the child's table entries (for the depth it gets
            // unless it is in check) while its checkers are found; the capture search needs only
            // the evaluation entry.
            const uint64_t key = pos.positionKey;
            if (ply == 0) {
                t.currentRootMove = move;
                t.rootMovesBegun++;
            }
            makeSearchMove(pos, move, side);
            const bool reducible = lateQuietMove(move, x, depth, pvNode) &&
                                   !(moveMover(move) == PAWN &&
                                     !(pawnAhead[side][moveTo(move)] & pos.kindMask[PAWN] & pos.sideMask[opp]));
            const int childDepth = reducible ? depth - 2 : depth - 1;
            if (childDepth > 0) {
                __builtin_prefetch(
                    &valueTable[valueKeyOf(pos.positionKey, pos.stateFlags, childDepth, opp) & valueIndexMask]);
                __builtin_prefetch(&moveTable[fullKeyOf(pos, opp) & moveIndexMask]);
            } else {
                prefetchEvaluation(t.eval, pos.positionKey);
            }
            const Bitboard childCheckers =
                mayCheck ? (pos.kindMask[PAWN] & pos.sideMask[side] & pawnAttack[opp][pos.kingSquare[opp]]) |
                               attackersOf(pos, pos.kingSquare[opp], opp)
                         : 0;

            // Check extension, else the reduction of a late quiet move in a zero-window node
            // (not for a pawn that is passed after it).
            int extension = 0;
            bool reduced = false;
            if (childCheckers) {
                extension = 1;
                __builtin_prefetch(
                    &valueTable[valueKeyOf(pos.positionKey, pos.stateFlags, depth, opp) & valueIndexMask]);
                if (childDepth <= 0) __builtin_prefetch(&moveTable[fullKeyOf(pos, opp) & moveIndexMask]);
            } else if (reducible) {
                extension = -1;
                reduced = true;
            }

            // Principal variation search: the first move with the open window, the others with a
            // zero window, searched again without the reduction and then with the open window
            // when they beat it.
            if (pvNode && firstSearch) {
                v = -childNode(t, childCheckers, opp, depth - 1 + extension, ply + 1, -beta, -result, 1);
                if (ply == 0) t.scoreDropped = (t.iterDepth > 1 && v < t.iterScore[t.iterDepth - 1] - 40) ? 1 : 0;
            } else {
                v = -childNode(t, childCheckers, opp, depth - 1 + extension, ply + 1, -result - 1, -result, 0);
                if (reduced && v > result)
                    v = -childNode(t, childCheckers, opp, depth - 1, ply + 1, -result - 1, -result, 0);
                if (pvNode && v > result && v < beta)
                    v = -childNode(t, childCheckers, opp, depth - 1 + extension, ply + 1, -beta, -result, 1);
            }
            unmakeSearchMoveToKey(pos, move, side, key);
            firstSearch = false;
        }

        // A stopped search and a move no better than the best so far change nothing.
        if (searchStopped(t) || v <= best) continue;

        // A better move goes into the move table; a cut-off raises the history and the killer of
        // a quiet move.
        if (v > result) {
            storeMove(fullKey, move);
            result = v;
        }
        if (v >= beta) {
            if (!moveCaptured(move)) {
                raiseHistory(t, move);
                t.killerMove[ply] = move;
            }
            storeValue(valueKey, valueToTable(v, ply), 0);
            return beta;
        }
        best = v;

        // A principal variation node takes the child's variation behind its move; a move that
        // mates at once ends the node.
        if (pvNode) {
            t.pvMoves[ply][ply] = move;
            for (int j = ply + 1; j < t.pvLength[ply + 1]; j++) t.pvMoves[ply][j] = t.pvMoves[ply + 1][j];
            t.pvLength[ply] = t.pvLength[ply + 1];
            if (ply == 0 && t.iterDepth > 1 && v >= t.iterScore[t.iterDepth - 1] - 19) t.scoreDropped = 0;
            if (v == mateIn(ply + 1)) return v;
        }
    }

    // No legal move: checkmate or stalemate.
    if (picker.count == 0) return checkers ? matedIn(ply) : 0;

    // The list is done: an upper bound where no move raised alpha.
    if (!searchStopped(t)) {
        if (!pvNode) storeValue(valueKey, valueToTable(best, ply), 1);
        else if (result == alpha) storeValue(valueKey, valueToTable(alpha, ply), 1);
    }
    return result;
}

int search(SearchThread &t, const SearchCall &call) {
    return searchNode(t, call.checkers, call.side, call.depth, call.ply, call.alpha, call.beta, call.pvNode,
                      call.nullAllowed);
}

}  // namespace KESTROVA_NAMESPACE
