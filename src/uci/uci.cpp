#include "uci/uci.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/number.h"
#include "board/position.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/startup.h"
#include "engine/strength.h"
#include "engine/think.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "game/notation.h"
#include "game/text.h"
#include "movegen/generator.h"
#include "movegen/movelist.h"
#include "search/hashtable.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

int positionOutcome;
int uciQuit;
uint64_t goNodeCap;

static const int MAX_WORDS = LINE_SIZE / 2 + 1;
// The clock of a go that gives none: no time limit stops the search.
static const int NO_CLOCK_CENTIS = 99999999;

static int ownBook = 1;
static int ponderOption = 0;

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

// Splits line in place into its words; returns the count.
static int splitWords(char *line, char **words) {
    int n = 0;
    char *c = line;
    for (;;) {
        while (isBlank(*c)) c++;
        if (!*c || n == MAX_WORDS) return n;
        words[n++] = c;
        while (*c && !isBlank(*c)) c++;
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

static void printIdentity() {
    closeOpenLine();
    printf("id name %s\nid author the Kestrova developers\n", ENGINE_NAME);
    puts("option name OwnBook type check default true");
    puts("option name Ponder type check default false");
    printf("option name Hash type spin default %d min 1 max %llu\n", DEFAULT_HASH_MIB,
           (unsigned long long)hashMibCeiling());
    printf("option name MultiPV type spin default 1 min 1 max %d\n", MAX_MULTI_PV);
    printf("option name Threads type spin default 1 min 1 max %d\n", MAX_SEARCH_THREADS);
    puts("option name Clear Hash type button");
    puts("option name UCI_LimitStrength type check default false");
    printf("option name UCI_Elo type spin default %d min %d max %d\n", FULL_STRENGTH_ELO, MIN_STRENGTH_ELO, FULL_STRENGTH_ELO);
    printf("option name Strength Seed type spin default 0 min 0 max %u\n", MAX_STRENGTH_SEED);
    puts("uciok");
}

// Line `line` of a finished iteration, with the figures of the xboard thinking line. The
// selective depth is the deepest ply of the think so far, at least the depth.
static void printIteration(int line, uint64_t elapsed) {
    closeOpenLine();
    const PvLine &pv = pvLines[line];
    const SearchThread &t = mainThread;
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
    const SearchThread &t = mainThread;
    if (stopSearch || uciQuit || t.rootMovesBegun == 0 || now < searchStart + 1000 || now < currmoveSaidAt + 1000)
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
    const SearchThread &t = mainThread;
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
        stopSearch = 1;
        return;
    }
    const int n = readLine(line, false);
    if (n == LINE_END_OF_INPUT) {
        uciQuit = 1;
        stopSearch = 1;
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
    pollHook = pollWithCurrentMove;
    postMode = 1;
    analyzeMode = 0;
    ponderOn = 0;
}

// Commands that need the engine idle: during a search they end it, and they first send the
// bestmove an infinite or ponder search keeps back.
static bool needsIdle(const char *word) {
    static const char *const words[] = {"position", "go", "ucinewgame", "setoption", "uci", "stop", "ponderhit"};
    for (const char *w : words)
        if (strcmp(word, w) == 0) return true;
    return false;
}

void uciSearchLine(char *line) {
    char *c = line;
    while (isBlank(*c)) c++;
    if (!*c) return;
    size_t n = 0;
    while (c[n] && !isBlank(c[n])) n++;
    char word[16];
    if (n >= sizeof word) n = sizeof word - 1;
    memcpy(word, c, n);
    word[n] = 0;

    if (strcmp(word, "isready") == 0) {
        closeOpenLine();
        puts("readyok");
    } else if (strcmp(word, "stop") == 0) {
        stopSearch = 1;
        goWaits = false;
    } else if (strcmp(word, "ponderhit") == 0) {
        if (goPonder) {
            // The ponder search goes on as the timed search. Its limits came from the clock of the
            // go ponder and count from its start, as over xboard: the time pondered is used up.
            pondering = 0;
            goPonder = false;
            goWaits = goInfinite;
        }
    } else if (strcmp(word, "quit") == 0) {
        uciQuit = 1;
        stopSearch = 1;
    } else if (strcmp(word, "debug") == 0 || strcmp(word, "register") == 0) {
        // Nothing to do.
    } else if (needsIdle(word)) {
        size_t length = strlen(line);
        if (length >= sizeof pendingCommand) length = sizeof pendingCommand - 1;
        memcpy(pendingCommand, line, length);
        pendingCommand[length] = 0;
        commandPending = true;
        stopSearch = 1;
        goWaits = false;
    } else {
        Shown w;
        infoString("unknown command %s", shown(word, w));
    }
}

static void playedAsStartpos() {
    strcpy(gameBase, "startpos");
    gameMoves[0] = 0;
    gameMovesLength = 0;
    gameMoveCount = 0;
    gameKnown = true;
}

static void newUciGame() {
    quietGame = true;
    newGame();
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
            infoString("illegal position, FEN refused: %s (no position until the next position line)",
                       shown(base + 4, fen, 100));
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

// "go ...": the limits of this search only, then think; the bestmove line follows at once, or
// after stop or ponderhit for an infinite or ponder search.
static void startGo(char **words, int count) {
    const int side = gameBoard.sideToMove;
    clockCentis = NO_CLOCK_CENTIS;
    incrementMillis = 0;
    movesToGoGiven = 0;
    moveTimeMillis = 0;
    maxDepth = 32;
    nodeLimit = 0;
    searchMoveCount = 0;
    infiniteSearch = 0;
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
                for (int r = 0; r < searchMoveCount; r++) known = known || searchMoves[r] == (Move)m;
                if (!known && searchMoveCount < MOVE_LIST_SIZE) searchMoves[searchMoveCount++] = (Move)m;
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
            maxDepth = (int)(v < 1 ? 1 : v > MAX_PLY ? MAX_PLY : v);
            depthGiven = limited = true;
            break;
        case GO_NODES:
            nodeLimit = v < 1 ? 1 : (uint64_t)v;
            limited = true;
            break;
        case GO_MOVETIME:
            moveTimeMillis = (int)(v < 1 ? 1 : v > 1000000000 ? 1000000000 : v);
            limited = true;
            break;
        case GO_MATE:
            // A mate in N moves lies within 2N - 1 plies.
            maxDepth = (int)(v < 1 ? 1 : v > 32 ? MAX_PLY : 2 * v - 1);
            depthGiven = limited = true;
            break;
        default:
            break;
        }
    }
    if (searchMovesGiven && searchMoveCount == 0 && !positionRefused)
        infoString("searchmoves: no legal move given, every move is searched");
    // A go with no limit at all searches until stop.
    if (!limited && !ponder) infinite = true;
    if (infinite) {
        infiniteSearch = 1;
        if (!depthGiven) maxDepth = MAX_PLY;
    }
    if (goNodeCap && (!nodeLimit || nodeLimit > goNodeCap)) nodeLimit = goNodeCap;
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
        const bool skipBook = infinite || searchMoveCount > 0;
        if (skipBook) bookActive = 0;
        pondering = ponder ? 1 : 0;
        think();
        if (skipBook) bookActive = bookWas;
    }
    pondering = 0;
    infiniteSearch = 0;
    nodeLimit = 0;
    searchMoveCount = 0;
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

    if (strcasecmp(name, "UCI_LimitStrength") == 0) {
        if (!value || (!isTrue(value) && !isFalse(value))) {
            infoString("option %s takes the value true or false", name);
            return;
        }
        limitStrength = isTrue(value);
    } else if (strcasecmp(name, "UCI_Elo") == 0) {
        long long v;
        if (!readNumberWord(value, MIN_STRENGTH_ELO, FULL_STRENGTH_ELO, v)) {
            infoString("option UCI_Elo takes a number from %d to %d", MIN_STRENGTH_ELO, FULL_STRENGTH_ELO);
            return;
        }
        strengthElo = (int)v;
    } else if (strcasecmp(name, "Strength Seed") == 0) {
        long long v;
        if (!readNumberWord(value, 0, MAX_STRENGTH_SEED, v)) {
            infoString("option Strength Seed takes a number from 0 to %u", MAX_STRENGTH_SEED);
            return;
        }
        setStrengthSeed((uint32_t)v);
    } else if (strcasecmp(name, "OwnBook") == 0 || strcasecmp(name, "Ponder") == 0) {
        if (!value || (!isTrue(value) && !isFalse(value))) {
            Shown text;
            infoString("option %s takes the value true or false", shown(name, text));
            return;
        }
        if (strcasecmp(name, "Ponder") == 0) {
            ponderOption = isTrue(value);
            return;
        }
        const int wanted = isTrue(value) ? 1 : 0;
        if (wanted != ownBook) {
            ownBook = wanted;
            if (!ownBook) bookActive = 0;
            // The book of the game so far is gone: the next position builds the game afresh.
            gameKnown = false;
        }
    } else if (strcasecmp(name, "Hash") == 0 || strcasecmp(name, "MultiPV") == 0) {
        const bool hash = strcasecmp(name, "Hash") == 0;
        const long long high = hash ? (long long)hashMibCeiling() : MAX_MULTI_PV;
        long long v;
        // A Hash over the machine's ceiling is read as it is, to be told.
        if (!readNumberWord(value, 1, hash ? MAX_HASH_MIB : high, v)) {
            infoString("option %s takes a number from 1 to %lld", hash ? "Hash" : "MultiPV", high);
            return;
        }
        if (!hash) {
            multiPv = (int)v;
            return;
        }
        const long long wanted = v < high ? v : high;
        if (!resizeHashTables((uint64_t)wanted)) {
            infoString("Hash %lld: so much memory cannot be had, the hash tables keep their %g MiB", wanted,
                       hashTableBytes() / 1048576.0);
        } else if (v > high) {
            infoString("Hash %lld: over %s (%lld MiB), the hash tables take %g MiB", v, HASH_CEILING_NAME, high,
                       hashTableBytes() / 1048576.0);
        }
    } else if (strcasecmp(name, "Threads") == 0) {
        long long v;
        if (!readNumberWord(value, 1, MAX_SEARCH_THREADS, v)) {
            infoString("option Threads takes a number from 1 to %d", MAX_SEARCH_THREADS);
            return;
        }
        threadsWanted = (int)v;
        const int made = applyThreads();
        if (made < threadsWanted) infoString("Threads %lld: only %d threads can be had", v, made);
        threadsWanted = made;
    } else if (strcasecmp(name, "Clear Hash") == 0) {
        clearHashTables();
        clearSearchTables();
    } else {
        Shown text;
        infoString("unknown option %s", shown(name, text, 60));
    }
}

void uciCommand(char *line) {
    char **words = lineWords;
    const int count = splitWords(line, words);
    if (count == 0) return;
    const char *command = words[0];
    if (bestDeferred && needsIdle(command)) sendBestMove();

    if (strcmp(command, "uci") == 0) {
        printIdentity();
    } else if (strcmp(command, "isready") == 0) {
        closeOpenLine();
        puts("readyok");
    } else if (strcmp(command, "ucinewgame") == 0) {
        newUciGame();
    } else if (strcmp(command, "position") == 0) {
        setPosition(words + 1, count - 1);
    } else if (strcmp(command, "go") == 0) {
        startGo(words + 1, count - 1);
    } else if (strcmp(command, "setoption") == 0) {
        setOption(words + 1, count - 1);
    } else if (strcmp(command, "quit") == 0) {
        uciQuit = 1;
    } else if (strcmp(command, "stop") == 0 || strcmp(command, "ponderhit") == 0 || strcmp(command, "debug") == 0 ||
               strcmp(command, "register") == 0) {
        // Nothing waits for them here.
    } else {
        Shown text;
        infoString("unknown command %s", shown(command, text, 40));
    }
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
