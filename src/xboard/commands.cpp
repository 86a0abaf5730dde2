#include "xboard/commands.h"
#include <climits>
#include <cstdio>
#include <cstring>
#include "board/number.h"
#include "board/makemove.h"
#include "engine/clock.h"
#include "engine/startup.h"
#include "engine/strength.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "game/text.h"
#include "movegen/generator.h"
#include "search/hashtable.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

// Reads seconds with an optional fraction ("5", "0.1", "-2") as milliseconds, clamped to a
// million seconds either way; returns the characters read, 0 when there is no number.
static int readSeconds(const char *text, int &millis) {
    const char *c = text;
    while (*c == ' ' || *c == '\t') c++;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+') c++;
    if ((*c < '0' || *c > '9') && !(*c == '.' && c[1] >= '0' && c[1] <= '9')) return 0;
    long long whole = 0, fraction = 0;
    for (; *c >= '0' && *c <= '9'; c++)
        if (whole < 1000000) whole = whole * 10 + (*c - '0');
    if (*c == '.') {
        c++;
        for (int scale = 100; *c >= '0' && *c <= '9'; c++, scale /= 10) fraction += (*c - '0') * scale;
    }
    long long ms = whole >= 1000000 ? 1000000000LL : whole * 1000 + fraction;
    millis = (int)(negative ? -ms : ms);
    return (int)(c - text);
}

// "level MOVES BASE INCREMENT": BASE in minutes or MINUTES:SECONDS, INCREMENT in seconds with an
// optional fraction. Reading stops at the first field that is not a number; the fields after it
// keep their values. Every field is at least 0.
static void readLevel(const char *text) {
    const NumberRead moves = readNumber(text, 0, INT_MAX);
    if (!moves.length) return;
    movesPerControl = (int)moves.value;
    text += moves.length;
    const NumberRead minutes = readNumber(text, 0, INT_MAX);
    if (!minutes.length) return;
    baseMinutes = (int)minutes.value;
    text += minutes.length;
    baseSeconds = 0;
    if (*text == ':' && text[1] >= '0' && text[1] <= '9') {
        const NumberRead seconds = readNumber(text + 1, 0, INT_MAX);
        baseSeconds = (int)seconds.value;
        text += 1 + seconds.length;
    }
    int increment;
    if (readSeconds(text, increment)) incrementMillis = increment > 0 ? increment : 0;
}

// "memory N": both hash tables together in N MiB, at the largest power-of-two size that fits, and
// at most what this machine can hold.
static void setMemory(const char *text) {
    const NumberRead asked = readNumber(text, 0, MAX_HASH_MIB);
    if (!asked.length || asked.value < 1) return;
    const long long mib = asked.value, ceiling = (long long)hashMibCeiling();
    if (!resizeHashTables((uint64_t)(mib < ceiling ? mib : ceiling))) {
        closeOpenLine();
        printf("tellusererror memory %lld: so much memory cannot be had, the hash tables keep their %g MiB\n", mib,
               hashTableBytes() / 1048576.0);
    } else if (mib > ceiling) {
        closeOpenLine();
        printf("telluser memory %lld: over %s (%lld MiB), the hash tables take %g MiB\n", mib, HASH_CEILING_NAME,
               ceiling, hashTableBytes() / 1048576.0);
    }
}

// The number after "NAME=" at the start of text, within [low, high]; false when text names
// another option or holds no number.
static bool optionValue(const char *text, const char *name, long long low, long long high, long long &value) {
    const size_t n = strlen(name);
    if (strncmp(text, name, n) != 0 || text[n] != '=') return false;
    const NumberRead read = readNumber(text + n + 1, low, high);
    value = read.value;
    return read.length > 0;
}

// "option NAME=VALUE" for the options of the feature line; values out of range take the nearest.
static void setEngineOption(const char *text) {
    long long v;
    if (optionValue(text, "MultiPV", 1, MAX_MULTI_PV, v)) multiPv = (int)v;
    if (optionValue(text, "UCI_LimitStrength", -1, 1, v)) limitStrength = v != 0;
    if (optionValue(text, "UCI_Elo", MIN_STRENGTH_ELO, FULL_STRENGTH_ELO, v)) strengthElo = (int)v;
    if (optionValue(text, "Strength Seed", 0, MAX_STRENGTH_SEED, v)) setStrengthSeed((uint32_t)v);
}

bool takeBackMove() {
    if (positionRefused || plyIndex(gameBoard) <= gameBoard.setupPly) return false;
    retractMove(gameBoard);
    return true;
}

// The command handlers: each gets the text after its word and one separator.

static CommandCode sayFeatures(const char *) {
    closeOpenLine();
    printf("feature setboard=1 myname=\"%s\" colors=0 analyze=1 ping=1 sigint=0 sigterm=0 memory=1 smp=1 "
           "option=\"MultiPV -spin 1 1 %d\" option=\"UCI_LimitStrength -check 0\" "
           "option=\"UCI_Elo -spin %d %d %d\" option=\"Strength Seed -spin 0 0 %u\" done=1\n",
           ENGINE_NAME, MAX_MULTI_PV, FULL_STRENGTH_ELO, MIN_STRENGTH_ELO, FULL_STRENGTH_ELO, MAX_STRENGTH_SEED);
    return CMD_HANDLED;
}

static CommandCode quit(const char *) { return CMD_QUIT; }
static CommandCode newGameAsked(const char *) { return CMD_NEW; }
static CommandCode removeTwo(const char *) { return CMD_REMOVE; }
static CommandCode ignore(const char *) { return CMD_HANDLED; }

static CommandCode force(const char *) {
    engineSide = -1;
    return CMD_HANDLED;
}

static CommandCode go(const char *) {
    engineSide = gameBoard.sideToMove ^ (pondering ? 1 : 0);
    return CMD_HANDLED;
}

static CommandCode setBoard(const char *fen) {
    if (!setUpPosition(fen)) {
        // The refused FEN goes with the message: GUIs know their own probes by it.
        char shown[ECHO_SIZE];
        escapeText(fen, shown);
        closeOpenLine();
        printf("tellusererror Illegal position%s%s\n", shown[0] ? ": " : "", shown);
    }
    return CMD_HANDLED;
}

static CommandCode analyze(const char *) {
    maxDepth = 86;
    engineSide = gameBoard.sideToMove;
    analyzeMode = 1;
    return CMD_HANDLED;
}

static CommandCode exitAnalysis(const char *) {
    if (analyzeMode) {
        analyzeMode = 0;
        engineSide = -1;
    }
    return CMD_HANDLED;
}

static CommandCode undo(const char *) {
    takeBackMove();
    return CMD_HANDLED;
}

static CommandCode easy(const char *) {
    ponderOn = 0;
    return CMD_HANDLED;
}

static CommandCode hard(const char *) {
    ponderOn = 1;
    return CMD_HANDLED;
}

// "sd N": the depth limit, 0 to the deepest iteration (think searches at least depth 1).
static CommandCode setDepth(const char *text) {
    const NumberRead depth = readNumber(text, 0, MAX_PLY);
    if (depth.length) maxDepth = (int)depth.value;
    return CMD_HANDLED;
}

// "time N": the engine's clock in centiseconds, never below 0.
static CommandCode setTime(const char *text) {
    const NumberRead clock = readNumber(text, 0, INT_MAX);
    if (clock.length) clockCentis = (int)clock.value;
    return CMD_HANDLED;
}

static CommandCode level(const char *text) {
    readLevel(text);
    // A level ends a fixed time per move.
    moveTimeMillis = 0;
    return CMD_HANDLED;
}

static CommandCode post(const char *) {
    postMode = 1;
    return CMD_HANDLED;
}

static CommandCode noPost(const char *) {
    postMode = 0;
    return CMD_HANDLED;
}

static CommandCode secondsPerMove(const char *text) {
    int millis;
    if (readSeconds(text, millis)) moveTimeMillis = millis > 0 ? millis : 0;
    return CMD_HANDLED;
}

static CommandCode ping(const char *text) {
    char n[ECHO_SIZE];
    closeOpenLine();
    printf("pong %s\n", escapeText(text, n));
    return CMD_HANDLED;
}

// "cores N": the search threads from the next think on (a ponder search goes on with its own).
static CommandCode cores(const char *text) {
    const NumberRead n = readNumber(text, 1, MAX_SEARCH_THREADS);
    threadsWanted = n.length ? (int)n.value : 1;
    return CMD_HANDLED;
}

static CommandCode memory(const char *text) {
    setMemory(text);
    return CMD_HANDLED;
}

static CommandCode option(const char *text) {
    setEngineOption(text);
    return CMD_HANDLED;
}

bool thinking;
uint64_t lastThinkEnd;

// ".": "stat01: TIME NODES DEPTH MOVES-LEFT TOTAL-MOVES" of the think that runs (the iteration in
// progress, its root moves not yet begun), or else of the last one at its end.
static CommandCode status(const char *) {
    MoveRow legal;
    genLegalMoves(gameBoard, gameBoard.sideToMove, legal);
    const SearchCounts counts = thinking ? searchCounts() : reportedCounts;
    const uint64_t elapsed = (thinking ? nowMillis() : lastThinkEnd) - searchStart;
    const int depth = mainThread.iterDepth < MAX_PLY ? mainThread.iterDepth : MAX_PLY;
    const int begun = mainThread.rootMovesBegun < legal.count ? mainThread.rootMovesBegun : legal.count;
    closeOpenLine();
    printf("stat01: %llu %llu %d %d %d\n", (unsigned long long)(elapsed / 10),
           (unsigned long long)(counts.nodes + counts.qNodes), depth, thinking ? legal.count - begun : 0, legal.count);
    return CMD_HANDLED;
}

// Each command word, the letters a line is compared on (a longer word that begins the same takes
// the same branch), its handler, and whether it is answered during a think while the search goes
// on (it changes nothing the search works on). The first entry that matches decides.
struct XboardCommand {
    const char *word;
    size_t letters;
    CommandCode (*handler)(const char *text);
    bool whileThinking;
};

static const XboardCommand COMMANDS[] = {
    {"xboard", 6, sayFeatures, false},
    {"quit", 4, quit, false},
    {"new", 3, newGameAsked, false},
    {"remove", 6, removeTwo, false},
    {"force", 5, force, false},
    {"go", 2, go, false},
    {"setboard", 8, setBoard, false},
    {"analyze", 7, analyze, false},
    {"exit", 4, exitAnalysis, false},
    {"undo", 4, undo, false},
    {"easy", 4, easy, false},
    {"hard", 4, hard, false},
    {"sd", 2, setDepth, false},
    {"time", 4, setTime, true},
    {"level", 4, level, false},
    {"post", 4, post, true},
    {"nopost", 6, noPost, true},
    {"st", 2, secondsPerMove, false},
    {"result", 6, ignore, false},
    {"otim", 4, ignore, true},
    {"draw", 4, ignore, true},
    {"bk", 2, ignore, false},
    {"ping", 4, ping, true},
    {"cores", 5, cores, false},
    {"memory", 6, memory, false},
    {"option", 6, option, false},
    {".", 1, status, true},
    {"hint", 4, ignore, true},
    {"computer", 8, ignore, true},
    {"protover", 8, ignore, false},
    {"accepted", 8, ignore, true},
    {"random", 6, ignore, false},
    {"rating", 6, ignore, true},
    {"name", 4, ignore, true},
    // Features a controller does not take; nothing to answer.
    {"rejected", 8, ignore, true},
};

static const XboardCommand *commandOf(const char *line) {
    for (const XboardCommand &c : COMMANDS)
        if (strncmp(line, c.word, c.letters) == 0) return &c;
    return nullptr;
}

bool answeredWhileThinking(const char *line) {
    const XboardCommand *c = commandOf(line);
    return c && c->whileThinking;
}

static bool lastLineLeft;

bool lastLineLeavesSearch() { return lastLineLeft; }

CommandCode handleCommand(char *line) {
    const XboardCommand *c = commandOf(line);
    lastLineLeft = c && c->whileThinking;
    if (!c) return CMD_NOT_COMMAND;
    const size_t at = strlen(c->word) + 1;
    return c->handler(strlen(line) >= at ? line + at : "");
}

CommandCode readCommand(int side) {
    static char line[LINE_SIZE];
    if (pendingLine[0]) {
        strcpy(line, pendingLine);
    } else {
        pendingLineAt = 0;
        // Every reply is out before the engine waits.
        flushOutput();
        // End of input ends the program as "quit" does.
        readLineOrQuit(line);
    }
    pendingLine[0] = 0;
    const CommandCode code = handleCommand(line);
    if (code != CMD_NOT_COMMAND) return code;
    int parsed;
    GameResult result;
    if (!tryUserMove(line, side, parsed, result)) return CMD_NOT_COMMAND;
    return result == GAME_ON ? CMD_MOVE_PLAYED : CMD_GAME_ENDED;
}

}  // namespace KESTROVA_NAMESPACE
