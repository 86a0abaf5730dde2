// What a person at a terminal asks for in either protocol: the board drawn with its FEN and key
// ("d"), and the list of the protocol's commands ("help").
#pragma once
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

// Draws the game's position, white at the bottom, then its FEN and its key.
void printBoard();
// Prints "Commands:" and each word of words (count of them), wrapped at about 76 characters.
void printCommandList(const char *const *words, int count);

}  // namespace KESTROVA_NAMESPACE
