#include "uci/uci.h"
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/number.h"
#include "board/position.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/options.h"
#include "engine/startup.h"
#include "engine/strength.h"
#include "engine/think.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "game/notation.h"
#include "game/text.h"
#include "movegen/generator.h"
#include "movegen/movelist.h"
#include "movegen/perft.h"
#include "search/hashtable.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

int positionOutcome;
int uciQuit;
uint64_t goNodeCap;

static const int MAX_WORDS = LINE_SIZE / 2 + 1;
// The deepest "go perft".
static const int MAX_PERFT_DEPTH = 12;
// The clock of a go that gives none: no time limit stops the search.
static const int NO_CLOCK_CENTIS = 99999999;


// The game on the board as the last "position" lines built it: the base ("startpos" or
// "fen FIELDS") and the move words played on it, blank-separated. A line that repeats them and
// adds moves plays only the new ones. Unset when the board holds something else.
static char gameBase[LINE_SIZE];
static char gameMoves[LINE_SIZE];
static size_t gameMovesLength;
static int gameMoveCount;
static bool gameKnown;

// The go in progress or just ended: infinite and ponder searches send their bestmove only after
// stop (or ponderhit); until then it waits in bestLine.
static bool goInfinite;
static bool goPonder;
static bool goWaits;
static bool bestDeferred;
static char bestLine[40];

// A command that arrived during a search, carried out once the search has unwound.
static char pendingCommand[LINE_SIZE];
static bool commandPending;

// Set while game moves tell the GUI nothing: while the book loads, and for every move of a
// position line but its last.
static bool quietGame;

static char *lineWords[MAX_WORDS];

// The blanks between words: other control bytes (a CR inside a line among them) belong to a word,
// and are shown escaped when it is repeated.
static bool isWordBreak(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Splits line in place into its words; returns the count.
static int splitWords(char *line, char **words) {
    int n = 0;
    char *c = line;
    for (;;) {
        while (isWordBreak(*c)) c++;
        if (!*c || n == MAX_WORDS) return n;
        words[n++] = c;
        while (*c && !isWordBreak(*c)) c++;
        if (!*c) return n;
        *c++ = 0;
    }
}

// An "info string" line, its text formatted as by printf.
__attribute__((format(printf, 1, 2))) static void infoString(const char *format, ...) {
    closeOpenLine();
    fputs("info string ", stdout);
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
}

static void sayAsInfoString(const char *text) { infoString("%s", text); }

// The escaped form of a word or text from input, at most maxChars characters of it.
struct Shown {
    char text[ECHO_SIZE];
};
static const char *shown(const char *input, Shown &out, int maxChars = ECHO_MAX_CHARS) {
    return escapeText(input, out.text, maxChars);
}

// Reads a word that is a decimal integer (with an optional sign), clamped to [low, high].
static bool readNumberWord(const char *word, long long low, long long high, long long &value) {
    if (!word) return false;
    const NumberRead read = readNumber(word, low, high);
    if (!read.length || word[read.length]) return false;
    value = read.value;
    return true;
}

// The game code's result lines, as info strings.
static void gameMessageAsInfo(const char *text) {
    if (quietGame) return;
    closeOpenLine();
    printf("info string %s", text);
    if (!*text || text[strlen(text) - 1] != '\n') putchar('\n');
}

// The "id" lines and every option the registry offers over UCI, then "uciok".
static void printIdentity() {
    closeOpenLine();
    printf("id name %s\nid author the Kestrova developers\n", ENGINE_NAME);
    for (size_t k = 0; k < OPTION_COUNT; k++) {
        const EngineOption &o = OPTIONS[k];
        if (!(o.offeredBy & OFFER_UCI)) continue;
        if (o.kind == OPTION_CHECK)
            printf("option name %s type check default %s\n", o.name, o.defaultValue ? "true" : "false");
        else if (o.kind == OPTION_SPIN)
            printf("option name %s type spin default %lld min %lld max %lld\n", o.name, o.defaultValue, o.low,
                   optionShownHigh(o));
        else
            printf("option name %s type button\n", o.name);
    }
    puts("uciok");
}

// Line `line` of a finished iteration, with the figures of the xboard thinking line. The
// selective depth is the deepest ply of the think so far, at least the depth.
static void printIteration(int line, uint64_t elapsed) {
    closeOpenLine();
    const PvLine &pv = pvLines[line];
    const SearchThread &t = searchSession.main;
    const SearchCounts &counts = reportedCounts;
    const uint64_t nodes = counts.nodes + counts.qNodes;
    const int mate = movesToMate(pv.score);
    char scoreText[24];
    if (mate) snprintf(scoreText, sizeof scoreText, "mate %d", mate);
    else snprintf(scoreText, sizeof scoreText, "cp %d", pv.score);
    printf("info depth %d seldepth %d multipv %d score %s nodes %llu nps %llu hashfull %d time %llu pv", t.iterDepth,
           t.selDepth > t.iterDepth ? t.selDepth : t.iterDepth, line + 1, scoreText, (unsigned long long)nodes,
           (unsigned long long)(nodes * 1000 / (elapsed ? elapsed : 1)), hashFullPermille(),
           (unsigned long long)elapsed);
    char buf[6];
    for (int j = 0; j < pv.length; j++) printf(" %s", moveText(pv.moves[j], buf));
    putchar('\n');
    flushOutput();
}

// The time of the last currmove line of this go (0: none yet).
static uint64_t currmoveSaidAt;

// The poll hook: the input check, then once a second after the first the root move being searched.
static void pollWithCurrentMove() {
    pollInput();
    const uint64_t now = nowMillis();
    const SearchThread &t = searchSession.main;
    if (searchStopped(t) || uciQuit || t.rootMovesBegun == 0 || now < searchStart + 1000 || now < currmoveSaidAt + 1000)
        return;
    currmoveSaidAt = now;
    int legal = t.moveCount[0];
    char buf[6];
    closeOpenLine();
    printf("info depth %d currmove %s currmovenumber %d\n", t.iterDepth, moveText(t.currentRootMove, buf),
           t.rootMovesBegun < legal || legal <= 0 ? t.rootMovesBegun : legal);
    flushOutput();
}

static void sendBestMove() {
    closeOpenLine();
    puts(bestLine);
    bestDeferred = false;
}

// think's move: the bestmove line, with the variation's reply when it is legal after the move.
// The board stays as it is: the GUI sends the next position.
static GameResult reportBestMove(Move best, bool fromBook, int, uint64_t) {
    char a[6], b[6];
    const int length = snprintf(bestLine, sizeof bestLine, "bestmove %s", moveText(best, a));
    const SearchThread &t = searchSession.main;
    if (!fromBook && t.iterDepth >= 1 && t.pvLength[0] >= 2 && t.pvMoves[0][0] == best) {
        const int side = gameBoard.sideToMove;
        makeMove(gameBoard, best, side);
        const Move reply = legalPvMove(t, gameBoard, side ^ 1, 1);
        unmakeMove(gameBoard, best, side);
        if (reply) snprintf(bestLine + length, sizeof bestLine - length, " ponder %s", moveText(reply, b));
    }
    if (fromBook && !uciQuit) infoString("book move");
    return GAME_ON;
}

// Input during a search: one line read and handled; nothing more is read once the search is
// told to end.
static void inputDuringSearch() {
    static char line[LINE_SIZE];
    if (commandPending || uciQuit) {
        searchSession.stop = 1;
        return;
    }
    const int n = readLine(line, false);
    if (n == LINE_END_OF_INPUT) {
        uciQuit = 1;
        searchSession.stop = 1;
    } else if (n >= 0) {
        uciSearchLine(line);
    }
    flushOutput();
}

void installUciHooks() {
    gameMessage = gameMessageAsInfo;
    reportIteration = printIteration;
    reportMove = reportBestMove;
    inputHook = inputDuringSearch;
    sayError = sayAsInfoString;
    searchSession.poll = pollWithCurrentMove;
    postMode = 1;
    analyzeMode = 0;
    ponderOn = 0;
}

static void playedAsStartpos() {
    strcpy(gameBase, "startpos");
    gameMoves[0] = 0;
    gameMovesLength = 0;
    gameMoveCount = 0;
    gameKnown = true;
}

// A new game starts from empty tables, as UCI's GUIs expect of ucinewgame.
static void newUciGame() {
    quietGame = true;
    newGame();
    if (!strengthSeed) clearGameTables();  // with a fixed seed newGame has
    quietGame = false;
    if (!ownBook) bookActive = 0;
    playedAsStartpos();
}

// Do the move words from first on begin with the moves of the game on the board?
static bool extendsGame(char **words, int first, int count, const char *base) {
    if (!gameKnown || strcmp(base, gameBase) != 0 || count - first < gameMoveCount) return false;
    const char *known = gameMoves;
    for (int k = 0; k < gameMoveCount; k++) {
        const size_t n = strlen(words[first + k]);
        if (strncmp(known, words[first + k], n) != 0 || (known[n] != ' ' && known[n] != 0)) return false;
        known += n;
        if (*known == ' ') known++;
    }
    return true;
}

// "position startpos|fen FIELDS [moves M1 M2 ...]". A line that gives no position (a refused FEN,
// no base, a word where moves belong) leaves the board as it was, and go answers for none
// (positionRefused) until a position line gives one; an illegal move ends the list there, keeping
// the moves before it.
static void setPosition(char **words, int count) {
    static char base[LINE_SIZE];
    positionOutcome = POSITION_REFUSED;
    positionRefused = 1;
    int i = 0;
    if (count > 0 && strcmp(words[0], "startpos") == 0) {
        strcpy(base, "startpos");
        i = 1;
    } else if (count > 0 && strcmp(words[0], "fen") == 0) {
        strcpy(base, "fen");
        size_t length = 3;
        for (i = 1; i < count && i <= 6 && strcmp(words[i], "moves") != 0; i++) {
            const size_t n = strlen(words[i]);
            if (length + 1 + n >= sizeof base) break;
            base[length++] = ' ';
            memcpy(base + length, words[i], n);
            length += n;
            base[length] = 0;
        }
        if (i == 1) {
            infoString("position fen without a FEN: no position until the next position line");
            return;
        }
    } else {
        infoString("position needs startpos or fen: no position until the next position line");
        return;
    }
    if (i < count && strcmp(words[i], "moves") != 0) {
        Shown w;
        infoString("position: \"%s\" where moves or the end of the line belongs: no position until the next "
                   "position line",
                   shown(words[i], w, 40));
        return;
    }
    const int first = i < count ? i + 1 : count;

    int next = first;
    if (extendsGame(words, first, count, base)) {
        next = first + gameMoveCount;
    } else {
        if (base[0] == 's') {
            quietGame = true;
            loadBook();
            quietGame = false;
        } else if (!setUpPosition(base + 4)) {
            // The board still holds the game before, which a later line may extend.
            Shown fen;
            const char *castling = chess960 ? castlingFault(base + 4) : nullptr;
            infoString("illegal position, FEN refused: %s (%s%sno position until the next position line)",
                       shown(base + 4, fen, 100), castling ? castling : "", castling ? "; " : "");
            return;
        }
        strcpy(gameBase, base);
        gameMoves[0] = 0;
        gameMovesLength = 0;
        gameMoveCount = 0;
        gameKnown = true;
    }

    positionOutcome = POSITION_SET;
    positionRefused = 0;
    for (int k = next; k < count; k++) {
        char text[16];
        const size_t n = strlen(words[k]);
        int m = 0;
        if (n < sizeof text) {
            memcpy(text, words[k], n + 1);
            m = parseMoveText(text, gameBoard.sideToMove, 0);
        }
        if (m <= 0) {
            Shown w;
            infoString("illegal move %s (move %d of the list): the position after the %d moves before it stands",
                       shown(words[k], w, 20), k - first + 1, k - first);
            positionOutcome = POSITION_PART;
            break;
        }
        // A result is told once, for the position the list ends in.
        quietGame = k + 1 < count;
        playGameMove((Move)m);
        quietGame = false;
        if (gameMovesLength) gameMoves[gameMovesLength++] = ' ';
        memcpy(gameMoves + gameMovesLength, words[k], n + 1);
        gameMovesLength += n;
        gameMoveCount++;
    }
    if (!ownBook) bookActive = 0;
}

// The words of a go command, in the order of GO_WORDS; from GO_WTIME on each takes a number.
enum GoWord { GO_SEARCHMOVES, GO_PONDER, GO_INFINITE, GO_WTIME, GO_BTIME, GO_WINC, GO_BINC, GO_MOVESTOGO, GO_DEPTH,
              GO_NODES, GO_MOVETIME, GO_MATE, GO_NONE };
static const char *const GO_WORDS[GO_NONE] = {"searchmoves", "ponder", "infinite", "wtime",    "btime", "winc",
                                              "binc",        "movestogo", "depth", "nodes", "movetime", "mate"};

static GoWord goWordOf(const char *word) {
    for (int w = 0; w < GO_NONE; w++)
        if (strcmp(word, GO_WORDS[w]) == 0) return (GoWord)w;
    return GO_NONE;
}

// Input while perft counts is taken as during a search: stop, quit, the end of input and a line
// that waits for the count to end stop it.
static bool perftStopped() {
    if (searchStopped(searchSession)) return true;
    pollInput();
    return searchStopped(searchSession);
}

// "go perft N": each root move with the leaf count of its tree below depth N (in the castling
// text of the game), then the total, as GUIs' developers know it. On a copy of the game's board.
// Stopped, it gives the root moves counted whole, says so, and ends with the total of those.
static void goPerft(char **words, int count) {
    long long depth = 0;
    if (count < 2 || !readNumberWord(words[1], LLONG_MIN, LLONG_MAX, depth) || depth < 1 || depth > MAX_PERFT_DEPTH) {
        infoString("go perft takes a depth from 1 to %d", MAX_PERFT_DEPTH);
        return;
    }
    if (positionRefused) {
        infoString("no position to count: the last position line was not taken");
        return;
    }
    static Board pos;
    static MoveLists lists;
    pos = gameBoard;
    const int side = pos.sideToMove;
    MoveRow roots;
    genLegalMoves(pos, side, roots);
    uint64_t total = 0;
    char buf[8];
    closeOpenLine();
    searchSession.stop = 0;
    int counted = 0;
    for (; counted < roots.count; counted++) {
        uint64_t n = 1;
        if (depth > 1) {
            makeMove(pos, roots.moves[counted], side);
            n = perftNodesUntil(pos, lists, side ^ 1, (int)depth - 1, 1, perftStopped);
            unmakeMove(pos, roots.moves[counted], side);
        }
        if (searchStopped(searchSession)) break;
        printf("%s: %llu\n", moveText(roots.moves[counted], buf), (unsigned long long)n);
        flushOutput();
        total += n;
    }
    searchSession.stop = 0;
    if (uciQuit) return;
    if (counted < roots.count) infoString("go perft stopped: %d of %d root moves counted", counted, roots.count);
    printf("\nNodes searched: %llu\n\n", (unsigned long long)total);
    flushOutput();
}

// "go ...": the limits of this search only, then think; the bestmove line follows at once, or
// after stop or ponderhit for an infinite or ponder search.
static void startGo(char **words, int count) {
    if (count > 0 && strcmp(words[0], "perft") == 0) {
        goPerft(words, count);
        return;
    }
    const int side = gameBoard.sideToMove;
    SearchLimits &limits = searchSession.limits;
    clockCentis = NO_CLOCK_CENTIS;
    incrementMillis = 0;
    movesToGoGiven = 0;
    limits.moveTimeMillis = 0;
    limits.depth = 32;
    limits.nodes = 0;
    limits.searchMoveCount = 0;
    limits.infinite = 0;
    pondering = 0;
    ponderMove = 0;
    bool infinite = false, ponder = false, limited = false, depthGiven = false, searchMovesGiven = false;

    for (int k = 0; k < count; k++) {
        const char *w = words[k];
        const GoWord word = goWordOf(w);
        if (word == GO_INFINITE) {
            infinite = true;
            continue;
        }
        if (word == GO_PONDER) {
            ponder = true;
            continue;
        }
        if (word == GO_SEARCHMOVES) {
            searchMovesGiven = true;
            for (; k + 1 < count && goWordOf(words[k + 1]) == GO_NONE; k++) {
                char text[16];
                const size_t n = strlen(words[k + 1]);
                int m = 0;
                if (n < sizeof text) {
                    memcpy(text, words[k + 1], n + 1);
                    m = parseMoveText(text, side, 0);
                }
                if (m <= 0) {
                    Shown w;
                    if (!positionRefused)
                        infoString("searchmoves: %s is not a legal move here, left out", shown(words[k + 1], w, 20));
                    continue;
                }
                bool known = false;
                for (int r = 0; r < limits.searchMoveCount; r++) known = known || limits.searchMoves[r] == (Move)m;
                if (!known && limits.searchMoveCount < MOVE_LIST_SIZE)
                    limits.searchMoves[limits.searchMoveCount++] = (Move)m;
            }
            continue;
        }
        if (word == GO_NONE) {
            Shown text;
            infoString("go: %s is not a go parameter, ignored", shown(w, text, 20));
            continue;
        }
        // A word with a number: the side to move's time and increment count, the other side's
        // time only limits the search.
        long long v;
        if (!readNumberWord(k + 1 < count ? words[k + 1] : nullptr, -1000000000000LL, 1000000000000LL, v)) {
            infoString("go: %s needs a number", w);
            continue;
        }
        k++;
        switch (word) {
        case GO_WTIME:
        case GO_BTIME:
            if (word == (side == WHITE ? GO_WTIME : GO_BTIME))
                clockCentis = (int)(v < 0 ? 0 : v / 10 > NO_CLOCK_CENTIS ? NO_CLOCK_CENTIS : v / 10);
            limited = true;
            break;
        case GO_WINC:
        case GO_BINC:
            if (word == (side == WHITE ? GO_WINC : GO_BINC)) incrementMillis = (int)(v < 0 ? 0 : v > 1000000000 ? 1000000000 : v);
            break;
        case GO_MOVESTOGO:
            // The control's count runs one above the moves left.
            movesToGoGiven = v > 0 ? (int)(v > 100000 ? 100000 : v) + 1 : 0;
            break;
        case GO_DEPTH:
            limits.depth = (int)(v < 1 ? 1 : v > MAX_PLY ? MAX_PLY : v);
            depthGiven = limited = true;
            break;
        case GO_NODES:
            limits.nodes = v < 1 ? 1 : (uint64_t)v;
            limited = true;
            break;
        case GO_MOVETIME:
            limits.moveTimeMillis = (int)(v < 1 ? 1 : v > 1000000000 ? 1000000000 : v);
            limited = true;
            break;
        case GO_MATE:
            // A mate in N moves lies within 2N - 1 plies.
            limits.depth = (int)(v < 1 ? 1 : v > 32 ? MAX_PLY : 2 * v - 1);
            depthGiven = limited = true;
            break;
        default:
            break;
        }
    }
    if (searchMovesGiven && limits.searchMoveCount == 0 && !positionRefused)
        infoString("searchmoves: no legal move given, every move is searched");
    // A go with no limit at all searches until stop.
    if (!limited && !ponder) infinite = true;
    if (infinite) {
        limits.infinite = 1;
        if (!depthGiven) limits.depth = MAX_PLY;
    }
    if (goNodeCap && (!limits.nodes || limits.nodes > goNodeCap)) limits.nodes = goNodeCap;
    goInfinite = infinite;
    goPonder = ponder;
    currmoveSaidAt = 0;
    goWaits = infinite || ponder;
    // What the go said about its words is out before the search.
    flushOutput();

    MoveRow legal;
    genLegalMoves(gameBoard, side, legal);
    if (positionRefused) {
        // The board is not the GUI's position: answer for none rather than for it.
        infoString("no position to search: the last position line was not taken");
        strcpy(bestLine, "bestmove 0000");
    } else if (legal.count == 0) {
        strcpy(bestLine, "bestmove (none)");
    } else {
        // Analysis and a restricted search take no book move.
        const int bookWas = bookActive;
        const bool skipBook = infinite || limits.searchMoveCount > 0;
        if (skipBook) bookActive = 0;
        pondering = ponder ? 1 : 0;
        think();
        if (skipBook) bookActive = bookWas;
    }
    pondering = 0;
    limits.infinite = 0;
    limits.nodes = 0;
    limits.searchMoveCount = 0;
    goPonder = false;
    if (uciQuit) return;
    if (goWaits) bestDeferred = true;
    else sendBestMove();
}

static bool isTrue(const char *value) { return strcasecmp(value, "true") == 0; }
static bool isFalse(const char *value) { return strcasecmp(value, "false") == 0; }

// "setoption name NAME [value VALUE]"; names match without regard to case.
static void setOption(char **words, int count) {
    if (count < 2 || strcmp(words[0], "name") != 0) {
        infoString("setoption needs: setoption name NAME [value VALUE]");
        return;
    }
    int valueAt = 1;
    while (valueAt < count && strcmp(words[valueAt], "value") != 0) valueAt++;
    char name[64];
    size_t length = 0;
    for (int k = 1; k < valueAt; k++) {
        const size_t n = strlen(words[k]);
        if (length + n + 2 > sizeof name) break;
        if (length) name[length++] = ' ';
        memcpy(name + length, words[k], n);
        length += n;
    }
    name[length] = 0;
    const char *value = valueAt + 1 < count ? words[valueAt + 1] : nullptr;

    const EngineOption *o = optionNamed(name);
    Shown text;
    if (!o || !(o->offeredBy & OFFER_UCI)) {
        infoString("unknown option %s", shown(name, text, 60));
        return;
    }
    long long v = 0;
    if (o->kind == OPTION_CHECK) {
        if (!value || (!isTrue(value) && !isFalse(value))) {
            infoString("option %s takes the value true or false", shown(name, text));
            return;
        }
        v = isTrue(value);
    } else if (o->kind == OPTION_SPIN && !readNumberWord(value, LLONG_MIN, LLONG_MAX, v)) {
        infoString("option %s takes a number from %lld to %lld", o->name, o->low, optionShownHigh(*o));
        return;
    }
    const int bookWas = ownBook;
    const bool chess960Was = chess960;
    setOptionValue(*o, v);
    // The book of the game so far is gone, or its moves read otherwise: the next position builds
    // the game afresh.
    if (ownBook != bookWas || chess960 != chess960Was) gameKnown = false;
}

// Ready once the hash tables are, after a size change or a clear.
static void sayReady(char **, int) {
    waitHashTables();
    closeOpenLine();
    puts("readyok");
}

static void sayIdentity(char **, int) { printIdentity(); }
static void newGameAsked(char **, int) { newUciGame(); }

static void quit(char **, int) {
    uciQuit = 1;
    searchSession.stop = 1;
}

static void stop(char **, int) {
    searchSession.stop = 1;
    goWaits = false;
}

static void ponderHit(char **, int) {
    if (!goPonder) return;
    // The ponder search goes on as the timed search. Its limits came from the clock of the go
    // ponder and count from its start, as over xboard: the time pondered is used up.
    pondering = 0;
    goPonder = false;
    goWaits = goInfinite;
}

static void ignore(char **, int) {}
static void help(char **, int);
static void drawBoard(char **, int) { printBoard(); }

// Each command word, its handler (given the words after it), and whether it is carried out at
// once during a search (columns for a go and for a go ponder): any other ends the search and runs
// once it has unwound. sendsKeptBest: the bestmove an infinite or ponder search keeps back goes
// out before the command runs.
struct UciCommand {
    const char *word;
    void (*handler)(char **words, int count);
    bool whileThinking;
    bool whilePondering;
    bool sendsKeptBest;
};

static const UciCommand COMMANDS[] = {
    {"uci", sayIdentity, false, false, true},
    {"isready", sayReady, true, true, false},
    {"ucinewgame", newGameAsked, false, false, true},
    {"position", setPosition, false, false, true},
    {"go", startGo, false, false, true},
    {"setoption", setOption, false, false, true},
    {"stop", stop, true, true, true},
    {"ponderhit", ponderHit, true, true, true},
    {"quit", quit, true, true, false},
    {"debug", ignore, true, true, false},
    {"register", ignore, true, true, false},
    // For a person at a terminal.
    {"help", help, true, true, false},
    {"d", drawBoard, true, true, false},
};

static void help(char **, int) {
    const char *words[sizeof COMMANDS / sizeof COMMANDS[0]];
    int n = 0;
    for (const UciCommand &c : COMMANDS) words[n++] = c.word;
    printCommandList(words, n);
}

static const UciCommand *commandNamed(const char *word) {
    for (const UciCommand &c : COMMANDS)
        if (strcmp(word, c.word) == 0) return &c;
    return nullptr;
}

void uciSearchLine(char *line) {
    // The line stays whole for a command that waits for the search to end.
    static char copy[LINE_SIZE];
    size_t length = strlen(line);
    if (length >= sizeof copy) length = sizeof copy - 1;
    memcpy(copy, line, length);
    copy[length] = 0;
    static char *words[MAX_WORDS];
    const int count = splitWords(copy, words);
    if (count == 0) return;
    const UciCommand *c = commandNamed(words[0]);
    if (!c) {
        Shown w;
        infoString("unknown command %s", shown(words[0], w, 40));
    } else if (goPonder ? c->whilePondering : c->whileThinking) {
        c->handler(words + 1, count - 1);
    } else {
        memcpy(pendingCommand, line, length);
        pendingCommand[length] = 0;
        commandPending = true;
        searchSession.stop = 1;
        goWaits = false;
    }
}

void uciCommand(char *line) {
    char **words = lineWords;
    const int count = splitWords(line, words);
    if (count == 0) return;
    const UciCommand *c = commandNamed(words[0]);
    if (!c) {
        Shown text;
        infoString("unknown command %s", shown(words[0], text, 40));
        return;
    }
    if (bestDeferred && c->sendsKeptBest) sendBestMove();
    c->handler(words + 1, count - 1);
}

int uciMain() {
    installUciHooks();
    printIdentity();
    if (startupNote[0]) sayError(startupNote);
    static char line[LINE_SIZE];
    while (!uciQuit) {
        // The replies to the last line are out before the engine waits.
        flushOutput();
        if (commandPending) {
            strcpy(line, pendingCommand);
            commandPending = false;
        } else if (readLine(line, true) == LINE_END_OF_INPUT) {
            break;
        }
        uciCommand(line);
    }
    return 0;
}

}  // namespace KESTROVA_NAMESPACE
