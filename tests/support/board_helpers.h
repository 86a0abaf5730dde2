// Small helpers shared by the unit tests: tables, square names, move names.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/tables.h"
#include "game/notation.h"
#include "movegen/generator.h"

inline Square sq(const char *name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// "b3 c2" -> the set of those squares.
inline Bitboard squares(const char *names) {
    Bitboard b = 0;
    for (const char *c = names; *c;) {
        if (*c == ' ') {
            c++;
            continue;
        }
        b |= 1ull << sq(c);
        c += 2;
    }
    return b;
}

// The coordinate text of a move ("e7e8q").
inline std::string moveName(Move m) {
    char buf[6];
    return moveText(m, buf);
}

// The legal move of side with this coordinate text ("e1g1", "b2a1n"), or 0.
inline Move legalMoveNamed(const std::string &text, int side) {
    MoveRow legal;
    genLegalMoves(gameBoard, side, legal);
    for (int i = 0; i < legal.count; i++)
        if (moveName(legal.moves[i]) == text) return legal.moves[i];
    return 0;
}

// Plays the coordinate moves on the board from fen; false at the first illegal one.
inline bool playMoves(const std::string &fen, const std::vector<std::string> &moves) {
    loadFen(gameBoard, fen.c_str());
    for (const std::string &m : moves) {
        char text[64];
        snprintf(text, sizeof text, "%s", m.c_str());
        const int move = parseMoveText(text, gameBoard.sideToMove, 0);
        if (move <= 0) return false;
        makeMove(gameBoard, (Move)move, gameBoard.sideToMove);
        gameBoard.sideToMove ^= 1;
    }
    return true;
}
