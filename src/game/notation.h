// Move text in (coordinate or algebraic, matched against the legal moves) and out (coordinate).
#pragma once
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

// -1: no move text; 0: no candidate matches; otherwise the Move. With expected != 0 that move is
// the only candidate. Castling texts are rewritten in place to the king move.
// Under chess960 castling is also read as the king taking its own rook ("e1h1"), and O-O and
// O-O-O name the castling of a wing from any start.
int parseMoveText(char *text, int side, Move expected);
int moveMatches(Move move, int to, int from, int kind, int promo, int hint);
// How moveText writes castling: the king to its target ("e1g1"); the king taking its own rook
// ("e1h1", as UCI's Chess960 has it; castling from another start is written so unless O-O is
// asked); O-O and O-O-O (xboard's Chess960). Set by the front ends.
enum CastlingText { CASTLING_KING_TARGET, CASTLING_TAKES_ROOK, CASTLING_O_O };
extern CastlingText castlingText;
// Writes the move in coordinate form ("e7e8q") into buf (at least 6 bytes); returns buf.
char *moveText(Move move, char *buf);

}  // namespace KESTROVA_NAMESPACE
