// The one game position (the Board) and FEN loading. loadFen replaces it wholesale; toggleMove
// (makemove.h) changes it in place for the game and both searches, which restore it exactly.
#pragma once
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

const int EP_BITS = 0x3F;
const int CASTLE_BITS = 0x3C0;
const int CASTLE_WK = 0x40;
const int CASTLE_BK = 0x80;
const int CASTLE_WQ = 0x100;
const int CASTLE_BQ = 0x200;
// Both castling rights of side.
inline int castleRightsOf(int side) { return (CASTLE_WK | CASTLE_WQ) << side; }
const int PLY_MASK = 0x3FF;
// A ply on: the ply index (bits 0-9) and the fifty-move clock (bits 10 up) both one up.
const int PLY_STEP = 1025;
const int UNDO_STACK_SIZE = 1024;

extern const char START_FEN[];

extern Bitboard kindMask[8];
extern Bitboard sideMask[2];
// The kind on each square, kept in step with kindMask; EMPTY_SQUARE on an empty one.
extern unsigned char squareKind[64];
extern int kingSquare[2];
extern uint64_t positionKey;
extern int stateFlags;
extern int plyCounter;
extern int material;
extern int sideToMove;
extern UndoWord undoStack[UNDO_STACK_SIZE];
extern uint64_t repetitionKeys[UNDO_STACK_SIZE];
// Ply index at the last loadFen: moves below it cannot be taken back.
extern int setupPly;

inline Bitboard occupancy() { return sideMask[WHITE] | sideMask[BLACK]; }
inline int plyIndex() { return plyCounter & PLY_MASK; }
// The move-table key of a position key and state flags with side to move.
inline uint64_t fullKeyFrom(uint64_t key, int flags, int side) { return key ^ zobristTable[(side << 11) | 0x400 | flags]; }
inline uint64_t fullKeyOf(int side) { return fullKeyFrom(positionKey, stateFlags, side); }

void loadFen(const char *fen);
// Fills squareKind from kindMask, for code that sets the masks directly.
void fillSquareKinds();

// A game that nears the end of the ply numbering is renumbered 512 plies lower, keeping its last
// positions for the repetition test and their undo words; older moves can no longer be taken back.
const int RENUMBER_AT = UNDO_STACK_SIZE - 64;
const int RENUMBER_SHIFT = 512;
void renumberGameRecord();

// True when the FEN is well formed and a position the engine can play safely: one king per side,
// the side not to move not in check, at most 16 pieces and 8 pawns per side, no more
// promoted pieces than missing pawns, a clock of at most 100 and a ply index with 64 plies of room below 1024.
bool fenIsPlayable(const char *fen);
// The looser test for analysis tools: well formed, one king per side, material whose moves fit a
// move list row,
// the side not to move not in check, a clock below 128 and the same ply-index room.
bool fenIsWellFormed(const char *fen);

}  // namespace KESTROVA_NAMESPACE
