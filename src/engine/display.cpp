/*
 * Draws the board and the command list as text on standard output, each after ending a line left
 * open, such as the prompt. Neither function flushes, so sending the text is left to the caller.
 */
#include "engine/display.h"
#include <cstdio>
#include <cstring>
#include "board/position.h"
#include "engine/input.h"

inline namespace KESTROVA_NAMESPACE {

void printBoard() {
    const Board &pos = gameBoard;
    static const char RULE[] = " +---+---+---+---+---+---+---+---+\n";
    closeOpenLine();
    putchar('\n');
    for (int rank = 7; rank >= 0; rank--) {
        fputs(RULE, stdout);
        for (int file = 0; file < 8; file++) {
            const int square = rank * 8 + file;
            const int kind = pos.squareKind[square];
            char c = ' ';
            // Setting bit 0x20 makes an ASCII capital small for black: 'N' (0x4E) becomes 'n'
            // (0x6E).
            if (kind != EMPTY_SQUARE)
                c = pos.sideMask[WHITE] & squareBit[square] ? PIECE_LETTERS[kind] : (char)(PIECE_LETTERS[kind] | 0x20);
            printf(" | %c", c);
        }
        printf(" | %d\n", rank + 1);
    }
    fputs(RULE, stdout);
    puts("   a   b   c   d   e   f   g   h\n");
    char fen[FEN_TEXT_SIZE];
    printf("Fen: %s\nKey: %016llX\n", writeFen(pos, fen), (unsigned long long)fullKeyOf(pos, pos.sideToMove));
}

void printCommandList(const char *const *words, int count) {
    closeOpenLine();
    fputs("Commands:", stdout);
    int column = 9;
    for (int k = 0; k < count; k++) {
        const int n = (int)strlen(words[k]);
        // The space before the word counts too: at column 70 a word of 5 letters still fits, one
        // of 6 wraps.
        if (column + 1 + n > 76) {
            fputs("\n ", stdout);
            column = 1;
        }
        printf(" %s", words[k]);
        column += 1 + n;
    }
    putchar('\n');
}

}  // namespace KESTROVA_NAMESPACE
