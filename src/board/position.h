// A position (the Board) and FEN loading. loadFen replaces one wholesale; toggleMove (makemove.h)
// changes it in place. The game's position is gameBoard, which the game code and the front ends
// change; each search thread works on its own copy and restores it exactly.
#pragma once
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

const int EP_BITS = 0x3F;
const int CASTLE_BITS = 0x3C0;
const int CASTLE_WK = 0x40;
const int CASTLE_BK = 0x80;
const int CASTLE_WQ = 0x100;
const int CASTLE_BQ = 0x200;
// Every bit of stateFlags: the en-passant square and the castling rights.
const int STATE_BITS = EP_BITS | CASTLE_BITS;
// Both castling rights of side.
inline int castleRightsOf(int side) { return (CASTLE_WK | CASTLE_WQ) << side; }
// A right's index in the Board's castling rows: 2 x wing + side (wing 0: the king's side, towards
// the h-file).
inline int castleIndex(int right) { return __builtin_ctz(right) - 6; }
inline int castleRightOf(int side, int wing) { return CASTLE_WK << (2 * wing + side); }
// plyCounter: the ply index in bits 0-9, the fifty-move clock from bit 10 up.
const int PLY_MASK = 0x3FF;
const int CLOCK_SHIFT = 10;
// A ply on: the ply index and the fifty-move clock both one up.
const int PLY_STEP = 1 << CLOCK_SHIFT | 1;
inline int fiftyMoveClock(int counter) { return counter >> CLOCK_SHIFT; }
const int UNDO_STACK_SIZE = 1024;

extern const char START_FEN[];

struct Board {
    Bitboard kindMask[8];
    Bitboard sideMask[2];
    // The kind on each square, kept in step with kindMask; EMPTY_SQUARE on an empty one.
    alignas(64) unsigned char squareKind[64];
    int kingSquare[2];
    uint64_t positionKey;
    int stateFlags;
    int plyCounter;
    int material;
    int sideToMove;
    // Ply index at the last loadFen: moves below it cannot be taken back.
    int setupPly;
    // Castling, filled by loadFen. castleMask: the rights a move from or to a square keeps (the
    // rooks' squares of the rights take theirs). By castleIndex: the rook's square, the squares
    // that must be empty but for king and rook, the squares the king crosses to its target (its
    // target included, its start not) and the move. freeCastling: a right stands whose king or
    // rook is not on the squares of the usual start. shredderFen: the rights were given by files.
    int castleMask[64];
    // What the rights' rooks put into positionKey at set-up (0 for the usual start's).
    uint64_t castlingKey;
    Bitboard castleEmpty[4];
    Bitboard castleCrossed[4];
    Move castleMove[4];
    unsigned char castleRook[4];
    bool freeCastling;
    bool shredderFen;
    UndoWord undoStack[UNDO_STACK_SIZE];
    uint64_t repetitionKeys[UNDO_STACK_SIZE];
};

// The game's position.
extern Board gameBoard;

inline Bitboard occupancy(const Board &pos) { return pos.sideMask[WHITE] | pos.sideMask[BLACK]; }
inline int plyIndex(const Board &pos) { return pos.plyCounter & PLY_MASK; }
// The move-table key of a position key and state flags with side to move.
inline uint64_t fullKeyFrom(uint64_t key, int flags, int side) { return key ^ zobristTable[stateKeyIndex(flags, side)]; }
inline uint64_t fullKeyOf(const Board &pos, int side) { return fullKeyFrom(pos.positionKey, pos.stateFlags, side); }

// How loadFen and the FEN tests read the castling field: false, the rights KQkq of the usual start
// (a right whose king or rook is not at home is dropped); true, Chess960's: X-FEN (KQkq for the
// outermost rook of a wing, a file letter for another) or Shredder-FEN (files only), a right
// whose king or rook is missing refused. Set by the front ends.
extern bool chess960;

void loadFen(Board &pos, const char *fen);
// Why the castling field of a FEN is refused under chess960's reading (a text for a message), or
// nullptr when it is sound or the FEN is malformed before it.
const char *castlingFault(const char *fen);
// Fills squareKind from kindMask, for code that sets the masks directly.
void fillSquareKinds(Board &pos);

// Room for the FEN writeFen gives.
const int FEN_TEXT_SIZE = 96;
// The position as a FEN (the castling rights in the notation they were given in: KQkq and X-FEN,
// or Shredder-FEN when shredderFen; the en-passant square only when it is kept: when a capture
// there is possible); returns out.
const char *writeFen(const Board &pos, char *out);

// A game that nears the end of the ply numbering is renumbered 512 plies lower, keeping its last
// positions for the repetition test and their undo words; older moves can no longer be taken back.
const int RENUMBER_AT = UNDO_STACK_SIZE - 64;
const int RENUMBER_SHIFT = 512;
void renumberGameRecord(Board &pos);

// True when the FEN is well formed and a position the engine can play safely: one king per side,
// no pawn on the first or last rank, the side not to move not in check, at most 16 pieces and 8
// pawns per side, no more promoted pieces than missing pawns, move counters that are numbers of
// at least 0 (loadFen clamps them to its ranges: the clock to 100, the full-move number to
// RENUMBER_AT's).
bool fenIsPlayable(const char *fen);
// The looser test for analysis tools: well formed, one king per side, no pawn on the first or
// last rank, material whose moves fit a move list row, the side not to move not in check, and
// the same counters.
bool fenIsWellFormed(const char *fen);

}  // namespace KESTROVA_NAMESPACE
