#include "search/search.h"
#include <cstring>
#include "board/makemove.h"
#include "eval/eval.h"
#include "movegen/generator.h"
#include "search/hashtable.h"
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
// Counts the raises of historyScore, so that a node knows when its move scores are stale.
static uint64_t historyStamp;

void clearSearchTables() {
    memset(killerMove, 0, sizeof killerMove);
    memset(historyScore, 0, sizeof historyScore);
    memset(pvMoves, 0, sizeof pvMoves);
    memset(pvLength, 0, sizeof pvLength);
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

// A move's pick key: its score above, 255 less its slot below, so that the largest key is the
// first slot holding the highest score.
// Scores are never negative: a top key below 256 tells that every slot from x on scores 0.
static inline int64_t pickKey(int score, int slot) { return (int64_t)score << 8 | (255 - slot); }
static_assert(MOVE_LIST_SIZE <= 256, "a slot fits in the low byte of a pick key");

// The first slot from x on holding the highest score, as the largest key (one pass, which
// vectorises). While the history stands at zeroStamp every slot from x on scores 0, so x is
// taken without a scan; a scan that finds only zeros sets zeroStamp.
static inline int firstBestSlot(const int64_t *key, int x, int count, uint64_t &zeroStamp) {
    if (zeroStamp == historyStamp) return x;
    int64_t top = key[x];
    for (int b = x + 1; b < count; b++) top = key[b] > top ? key[b] : top;
    if (top < 256) zeroStamp = historyStamp;
    return 255 - (int)(top & 255);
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
    const int counter = moveCaptured(move) || moveMover(move) == PAWN ? (plyCounter + 1025) & PLY_MASK : plyCounter + 1025;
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
    const int idx = plyCounter & PLY_MASK;

    uint64_t fullKey;
    int settled;
    if (settledOnEntry(side, ply, fullKey, settled)) return settled;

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
            plyCounter += 1025;
            stateFlags &= CASTLE_BITS;
            const int v = -searchNode(0, opp, depth - r, ply + 1, -beta, -alpha, 0, 0);
            stateFlags = savedFlags;
            plyCounter -= 1025;
            if (!stopSearch && v >= beta) {
                storeValue(valueKey, v, 0);
                return beta;
            }
        }
    }

    // The move tried before the list: the last principal variation at the root, else the move
    // table, filled by internal iterative deepening when empty.
    Move pendingMove, skipMove;
    if (ply == 0) {
        pendingMove = legalPvMove(side, 0);
        if (rootMoveCount && !isRootMove(pendingMove)) pendingMove = 0;
        skipMove = 0;
        rootMovesBegun = 0;
    } else {
        Move m = probeMove(fullKey);
        if (!m && depth > 3) {
            searchNode(checkers, side, depth - 3, ply, alpha, beta, pvNode, 0);
            m = probeMove(fullKey);
        }
        pendingMove = skipMove = m;
    }

    CheckSquares checks;
    findCheckSquares(side, checks);
    int best = pvNode ? alpha : -32001;
    int result = alpha;
    int i = -1, count = 0;
    bool generated = false, firstSearch = true;
    Move *list = moveList[ply];
    int fixedScore[MOVE_LIST_SIZE];
    int64_t pick[MOVE_LIST_SIZE];
    uint64_t scoredStamp = historyStamp - 1;
    // The pick for slot predictedX, made ahead while the history stood at predictedStamp.
    int predictedX = -1, predictedSlot = 0;
    uint64_t predictedStamp = 0;
    // While the history stands at zeroStamp, every slot not yet picked scores 0: the picks then go
    // in list order.
    uint64_t zeroStamp = historyStamp - 1;

    for (;;) {
        int x = i + 1;
        if (generated && x == count) break;
        Move move;
        if (pendingMove) {
            move = pendingMove;
            pendingMove = 0;
            x = i;
        } else {
            if (!generated) {
                genMoves(checkers, side, ply);
                if (ply == 0) keepRootMoves();
                count = moveCount[ply];
                generated = true;
                if (count == 0) return checkers ? ply - MATE_VALUE : 0;
                if (x == count) break;
                // The victim and killer part of each score is fixed for the node (the killer of
                // this ply changes only when the node returns).
                const Move killer = killerMove[ply];
                for (int b = 0; b < count; b++) {
                    const int victim = victimScore(moveCaptured(list[b]));
                    const int fixed = list[b] == killer && KILLER_SCORE > victim ? KILLER_SCORE : victim;
                    const int h = historyScore[list[b] & 0xFFF];
                    fixedScore[b] = fixed;
                    pick[b] = pickKey(h > fixed ? h : fixed, b);
                }
                scoredStamp = historyStamp;
            }
            // Lazy selection: captures by victim, then the killer, then history, the first of equal
            // scores in the list. History is read again only when a search below has raised some
            // of it since the last pick (the plain form scores every move left at each pick).
            if (scoredStamp != historyStamp) {
                for (int b = x; b < count; b++) {
                    const int h = historyScore[list[b] & 0xFFF];
                    pick[b] = pickKey(h > fixedScore[b] ? h : fixedScore[b], b);
                }
                scoredStamp = historyStamp;
            }
            const int bestSlot = predictedX == x && predictedStamp == historyStamp
                                     ? predictedSlot
                                     : firstBestSlot(pick, x, count, zeroStamp);
            move = list[bestSlot];
            if (bestSlot != x) {
                list[bestSlot] = list[x];
                pick[bestSlot] = (pick[x] & ~(int64_t)255) | (255 - bestSlot);
                fixedScore[bestSlot] = fixedScore[x];
            }
            // Pick the next move now, as it stands if no search below raises the history, and
            // start loading its child's table entries while this move is searched.
            if (depth > 1 && x + 1 < count) {
                predictedX = x + 1;
                predictedStamp = historyStamp;
                predictedSlot = firstBestSlot(pick, x + 1, count, zeroStamp);
                const Move next = list[predictedSlot];
                uint64_t key;
                int flags;
                keysAfterMove(next, side, key, flags);
                // Its depth as the reduction rule below gives it, less the passed-pawn exception and
                // the check extension: a wrong guess only loads an entry that is not needed.
                const bool quiet = !moveCaptured(next) && !movePromotion(next);
                const int nextDepth = predictedX > 3 && depth > 2 && !pvNode && quiet ? depth - 2 : depth - 1;
                if (nextDepth > 0) {
                    __builtin_prefetch(&valueTable[valueKeyOf(key, flags, nextDepth, opp) & valueIndexMask]);
                    __builtin_prefetch(&moveTable[fullKeyFrom(key, flags, opp) & moveIndexMask]);
                }
            }
            if (skipMove && move == skipMove) {
                i = x;
                continue;
            }
        }

        // A frontier child that would stand pat by material at once is counted without the move.
        const bool mayCheck = mayGiveCheck(move, checks);
        int v;
        if (depth == 1 && ply > 0 && !mayCheck && settledUnmade(move, side, ply, balance, result, v)) {
            firstSearch = false;
        } else {
            const uint64_t key = positionKey;
            if (ply == 0) {
                currentRootMove = move;
                rootMovesBegun++;
            }
            makeSearchMove(move, side);
            // Late quiet moves in zero-window nodes are reduced unless they leave a passed pawn (or
            // give check, which extends instead).
            const bool reducible =
                x > 3 && depth > 2 && !pvNode && !moveCaptured(move) && !movePromotion(move) &&
                !(moveMover(move) == PAWN && !(pawnAhead[side][moveTo(move)] & kindMask[PAWN] & sideMask[opp]));
            // Start loading the child's table entries (for the depth it gets unless it is in check)
            // while its checkers are found; the capture search needs only the evaluation entry.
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

            // Check extension, else the reduction.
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

        if (stopSearch || v <= best) {
            i = x;
            continue;
        }
        if (v > result) {
            storeMove(fullKey, move);
            result = v;
        }
        if (v >= beta) {
            if (!moveCaptured(move)) {
                historyScore[move & 0xFFF]++;
                historyStamp++;
                killerMove[ply] = move;
            }
            storeValue(valueKey, v, 0);
            return beta;
        }
        best = v;
        i = x;
        if (pvNode) {
            pvMoves[ply][ply] = move;
            for (int j = ply + 1; j < pvLength[ply + 1]; j++) pvMoves[ply][j] = pvMoves[ply + 1][j];
            pvLength[ply] = pvLength[ply + 1];
            if (ply == 0 && iterDepth > 1 && v >= iterScore[iterDepth - 1] - 19) scoreDropped = 0;
            if (v == 31999 - ply) return v;
        }
    }

    if (!stopSearch) {
        if (!pvNode) storeValue(valueKey, best, 1);
        else if (result == alpha) storeValue(valueKey, alpha, 1);
    }
    return result;
}

}  // namespace KESTROVA_NAMESPACE
