// The opening book: games read from BOOK_FILE at start-up and on "new", pruned after every game
// move, and consulted by think while bookActive is set.
#pragma once
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

const int BOOK_GAMES = 1024;
const int BOOK_PLIES = 32;
extern const char BOOK_FILE[];
const int FOLDER_SIZE = 4096;
// The program's own folder (set at start-up, empty when unknown). BOOK_FILE is looked for in the
// working directory, then in the installed book folder, then in this folder.
extern char programFolder[FOLDER_SIZE];

extern Move bookMoves[BOOK_GAMES][BOOK_PLIES];
extern int bookSide[BOOK_GAMES];
extern int bookCount[2];
extern int bookActive;

// Reads the book, then sets the initial position (a refused one ends).
void loadBook();
// Drops the games that do not follow the move just played.
void pruneBook(Move move);
// The book move for the side to move, or 0 (and bookActive cleared) when no game is left.
Move chooseBookMove();

}  // namespace KESTROVA_NAMESPACE
