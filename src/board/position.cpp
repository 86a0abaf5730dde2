#include "board/position.h"
#include "board/attacks.h"
#include <climits>
#include <cstdio>
#include <cstring>
#include "board/makemove.h"
#include "board/number.h"

inline namespace KESTROVA_NAMESPACE {

static const int MOVE_ROW_SIZE = 256;

const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Board gameBoard;
bool chess960;

// The six FEN fields: four words, split as "%s %c %s %s" with bounded buffers, and the two move
// counters, read as numbers of any size (negative ones as -1).
struct FenFields {
    char placement[136];
    char sideLetter;
    char castling[16];
    char enPassant[16];
    long long clock;
    long long fullMove;
    int fieldsRead;
};

static void splitFen(const char *fen, FenFields &f) {
    f.placement[0] = f.castling[0] = f.enPassant[0] = 0;
    f.sideLetter = 0;
    f.clock = 0;
    f.fullMove = 1;
    int used = 0;
    f.fieldsRead = sscanf(fen, "%135s %c %15s %15s%n", f.placement, &f.sideLetter, f.castling, f.enPassant, &used);
    if (f.fieldsRead < 4) return;
    const NumberRead clock = readNumber(fen + used, -1, LLONG_MAX);
    if (!clock.length) return;
    f.clock = clock.value;
    f.fieldsRead++;
    const NumberRead fullMove = readNumber(fen + used + clock.length, -1, LLONG_MAX);
    if (!fullMove.length) return;
    f.fullMove = fullMove.value;
    f.fieldsRead++;
}

// With the double-stepped pawn back on its start square, would the king of the side to move be
// attacked? Then the step cannot have been the last move, and its en-passant capture could be
// illegal in ways the generator does not test.
static bool epKingWasAttacked(Board &pos, int pawnSquare, int startSquare) {
    const Bitboard step = squareBit[pawnSquare] | squareBit[startSquare];
    const int mover = pos.sideToMove ^ 1;
    pos.sideMask[mover] ^= step;
    pos.kindMask[PAWN] ^= step;
    const bool attacked = (pos.kindMask[KING] & pos.sideMask[pos.sideToMove]) &&
                          isSquareAttacked(pos, pos.kingSquare[pos.sideToMove], pos.sideToMove);
    pos.sideMask[mover] ^= step;
    pos.kindMask[PAWN] ^= step;
    return attacked;
}

// The castling field read as Chess960 has it, on a board of piece letters (0 on an empty square):
// each right's rook square by castleIndex (-1 when the right is not given), whether the rights
// came as files only, and why the field is refused (nullptr when it is not).
struct CastlingRead {
    int rook[4];
    int rights;
    bool files;
    const char *fault;
};

static void readCastling(const char *field, const char *sq, CastlingRead &r) {
    r.rook[0] = r.rook[1] = r.rook[2] = r.rook[3] = -1;
    r.rights = 0;
    r.fault = nullptr;
    bool letters = false, files = false;
    if (strcmp(field, "-") == 0) {
        r.files = false;
        return;
    }
    for (const char *c = field; *c && !r.fault; c++) {
        const int side = *c >= 'a' ? BLACK : WHITE, lower = *c | 0x20;
        const int rank = side == WHITE ? 0 : 7;
        const char king = side == WHITE ? 'K' : 'k', rook = side == WHITE ? 'R' : 'r';
        int kingFile = -1;
        for (int f = 0; f < 8; f++)
            if (sq[rank * 8 + f] == king) kingFile = f;
        int file = -1;
        if (lower == 'k' || lower == 'q') {
            letters = true;
            if (kingFile < 0) {
                r.fault = side == WHITE ? "castling: the white king is not on its first rank"
                                        : "castling: the black king is not on its last rank";
                break;
            }
            // The outermost rook of the wing.
            if (lower == 'k') {
                for (int f = kingFile + 1; f < 8; f++)
                    if (sq[rank * 8 + f] == rook) file = f;
            } else {
                for (int f = kingFile - 1; f >= 0; f--)
                    if (sq[rank * 8 + f] == rook) file = f;
            }
            if (file < 0) {
                static const char *const noRook[2][2] = {
                    {"castling: no white rook on the king's side of the first rank",
                     "castling: no white rook on the queen's side of the first rank"},
                    {"castling: no black rook on the king's side of the last rank",
                     "castling: no black rook on the queen's side of the last rank"}};
                r.fault = noRook[side][lower == 'q'];
                break;
            }
        } else if (lower >= 'a' && lower <= 'h') {
            files = true;
            file = lower - 'a';
            if (kingFile < 0) {
                r.fault = side == WHITE ? "castling: the white king is not on its first rank"
                                        : "castling: the black king is not on its last rank";
                break;
            }
            if (sq[rank * 8 + file] != rook) {
                r.fault = side == WHITE ? "castling: no white rook on the first rank's file of the right"
                                        : "castling: no black rook on the last rank's file of the right";
                break;
            }
        } else {
            r.fault = "castling: a letter that is neither K, Q, k, q nor a file";
            break;
        }
        const int wing = file > kingFile ? 0 : 1, i = 2 * wing + side;
        if (r.rook[i] >= 0) {
            r.fault = "castling: two rights on one wing";
            break;
        }
        r.rook[i] = rank * 8 + file;
        r.rights |= CASTLE_WK << i;
    }
    r.files = files && !letters;
}

// The board's castling rows for its rights; rook holds each right's rook square by castleIndex.
// A right off the usual start's squares puts its rook's square into the position key, so that
// positions alike but for the rooks their rights belong to differ.
static void setUpCastling(Board &pos, const int *rook) {
    pos.freeCastling = false;
    pos.castlingKey = 0;
    for (int s = 0; s < 64; s++) pos.castleMask[s] = chess960 ? STATE_BITS : castleMask[s];
    for (int i = 0; i < 4; i++) {
        const int right = CASTLE_WK << i, side = i & 1, wing = i >> 1;
        pos.castleEmpty[i] = pos.castleCrossed[i] = 0;
        pos.castleMove[i] = 0;
        pos.castleRook[i] = 0;
        if (!(pos.stateFlags & right)) continue;
        const int k = pos.kingSquare[side], r = rook[i];
        const int kingTo = (k & 0x38) | (wing ? 2 : 6), rookTo = (k & 0x38) | (wing ? 3 : 5);
        const Bitboard ends = squareBit[k] | squareBit[r];
        pos.castleMask[r] &= ~right;
        pos.castleRook[i] = (unsigned char)r;
        pos.castleCrossed[i] = (lineTables.between[k][kingTo] | squareBit[kingTo]) & ~squareBit[k];
        pos.castleEmpty[i] = (pos.castleCrossed[i] | lineTables.between[r][rookTo] | squareBit[rookTo]) & ~ends;
        const int home = side == WHITE ? 4 : 60;
        if (k == home && r == (wing ? home - 4 : home + 3)) {
            pos.castleMove[i] = encodeMove(k, kingTo, KING, side);
        } else {
            pos.castleMove[i] = freeCastlingMove(k, r, side);
            pos.freeCastling = true;
            pos.castlingKey ^= pieceKey(r, wing ? EP_CAPTURE : NO_PIECE, side);
        }
    }
    pos.positionKey ^= pos.castlingKey;
}

// The letters of the pieces on a board.
static void pieceLetters(const Board &pos, char *sq) {
    for (int s = 0; s < 64; s++) {
        const int kind = pos.squareKind[s];
        sq[s] = kind == EMPTY_SQUARE ? 0 : (char)(PIECE_LETTERS[kind] | ((pos.sideMask[BLACK] >> s & 1) ? 0x20 : 0));
    }
}

void fillSquareKinds(Board &pos) {
    for (int s = 0; s < 64; s++) pos.squareKind[s] = EMPTY_SQUARE;
    for (int kind = PAWN; kind <= QUEEN; kind++)
        for (Bitboard b = pos.kindMask[kind]; b; b &= b - 1) pos.squareKind[lowestSquare(b)] = kind;
}

void loadFen(Board &pos, const char *fen) {
    for (int k = 0; k < 8; k++) pos.kindMask[k] = 0;
    pos.sideMask[WHITE] = pos.sideMask[BLACK] = 0;
    uint64_t key = 0;
    int sum = 0;

    FenFields f;
    splitFen(fen, f);

    // Placement: rank 8 first; an empty field between slashes is an empty rank.
    int rank = 7, file = 0;
    for (const char *c = f.placement; *c; c++) {
        if (*c == '/') {
            rank--;
            file = 0;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        } else if (int kind = pieceLetterKind(*c)) {
            int side = (*c >= 'a') ? BLACK : WHITE;
            int square = rank * 8 + file;
            if (rank >= 0 && file < 8) {
                pos.kindMask[kind] |= squareBit[square];
                pos.sideMask[side] |= squareBit[square];
                key ^= zobristTable[pieceKeyIndex(square, kind, side)];
                if (kind == KING) pos.kingSquare[side] = square;
                else sum += side == WHITE ? pieceValue[kind] : -pieceValue[kind];
            }
            file++;
        }
    }
    fillSquareKinds(pos);
    pos.positionKey = key;
    pos.material = sum;
    pos.sideToMove = f.sideLetter == 'b' ? BLACK : WHITE;

    pos.stateFlags = 0;
    int rook[4] = {7, 63, 0, 56};
    pos.shredderFen = false;
    if (chess960) {
        char sq[64];
        pieceLetters(pos, sq);
        CastlingRead r;
        readCastling(f.castling, sq, r);
        if (!r.fault) {
            pos.stateFlags = r.rights;
            pos.shredderFen = r.files;
            for (int i = 0; i < 4; i++) rook[i] = r.rook[i];
        }
    } else {
        for (const char *c = f.castling; *c; c++) {
            if (*c == 'K') pos.stateFlags |= CASTLE_WK;
            if (*c == 'k') pos.stateFlags |= CASTLE_BK;
            if (*c == 'Q') pos.stateFlags |= CASTLE_WQ;
            if (*c == 'q') pos.stateFlags |= CASTLE_BQ;
        }
        // A right is kept only when its king and rook stand at home: the generator trusts the rights.
        const Bitboard whiteRooks = pos.kindMask[ROOK] & pos.sideMask[WHITE],
                       blackRooks = pos.kindMask[ROOK] & pos.sideMask[BLACK];
        const bool whiteKingHome = (pos.kindMask[KING] & pos.sideMask[WHITE] & squareBit[4]) != 0;
        const bool blackKingHome = (pos.kindMask[KING] & pos.sideMask[BLACK] & squareBit[60]) != 0;
        if (!whiteKingHome || !(whiteRooks & squareBit[7])) pos.stateFlags &= ~CASTLE_WK;
        if (!whiteKingHome || !(whiteRooks & squareBit[0])) pos.stateFlags &= ~CASTLE_WQ;
        if (!blackKingHome || !(blackRooks & squareBit[63])) pos.stateFlags &= ~CASTLE_BK;
        if (!blackKingHome || !(blackRooks & squareBit[56])) pos.stateFlags &= ~CASTLE_BQ;

    }
    setUpCastling(pos, rook);

    if (f.enPassant[0] >= 'a' && f.enPassant[0] <= 'h' && f.enPassant[1] >= '1' && f.enPassant[1] <= '8') {
        int e = (f.enPassant[0] - 'a') + 8 * (f.enPassant[1] - '1');
        // Only a square just passed by a double step of the side not to move is kept: the capture
        // removes the pawn beside it, which must be there.
        int mover = pos.sideToMove ^ 1;
        int passedRank = pos.sideToMove == WHITE ? 5 : 2;
        int pawnSquare = pos.sideToMove == WHITE ? e - 8 : e + 8;
        int startSquare = pos.sideToMove == WHITE ? e + 8 : e - 8;
        Bitboard occ = pos.sideMask[WHITE] | pos.sideMask[BLACK];
        if ((e >> 3) == passedRank && !(occ & squareBit[e]) && !(occ & squareBit[startSquare]) &&
            (pos.kindMask[PAWN] & pos.sideMask[mover] & squareBit[pawnSquare]) &&
            !epKingWasAttacked(pos, pawnSquare, startSquare))
            pos.stateFlags |= e;
    }

    // Counters beyond the engine's ranges are clamped. Every clock of 100 or more says the same:
    // the fifty moves are complete, and the next move that does not reset the clock is drawn by
    // the rule; 100 stands for all of them. The full-move number keeps the ply index within the
    // game record (RENUMBER_AT, where a long game is renumbered).
    const int blackToMove = pos.sideToMove == BLACK ? 1 : 0;
    const long long mostFullMove = (RENUMBER_AT - blackToMove) / 2 + 1;
    const int clock = (int)(f.clock < 0 ? 0 : f.clock > 100 ? 100 : f.clock);
    const int fullMove = (int)(f.fullMove < 1 ? 1 : f.fullMove > mostFullMove ? mostFullMove : f.fullMove);
    pos.plyCounter = clock << CLOCK_SHIFT | (2 * fullMove - 2 + blackToMove);
    int idx = plyIndex(pos);
    pos.setupPly = idx;
    for (int i = 0; i < idx; i++) pos.repetitionKeys[i] = 0;
}

// Is the square attacked by a piece of the given side, on a plain 64-square array?
static bool attackedOnArray(const char *sq, int s, int bySide) {
    // Looks outward from s for each kind of attacker. Rank and file are stepped and bounded
    // separately, so no step wraps round the board's edge.
    auto pieceAt = [&](int t) -> int { return sq[t]; };
    auto isSide = [&](int t) { return sq[t] && ((sq[t] >= 'a') ? BLACK : WHITE) == bySide; };
    int r = s >> 3, f = s & 7;
    static const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static const int king[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (auto &d : knight) {
        int rr = r + d[0], ff = f + d[1];
        if (rr >= 0 && rr < 8 && ff >= 0 && ff < 8 && isSide(rr * 8 + ff) && pieceLetterKind(pieceAt(rr * 8 + ff)) == KNIGHT)
            return true;
    }
    for (auto &d : king) {
        int rr = r + d[0], ff = f + d[1];
        if (rr >= 0 && rr < 8 && ff >= 0 && ff < 8 && isSide(rr * 8 + ff) && pieceLetterKind(pieceAt(rr * 8 + ff)) == KING)
            return true;
    }
    // A pawn attacks forward, so a White attacker stands one rank below s and a Black one a rank
    // above.
    int pawnRank = bySide == WHITE ? r - 1 : r + 1;
    for (int df = -1; df <= 1; df += 2) {
        int ff = f + df;
        if (pawnRank >= 0 && pawnRank < 8 && ff >= 0 && ff < 8 && isSide(pawnRank * 8 + ff) &&
            pieceLetterKind(pieceAt(pawnRank * 8 + ff)) == PAWN)
            return true;
    }
    // The king's eight steps serve again as ray directions; a ray with one zero component is a
    // rank or file.
    for (int i = 0; i < 8; i++) {
        bool straight = king[i][0] == 0 || king[i][1] == 0;
        for (int rr = r + king[i][0], ff = f + king[i][1]; rr >= 0 && rr < 8 && ff >= 0 && ff < 8;
             rr += king[i][0], ff += king[i][1]) {
            int t = rr * 8 + ff;
            if (!sq[t]) continue;
            int kind = pieceLetterKind(sq[t]);
            if (isSide(t) && (kind == QUEEN || kind == (straight ? ROOK : BISHOP))) return true;
            // The first piece met ends the ray, whichever side owns it.
            break;
        }
    }
    return false;
}

static bool isFenBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// With fault set, the castling field is read as Chess960's whatever chess960 says, and *fault
// receives why it is refused (nullptr when it is sound).
static bool checkFen(const char *fen, bool strict, const char **fault = nullptr) {
    FenFields f;
    // The words of the fields; a field longer than its buffer is refused, not cut.
    char word[6][256];
    int words = 0;
    for (const char *c = fen; *c && words < 6;) {
        while (isFenBlank(*c)) c++;
        if (!*c) break;
        size_t n = 0;
        while (c[n] && !isFenBlank(c[n])) n++;
        // The counters are numbers of any length (only their start is kept here).
        const size_t limit = words == 0 ? 135 : 15;
        if (words < 4 && n > limit) return false;
        memcpy(word[words], c, n < limit ? n : limit);
        word[words][n < limit ? n : limit] = 0;
        words++;
        c += n;
    }
    if (words < 2) return false;
    // Nothing may follow the six fields.
    if (words == 6) {
        const char *rest = fen;
        for (int k = 0; k < 6; k++) {
            while (isFenBlank(*rest)) rest++;
            while (*rest && !isFenBlank(*rest)) rest++;
        }
        while (isFenBlank(*rest)) rest++;
        if (*rest) return false;
    }
    splitFen(fen, f);
    if (f.fieldsRead < 2 || (f.sideLetter != 'w' && f.sideLetter != 'b') || strlen(word[1]) != 1) return false;
    // Counters of any size are taken (loadFen clamps them); a negative one is no counter.
    if (f.fieldsRead >= 5 && f.clock < 0) return false;
    if (f.fieldsRead >= 6 && f.fullMove < 0) return false;
    if (words >= 5 && f.fieldsRead < 5) return false;
    if (words >= 6 && f.fieldsRead < 6) return false;

    char sq[64] = {0};
    int rank = 7, file = 0;
    int pieces[2] = {0, 0}, pawns[2] = {0, 0}, kings[2] = {0, 0}, kingAt[2] = {0, 0};
    for (const char *c = f.placement; *c; c++) {
        if (*c == '/') {
            // Every rank has its eight squares: a short or empty one would shift the ranks below it.
            if (file != 8 || --rank < 0) return false;
            file = 0;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
            if (file > 8) return false;
        } else if (int kind = pieceLetterKind(*c)) {
            if (file >= 8) return false;
            // No pawn can stand on the first or the last rank.
            if (kind == PAWN && (rank == 0 || rank == 7)) return false;
            int side = (*c >= 'a') ? BLACK : WHITE;
            int square = rank * 8 + file;
            sq[square] = *c;
            pieces[side]++;
            if (kind == PAWN) pawns[side]++;
            if (kind == KING) {
                kings[side]++;
                kingAt[side] = square;
            }
            file++;
        } else {
            return false;
        }
    }
    // All eight ranks, the last one whole.
    if (rank != 0 || file != 8) return false;
    for (int s = 0; s < 2; s++) {
        if (kings[s] != 1) return false;
        if (!strict) {
            // A bound on the number of moves the side can have must fit a move list row.
            static const int mostMoves[8] = {0, 12, 8, 10, 0, 13, 14, 27};
            int bound = 0;
            for (int t = 0; t < 64; t++)
                if (sq[t] && ((sq[t] >= 'a') ? BLACK : WHITE) == s) bound += mostMoves[pieceLetterKind(sq[t])];
            if (bound > MOVE_ROW_SIZE) return false;
            continue;
        }
        if (pieces[s] > 16 || pawns[s] > 8) return false;
        // Pieces beyond the initial set must have come from promoted pawns; this also bounds the
        // number of moves a side can have, so a move list row never overflows.
        int extra = 0;
        const int initial[8] = {0, 8, 2, 1, 0, 2, 2, 1};
        for (int kind = KNIGHT; kind <= QUEEN; kind++) {
            if (kind == KING || kind == EP_CAPTURE) continue;
            int n = 0;
            for (int t = 0; t < 64; t++)
                if (sq[t] && pieceLetterKind(sq[t]) == kind && ((sq[t] >= 'a') ? BLACK : WHITE) == s) n++;
            if (n > initial[kind]) extra += n - initial[kind];
        }
        if (extra > 8 - pawns[s]) return false;
    }
    if (chess960 || fault) {
        CastlingRead r;
        readCastling(f.castling, sq, r);
        if (fault) *fault = r.fault;
        if (r.fault) return false;
    }
    int toMove = f.sideLetter == 'b' ? BLACK : WHITE;
    int other = toMove ^ 1;
    if (attackedOnArray(sq, kingAt[other], toMove)) return false;
    return true;
}

bool fenIsPlayable(const char *fen) { return checkFen(fen, true); }
bool fenIsWellFormed(const char *fen) { return checkFen(fen, false); }

const char *castlingFault(const char *fen) {
    const char *fault = nullptr;
    checkFen(fen, false, &fault);
    return fault;
}

const char *writeFen(const Board &pos, char *out) {
    char sq[64];
    pieceLetters(pos, sq);
    char *o = out;
    for (int rank = 7; rank >= 0; rank--) {
        int gap = 0;
        for (int file = 0; file < 8; file++) {
            const char c = sq[rank * 8 + file];
            if (!c) {
                gap++;
                continue;
            }
            if (gap) *o++ = (char)('0' + gap);
            gap = 0;
            *o++ = c;
        }
        if (gap) *o++ = (char)('0' + gap);
        if (rank) *o++ = '/';
    }
    *o++ = ' ';
    *o++ = pos.sideToMove == WHITE ? 'w' : 'b';
    *o++ = ' ';
    // The rights, White's first, the king's wing before the queen's. X-FEN names a rook by its
    // file only when another rook of the side stands outside it on its wing.
    const char *rights = o;
    for (int side = 0; side < 2; side++)
        for (int wing = 0; wing < 2; wing++) {
            const int i = 2 * wing + side;
            if (!(pos.stateFlags & (CASTLE_WK << i))) continue;
            const int r = pos.castleRook[i], step = wing ? -1 : 1;
            bool outermost = true;
            for (int t = r + step; (t & 0x38) == (r & 0x38) && t >= 0 && t < 64; t += step)
                if (sq[t] == sq[r]) outermost = false;
            char c = pos.shredderFen || !outermost ? (char)('A' + (r & 7)) : wing ? 'Q' : 'K';
            *o++ = side == BLACK ? (char)(c | 0x20) : c;
        }
    if (o == rights) *o++ = '-';
    *o++ = ' ';
    const int ep = pos.stateFlags & EP_BITS;
    if (ep) {
        *o++ = (char)('a' + (ep & 7));
        *o++ = (char)('1' + (ep >> 3));
    } else {
        *o++ = '-';
    }
    snprintf(o, FEN_TEXT_SIZE - (o - out), " %d %d", fiftyMoveClock(pos.plyCounter), plyIndex(pos) / 2 + 1);
    return out;
}

void renumberGameRecord(Board &pos) {
    const int shift = RENUMBER_SHIFT;
    const int idx = plyIndex(pos);
    for (int i = shift; i <= idx; i++) {
        pos.undoStack[i - shift] = pos.undoStack[i] - (UndoWord)shift;
        pos.repetitionKeys[i - shift] = pos.repetitionKeys[i];
    }
    pos.plyCounter -= shift;
    pos.setupPly = pos.setupPly > shift ? pos.setupPly - shift : 0;
}

}  // namespace KESTROVA_NAMESPACE
