#include "game/book.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "board/position.h"
#include "game/gamemove.h"
#include "game/notation.h"
#include "game/text.h"

inline namespace KESTROVA_NAMESPACE {

const char BOOK_FILE[] = "kesbook.pgn";
// Where the book is installed (the build names it; none when built without it).
#ifndef KESTROVA_BOOK_DIR
#define KESTROVA_BOOK_DIR ""
#endif
char programFolder[FOLDER_SIZE];

Move bookMoves[BOOK_GAMES][BOOK_PLIES];
int bookSide[BOOK_GAMES];
int bookCount[2];
int bookActive;

const int WORD_SIZE = 64;

// Copies the next blank-separated word at text into word (cut to WORD_SIZE - 1 characters);
// returns the word's full length in the text, 0 when there is none.
static size_t nextWord(const char *text, char *word) {
    while (isBlank(*text)) text++;
    size_t n = 0;
    while (text[n] && !isBlank(text[n])) n++;
    size_t kept = n < (size_t)WORD_SIZE - 1 ? n : (size_t)WORD_SIZE - 1;
    memcpy(word, text, kept);
    word[kept] = 0;
    return n;
}

// Splits like "%s %s"; len1 and len2 are the words' full lengths. Returns the number of words.
static int splitPair(const char *text, char *w1, size_t &len1, char *w2, size_t &len2) {
    w1[0] = w2[0] = 0;
    len2 = 0;
    while (isBlank(*text)) text++;
    len1 = nextWord(text, w1);
    if (!len1) return 0;
    text += len1;
    while (isBlank(*text)) text++;
    len2 = nextWord(text, w2);
    return len2 ? 2 : 1;
}

// Plays a move text of the book game on the board when it is a legal move: the board alone, so
// that reading the book leaves the search's tables as they are and tells the controller nothing.
static bool playBookMove(char *text, int side, Move &move) {
    const int m = parseMoveText(text, side, 0);
    if (m <= 0) return false;
    move = (Move)m;
    recordGameMove(move);
    return true;
}

static void readBookGame(const char *line, int g) {
    loadFen(gameBoard, START_FEN);
    int k = 0;
    size_t pos = 0, lineLength = strlen(line);
    char w1[WORD_SIZE], w2[WORD_SIZE], text[WORD_SIZE + 2];
    for (;;) {
        size_t len1, len2;
        int words = pos < lineLength ? splitPair(line + pos, w1, len1, w2, len2) : 0;
        if (words < 1 || w1[0] < '1' || w1[0] > '9') break;
        // The white move is the text after the first dot, up to the next dot.
        if (sscanf(w1, "%*[^.].%63[^.]", text) != 1) break;
        if (!playBookMove(text, WHITE, bookMoves[g][k])) break;
        k++;
        if (k == BOOK_PLIES) break;
        if (words < 2 || w2[0] == '*') break;
        strcpy(text, w2);
        if (!playBookMove(text, BLACK, bookMoves[g][k])) break;
        k++;
        if (k == BOOK_PLIES) break;
        pos += len1 + len2 + 2;
    }
    if (k < BOOK_PLIES) bookMoves[g][k] = 0;
    if (k > 0 && bookSide[g] < 2) bookCount[bookSide[g]]++;
    if (k == 0) bookSide[g] = 2;
}

static FILE *openBook() {
    FILE *file = fopen(BOOK_FILE, "r");
    const char *const folders[] = {KESTROVA_BOOK_DIR, programFolder};
    for (const char *folder : folders) {
        if (file || !*folder) continue;
        char path[FOLDER_SIZE + sizeof BOOK_FILE + 1];
        const char last = folder[strlen(folder) - 1];
        snprintf(path, sizeof path, "%s%s%s", folder, last == '/' || last == '\\' ? "" : "/", BOOK_FILE);
        file = fopen(path, "r");
    }
    return file;
}

void loadBook() {
    // The book's games are played from the initial position, which also ends a refused one.
    positionRefused = 0;
    bookActive = 0;
    FILE *file = openBook();
    bookCount[WHITE] = bookCount[BLACK] = 0;
    for (int g = 0; g < BOOK_GAMES; g++) bookSide[g] = 2;
    if (file) {
        char line[256];
        int g = 0;
        while (g < BOOK_GAMES && fgets(line, 255, file)) {
            if (line[0] == '[') {
                char tag[WORD_SIZE], value[WORD_SIZE];
                size_t tagLength = nextWord(line, tag);
                nextWord(line + tagLength, value);
                if (strncmp(value, "\"Kestrov", 8) == 0) bookSide[g] = strncmp(tag, "[Black", 6) == 0 ? BLACK : WHITE;
            } else if (line[0] == '1') {
                readBookGame(line, g);
                g++;
            }
        }
        // Tags after the last game name no game.
        if (g < BOOK_GAMES) bookSide[g] = 2;
        fclose(file);
    }
    loadFen(gameBoard, START_FEN);
    if (bookCount[WHITE] > 0 || bookCount[BLACK] > 0) bookActive = 1;
}

void pruneBook(Move move) {
    const int p = plyIndex(gameBoard);
    for (int g = 0; g < BOOK_GAMES; g++) {
        int s = bookSide[g];
        if (s > 1) continue;
        if (p < BOOK_PLIES && p >= 1 && bookMoves[g][p - 1] == move && bookMoves[g][p] != 0) continue;
        bookCount[s]--;
        bookSide[g] = 2;
    }
}

Move chooseBookMove() {
    const int s = gameBoard.sideToMove, p = plyIndex(gameBoard);
    if (bookCount[s] == 0 || p >= BOOK_PLIES) {
        bookActive = 0;
        return 0;
    }
    int r = rand() % bookCount[s];
    for (int g = 0, n = 0; g < BOOK_GAMES; g++) {
        if (bookSide[g] != s) continue;
        if (n++ == r) return bookMoves[g][p];
    }
    bookActive = 0;
    return 0;
}

}  // namespace KESTROVA_NAMESPACE
