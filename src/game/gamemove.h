// Playing a move on the game board, with the adjudication of the result, and setting up a
// position. Owns the game's state flags below; the engine core sets pondering and ponderMove,
// setUpPosition and the book set positionRefused.
#pragma once
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

// Set while the board holds the expected reply of a ponder search: game moves are then played
// without adjudication.
extern int pondering;
// The expected reply on the board while pondering (0 when none).
extern Move ponderMove;
// Set while a refused position stands: moves are refused and the engine does not think.
extern int positionRefused;
// Where result lines and complaints about move text go (text ends in its line end). The front
// end installs its own; the default writes standard output.
extern void (*gameMessage)(const char *text);

enum GameResult {
    GAME_ON = 0,
    DRAW_REPETITION = 1,
    DRAW_FIFTY = 2,
    DRAW_MATERIAL = 3,
    STALEMATE = 4,
    WHITE_MATED = 5,
    BLACK_MATED = 6
};

// move must be legal for the side to move. While pondering nothing is announced and only a side
// without a legal move ends the game (the draws by rule are not adjudicated).
GameResult playGameMove(Move move);
// The board part of playGameMove alone: the move made, the game's record and the book's pruning,
// neither the search's tables nor the adjudication. What the book's reading plays its games with.
void recordGameMove(Move move);
// Sends a result line, on a line of its own.
void announceResult(const char *result);
// Plays a move text of side when it is a legal move: returns true with the GameResult of the move
// in result. Else complains and returns false. parsed receives the parse result (Move, 0 or -1).
bool tryUserMove(char *text, int side, int &parsed, GameResult &result);
// Sets up the FEN when it is playable (the book goes off) and clears positionRefused; else sets
// positionRefused and returns false.
bool setUpPosition(const char *fen);

}  // namespace KESTROVA_NAMESPACE
