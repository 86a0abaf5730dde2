/*
 * Translates between move text and Move values. Reading first reduces the text to a target, an
 * origin or a piece kind, a promotion and a one-character hint, then compares these with expected
 * or with the legal moves of gameBoard, so a move returned is always one of those candidates.
 * Writing gives coordinates, with castling spelt as castlingText asks.
 */
#include "game/notation.h"
#include <cstring>
#include "board/makemove.h"
#include "movegen/generator.h"

inline namespace KESTROVA_NAMESPACE {

CastlingText castlingText = CASTLING_KING_TARGET;

static bool isFile(unsigned char c) { return c >= 'a' && c <= 'h'; }
static bool isRank(unsigned char c) { return c >= '1' && c <= '8'; }

// An origin square, when given, replaces the test of the mover's kind: coordinate text such as
// "g1f3" names no piece, so its kind still reads PAWN. A promo of 0 accepts any promotion, which
// leaves the choice to the order of the candidates.
int moveMatches(Move move, int to, int from, int kind, int promo, int hint) {
    if (moveTo(move) != to) return 0;
    if (from >= 0) {
        if (moveFrom(move) != from) return 0;
    } else if (moveMover(move) != kind) {
        return 0;
    }
    if (hint >= 'a' && hint <= 'h' && (moveFrom(move) & 7) != hint - 'a') return 0;
    if (hint >= '1' && hint <= '8' && (moveFrom(move) >> 3) != hint - '1') return 0;
    if (promo && movePromotion(move) != promo) return 0;
    return 1;
}

// The castling move of a wing (0: the king's) among the legal moves, or expected when it is one.
static int castlingOfWing(int wing, int side, Move expected) {
    MoveRow legal;
    if (expected) {
        legal.moves[0] = expected;
        legal.count = 1;
    } else {
        genLegalMoves(gameBoard, side, legal);
    }
    for (int i = 0; i < legal.count; i++) {
        const Move m = legal.moves[i];
        if (isCastlingMove(m) && (castlingRookFrom(m) < moveFrom(m)) == (wing == 1)) return (int)m;
    }
    return 0;
}

// Whether a castling move is the coordinate text's king taking its rook.
static bool takesOwnRook(Move m, int from, int to) {
    return from == moveFrom(m) && isCastlingMove(m) && to == castlingRookFrom(m);
}

int parseMoveText(char *text, int side, Move expected) {
    // From another start, O-O and O-O-O are the castling of their wing.
    if (gameBoard.freeCastling && strncmp(text, "O-O", 3) == 0) {
        const int wing = strncmp(text, "O-O-O", 5) == 0 ? 1 : 0;
        const unsigned char after = (unsigned char)text[wing ? 5 : 3];
        if (after < '0' || after >= 0x80 || after == '+' || after == '#') return castlingOfWing(wing, side, expected);
    }
    // Castling texts become the king move to the c- or g-file of the home rank.
    if (strncmp(text, "O-O-O", 5) == 0) {
        // The longer text is tested first because O-O is its prefix. The three new characters and
        // their NUL fit in the space of either.
        strcpy(text, side == WHITE ? "Kc1" : "Kc8");
    } else if (strncmp(text, "O-O", 3) == 0) {
        strcpy(text, side == WHITE ? "Kg1" : "Kg8");
    }

    const unsigned char *c = (const unsigned char *)text;
    int kind = PAWN, hint = 0;
    if (*c >= 'A' && *c <= 'Z') {
        kind = pieceLetterKind(*c);
        if (!kind) return -1;
        c++;
    }
    if (*c == 'x') c++;
    if (isRank(*c)) {
        hint = *c++;
        if (*c == 'x') c++;
    }
    if (!isFile(*c)) return -1;
    // The first file letter is the target's or a hint, which only the next character settles: in
    // "exd5" the e becomes the hint and d the target file, giving square 3 + 8 * 4 = 35.
    int firstFile = *c++;
    if (*c == 'x') c++;
    int targetFile = firstFile;
    if (isFile(*c)) {
        hint = firstFile;
        targetFile = *c++;
    }
    if (!isRank(*c)) return -1;
    int square = (targetFile - 'a') + 8 * (*c++ - '1');

    int to, from, promo;
    // A character below '0' (the end, a blank, '+' or '#') closes an algebraic text. "e2e4"
    // reaches the last branch instead, where the square already read, 12, becomes the origin and
    // 28 the target.
    if (*c < '0' || *c >= 0x80) {
        to = square;
        from = -1;
        promo = 0;
    } else if (*c == '=') {
        to = square;
        from = -1;
        promo = pieceLetterKind(c[1]);
    } else {
        from = square;
        if (!isFile(c[0]) || !isRank(c[1])) return -1;
        to = (c[0] - 'a') + 8 * (c[1] - '1');
        promo = pieceLetterKind(c[2]);
    }

    const bool rookTaken = chess960 && from >= 0 && !promo;
    if (expected)
        return moveMatches(expected, to, from, kind, promo, hint) || (rookTaken && takesOwnRook(expected, from, to))
                   ? (int)expected
                   : 0;
    MoveRow legal;
    genLegalMoves(gameBoard, side, legal);
    for (int i = 0; i < legal.count; i++)
        if (moveMatches(legal.moves[i], to, from, kind, promo, hint) ||
            (rookTaken && takesOwnRook(legal.moves[i], from, to)))
            return (int)legal.moves[i];
    return 0;
}

char *moveText(Move move, char *buf) {
    int from = moveFrom(move), to = moveTo(move), promo = moveMover(move) == PAWN ? movePromotion(move) : 0;
    if (castlingText != CASTLING_KING_TARGET && isCastlingMove(move)) {
        to = castlingRookFrom(move);
        // "O-O-O" with its NUL fills all six bytes that buf must have.
        if (castlingText == CASTLING_O_O) return strcpy(buf, to > from ? "O-O" : "O-O-O");
    }
    buf[0] = 'a' + (from & 7);
    buf[1] = '1' + (from >> 3);
    buf[2] = 'a' + (to & 7);
    buf[3] = '1' + (to >> 3);
    // Without a promotion this NUL ends the text after four characters.
    buf[4] = promo ? PIECE_LETTERS[promo] - 'A' + 'a' : 0;
    buf[5] = 0;
    return buf;
}

}  // namespace KESTROVA_NAMESPACE
