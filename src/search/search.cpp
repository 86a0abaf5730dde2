#include "search/search.h"
#include <cstring>
#include "board/makemove.h"
#include "eval/eval.h"
#include "movegen/generator.h"
#include "search/hashtable.h"
#include "search/movepick.h"
#include "search/searchmove.h"

inline namespace KESTROVA_NAMESPACE {

const int nullMarginSteps[8] = {4, 13, 43, 149, 519, 1809, 6311, 22027};

Move pvMoves[64][64];
int pvLength[64];
Move killerMove[KILLER_SLOTS];
int historyScore[4096];
int scoreDropped;
int iterDepth;
int iterScore[64];
int stopSearch;
uint64_t nodeCount;
uint64_t qNodeCount;
uint64_t nodeLimit;
void (*pollHook)();
Move rootMoves[MOVE_LIST_SIZE];
int rootMoveCount;
Move currentRootMove;
int rootMovesBegun;
int selDepth;

void clearSearchTables() {
    memset(killerMove, 0, sizeof killerMove);
    memset(historyScore, 0, sizeof historyScore);
    memset(pvMoves, 0, sizeof pvMoves);
    memset(pvLength, 0, sizeof pvLength);
}

void resetSearchState() {
    stopSearch = 0;
    nodeCount = 0;
    qNodeCount = 0;
    evalCount = 0;
    iterDepth = 0;
    iterScore[0] = 0;
    scoreDropped = 0;
    selDepth = 0;
}

Move legalPvMove(int side, int i) {
    genMoves(checkersOf(kingSquare[side], side), side, 0);
    const Move m = pvMoves[0][i];
    for (int j = 0; j < moveCount[0]; j++)
        if (moveList[0][j] == m) return m;
    return 0;
}

static bool isRootMove(Move m) {
    for (int i = 0; i < rootMoveCount; i++)
        if (rootMoves[i] == m) return true;
    return false;
}

void keepRootMoves() {
    if (!rootMoveCount) return;
    int kept = 0;
    for (int i = 0; i < moveCount[0]; i++)
        if (isRootMove(moveList[0][i])) moveList[0][kept++] = moveList[0][i];
    moveCount[0] = kept;
}

int nullReduction(int depth, int margin) {
    int step = 0;
    while (step < 8 && nullMarginSteps[step] <= margin) step++;
    int r = (depth + 10 + step) / 4;
    return r < depth ? r : depth;
}

// The node count with its time and input check; true once the search is to stop.
__attribute__((always_inline)) static inline bool countNode() {
    if ((++nodeCount & 0xFFFF) == 0 && pollHook) pollHook();
    if (nodeLimit && nodeCount + qNodeCount >= nodeLimit) stopSearch = 1;
    return stopSearch;
}

// The fifty-move draw or one earlier occurrence of fullKey, for a position whose ply counter has
// a clock of at least 4.
__attribute__((always_inline)) static inline bool drawnByClock(uint64_t fullKey, int counter) {
    const int idx = counter & PLY_MASK, clock = counter >> 10;
    if (clock >= 100) return true;
    const int low = idx - clock > 0 ? idx - clock : 0;
    for (int i = idx - 2; i >= low; i--)
        if (repetitionKeys[i] == fullKey) return true;
    return false;
}

// What every node does first: the node count with its time and input check, and the draws inside
// the tree (fifty moves, one earlier occurrence, no mating material). True when that settles the
// node, its value in value.
__attribute__((always_inline)) static inline bool settledOnEntry(int side, int ply, uint64_t &fullKey, int &value) {
    pvLength[ply] = ply;
    if (ply > selDepth) selDepth = ply;
    if (ply == MAX_PLY) {
        value = evaluate(side) + (side == WHITE ? material : -material);
        return true;
    }
    value = 0;
    if (countNode()) return true;

    fullKey = fullKeyOf(side);
    if (ply > 0) {
        if (plyCounter >> 10 >= 4) return drawnByClock(fullKey, plyCounter);
        if (!kindMask[PAWN] && !kindMask[ROOK] && !kindMask[QUEEN] && bitCount(sideMask[WHITE]) <= 2 &&
            bitCount(sideMask[BLACK]) <= 2)
            return true;
    }
    return false;
}

// A node of depth 0, without the frame of searchNode: the entry steps, then the capture search.
__attribute__((always_inline)) static inline int frontierNode(Bitboard checkers, int side, int ply, int alpha, int beta) {
    uint64_t fullKey;
    int value;
    if (settledOnEntry(side, ply, fullKey, value)) return value;
    return captureSearch(checkers, side, ply, alpha, beta);
}

// A child of a depth-1 node that gives no check and whose capture search would stand pat by
// material at once (its side stands more than LAZY_MARGIN above its beta, -result, even after the
// move): the child's entry steps without making the move. Its value in v, false when the move
// must be made after all (the last ply, or a board so bare that the mating-material test needs
// the position after the move).
__attribute__((always_inline)) static inline bool settledUnmade(Move move, int side, int ply, int balance, int result, int &v) {
    if (balance + materialGain(move) + LAZY_MARGIN >= result || ply + 1 == MAX_PLY) return false;
    const int counter = moveCaptured(move) || moveMover(move) == PAWN ? (plyCounter + PLY_STEP) & PLY_MASK : plyCounter + PLY_STEP;
    if (counter >> 10 < 4 && bitCount(occupancy()) <= 5) return false;

    pvLength[ply + 1] = ply + 1;
    v = 0;
    if (countNode()) return true;
    if (counter >> 10 >= 4) {
        uint64_t key;
        int flags;
        keysAfterMove(move, side, key, flags);
        if (drawnByClock(fullKeyFrom(key, flags, side ^ 1), counter)) return true;
    }
    v = result;
    return true;
}

// A child of a node in the move loop.
__attribute__((always_inline)) static inline int childNode(Bitboard checkers, int side, int depth, int ply, int alpha,
                                                          int beta, int pvNode) {
    if (depth == 0) return frontierNode(checkers, side, ply, alpha, beta);
    return searchNode(checkers, side, depth, ply, alpha, beta, pvNode, 1);
}

int searchNode(Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode, int nullAllowed) {
    const int opp = side ^ 1;
    const int balance = side == WHITE ? material : -material;
    const int idx = plyIndex();

    // Entry: the horizon, the node count with its stop, the draws inside the tree.
    uint64_t fullKey;
    int settled;
    if (settledOnEntry(side, ply, fullKey, settled)) return settled;

    // At depth 0 the capture search takes over; it records no key and touches no table.
    if (depth == 0) return captureSearch(checkers, side, ply, alpha, beta);
    repetitionKeys[idx] = fullKey;

    // Value table: bounds end the node or shape the null move.
    const uint64_t valueKey = valueKeyOf(positionKey, stateFlags, depth, side);
    int staticGuess = balance, hashValue, hashUpper;
    if (probeValue(valueKey, hashValue, hashUpper)) {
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
        const int free = bitCount(sideMask[side] & ~kindMask[PAWN] & ~pinnedToInline(kingSquare[side], opp));
        if (free > 2) {
            const int r = nullReduction(depth, staticGuess - beta);
            const int savedFlags = stateFlags;
            plyCounter += PLY_STEP;
            stateFlags &= CASTLE_BITS;
            const int v = -searchNode(0, opp, depth - r, ply + 1, -beta, -alpha, 0, 0);
            stateFlags = savedFlags;
            plyCounter -= PLY_STEP;
            if (!stopSearch && v >= beta) {
                storeValue(valueKey, v, 0);
                return beta;
            }
        }
    }

    // The move tried before the list: the last principal variation at the root, else the move
    // table, filled by internal iterative deepening when empty.
    Move first;
    if (ply == 0) {
        first = legalPvMove(side, 0);
        if (rootMoveCount && !isRootMove(first)) first = 0;
        rootMovesBegun = 0;
    } else {
        first = probeMove(fullKey);
        if (!first && depth > 3) {
            searchNode(checkers, side, depth - 3, ply, alpha, beta, pvNode, 0);
            first = probeMove(fullKey);
        }
    }

    // Move loop: the first move, then the list in the picker's order.
    CheckSquares checks;
    findCheckSquares(side, checks);
    int best = pvNode ? alpha : BELOW_EVERY_SCORE;
    int result = alpha;
    bool firstSearch = true;
    PickScores scores;
    MovePicker picker;
    startPick(picker, scores, checkers, side, depth, ply, pvNode, first);
    while (const Move move = nextMove(picker)) {
        // The move table's move, searched first, is skipped when the list brings it again.
        const int x = picker.slot;
        if (x >= 0 && move == picker.skip) continue;

        // A frontier child that would stand pat by material at once is counted without the move.
        const bool mayCheck = mayGiveCheck(move, checks);
        int v;
        if (depth == 1 && ply > 0 && !mayCheck && settledUnmade(move, side, ply, balance, result, v)) {
            firstSearch = false;
        } else {
            // Make the move, and start loading the child's table entries (for the depth it gets
            // unless it is in check) while its checkers are found; the capture search needs only
            // the evaluation entry.
            const uint64_t key = positionKey;
            if (ply == 0) {
                currentRootMove = move;
                rootMovesBegun++;
            }
            makeSearchMove(move, side);
            const bool reducible =
                x > 3 && depth > 2 && !pvNode && !moveCaptured(move) && !movePromotion(move) &&
                !(moveMover(move) == PAWN && !(pawnAhead[side][moveTo(move)] & kindMask[PAWN] & sideMask[opp]));
            const int childDepth = reducible ? depth - 2 : depth - 1;
            if (childDepth > 0) {
                __builtin_prefetch(&valueTable[valueKeyOf(positionKey, stateFlags, childDepth, opp) & valueIndexMask]);
                __builtin_prefetch(&moveTable[fullKeyOf(opp) & moveIndexMask]);
            } else {
                prefetchEvaluation(positionKey);
            }
            const Bitboard childCheckers =
                mayCheck ? (kindMask[PAWN] & sideMask[side] & pawnAttack[opp][kingSquare[opp]]) |
                               attackersOf(kingSquare[opp], opp)
                         : 0;

            // Check extension, else the reduction of a late quiet move in a zero-window node
            // (not for a pawn that is passed after it).
            int extension = 0;
            bool reduced = false;
            if (childCheckers) {
                extension = 1;
                __builtin_prefetch(&valueTable[valueKeyOf(positionKey, stateFlags, depth, opp) & valueIndexMask]);
                if (childDepth <= 0) __builtin_prefetch(&moveTable[fullKeyOf(opp) & moveIndexMask]);
            } else if (reducible) {
                extension = -1;
                reduced = true;
            }

            // Principal variation search: the first move with the open window, the others with a
            // zero window, searched again without the reduction and then with the open window
            // when they beat it.
            if (pvNode && firstSearch) {
                v = -childNode(childCheckers, opp, depth - 1 + extension, ply + 1, -beta, -result, 1);
                if (ply == 0) scoreDropped = (iterDepth > 1 && v < iterScore[iterDepth - 1] - 40) ? 1 : 0;
            } else {
                v = -childNode(childCheckers, opp, depth - 1 + extension, ply + 1, -result - 1, -result, 0);
                if (reduced && v > result) v = -childNode(childCheckers, opp, depth - 1, ply + 1, -result - 1, -result, 0);
                if (pvNode && v > result && v < beta)
                    v = -childNode(childCheckers, opp, depth - 1 + extension, ply + 1, -beta, -result, 1);
            }
            unmakeSearchMoveToKey(move, side, key);
            firstSearch = false;
        }

        // A stopped search and a move no better than the best so far change nothing.
        if (stopSearch || v <= best) continue;

        // A better move goes into the move table; a cut-off raises the history and the killer of
        // a quiet move.
        if (v > result) {
            storeMove(fullKey, move);
            result = v;
        }
        if (v >= beta) {
            if (!moveCaptured(move)) {
                raiseHistory(move);
                killerMove[ply] = move;
            }
            storeValue(valueKey, v, 0);
            return beta;
        }
        best = v;

        // A principal variation node takes the child's variation behind its move; a move that
        // mates at once ends the node.
        if (pvNode) {
            pvMoves[ply][ply] = move;
            for (int j = ply + 1; j < pvLength[ply + 1]; j++) pvMoves[ply][j] = pvMoves[ply + 1][j];
            pvLength[ply] = pvLength[ply + 1];
            if (ply == 0 && iterDepth > 1 && v >= iterScore[iterDepth - 1] - 19) scoreDropped = 0;
            if (v == mateIn(ply + 1)) return v;
        }
    }

    // No legal move: checkmate or stalemate.
    if (picker.count == 0) return checkers ? matedIn(ply) : 0;

    // The list is done: an upper bound where no move raised alpha.
    if (!stopSearch) {
        if (!pvNode) storeValue(valueKey, best, 1);
        else if (result == alpha) storeValue(valueKey, alpha, 1);
    }
    return result;
}

int search(const SearchCall &call) {
    return searchNode(call.checkers, call.side, call.depth, call.ply, call.alpha, call.beta, call.pvNode, call.nullAllowed);
}

}  // namespace KESTROVA_NAMESPACE
