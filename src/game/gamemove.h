// Playing a move on the game board, with the adjudication of the result.
#pragma once
#include "board/tables.h"

enum GameResult {
    GAME_ON = 0,
    DRAW_REPETITION = 1,
    DRAW_FIFTY = 2,
    DRAW_MATERIAL = 3,
    STALEMATE = 4,
    WHITE_MATED = 5,
    BLACK_MATED = 6
};

// move must be legal for the side to move. While pondering only 1 (no legal reply) or 0.
int playGameMove(Move move);
