// A copy of every Board field but the stacks, to check that code leaves a position as it found it.
#pragma once
#include <cstring>
#include "board/position.h"

// A Board field that is to be checked needs a member here, a copy in takeSnapshot and a term in
// sameBoard; without the last, a change in it goes unseen.
struct BoardSnapshot {
    Bitboard kinds[8];
    Bitboard sides[2];
    unsigned char squareKinds[64];
    int kings[2];
    uint64_t key;
    int flags;
    int ply;
    int materialSum;
    int toMove;
    int setup;
};

inline BoardSnapshot takeSnapshot(const Board &pos) {
    BoardSnapshot s;
    memset(&s, 0, sizeof s);
    // The byte counts come from the snapshot's arrays, so these must match Board's in length:
    // longer ones would read past the source, shorter ones leave entries uncompared.
    memcpy(s.kinds, pos.kindMask, sizeof s.kinds);
    memcpy(s.sides, pos.sideMask, sizeof s.sides);
    memcpy(s.squareKinds, pos.squareKind, sizeof s.squareKinds);
    s.kings[0] = pos.kingSquare[0];
    s.kings[1] = pos.kingSquare[1];
    s.key = pos.positionKey;
    s.flags = pos.stateFlags;
    s.ply = pos.plyCounter;
    s.materialSum = pos.material;
    s.toMove = pos.sideToMove;
    s.setup = pos.setupPly;
    return s;
}

// Compares member by member, so bytes of padding between them never decide the result.
inline bool sameBoard(const BoardSnapshot &a, const BoardSnapshot &b) {
    return memcmp(a.kinds, b.kinds, sizeof a.kinds) == 0 && memcmp(a.sides, b.sides, sizeof a.sides) == 0 &&
           memcmp(a.squareKinds, b.squareKinds, sizeof a.squareKinds) == 0 &&
           a.kings[0] == b.kings[0] && a.kings[1] == b.kings[1] && a.key == b.key && a.flags == b.flags &&
           a.ply == b.ply && a.materialSum == b.materialSum && a.toMove == b.toMove && a.setup == b.setup;
}
