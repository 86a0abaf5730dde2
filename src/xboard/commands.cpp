#include "xboard/commands.h"
#include <climits>
#include <cstdio>
#include <cstring>
#include "board/number.h"
#include "board/makemove.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/options.h"
#include "engine/startup.h"
#include "engine/strength.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "game/notation.h"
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

// "option NAME=VALUE" (a button: "option NAME") for the options of the feature line; a check is
// set by any number but 0.
static void setEngineOption(const char *text) {
    const char *equals = strchr(text, '=');
    char name[64];
    size_t n = equals ? (size_t)(equals - text) : strcspn(text, "\n");
    if (n >= sizeof name) return;
    memcpy(name, text, n);
    name[n] = 0;
    const EngineOption *o = optionNamed(name);
    if (!o || !(o->offeredBy & OFFER_XBOARD)) return;
    if (o->kind == OPTION_BUTTON) {
        setOptionValue(*o, 0);
        return;
    }
    if (!equals) return;
    const NumberRead read = readNumber(equals + 1, LLONG_MIN, LLONG_MAX);
    if (!read.length) return;
    setOptionValue(*o, o->kind == OPTION_CHECK ? read.value != 0 : read.value);
}

bool takeBackMove() {
    if (positionRefused || plyIndex(gameBoard) <= gameBoard.setupPly) return false;
    retractMove(gameBoard);
    return true;
}

// Chess960 on or off: its FENs' castling rights, castling moves written O-O and O-O-O.
static void setVariant(bool fischerandom) {
    chess960 = fischerandom;
    castlingText = fischerandom ? CASTLING_O_O : CASTLING_KING_TARGET;
}

// The command handlers: each gets the text after its word and one separator.

// The feature line, with an "option=" entry for each option the registry offers over xboard.
static CommandCode sayFeatures(const char *) {
    closeOpenLine();
    printf("feature setboard=1 myname=\"%s\" colors=0 analyze=1 ping=1 sigint=0 sigterm=0 memory=1 smp=1 "
           "variants=\"normal,fischerandom\" ",
           ENGINE_NAME);
    for (size_t k = 0; k < OPTION_COUNT; k++) {
        const EngineOption &o = OPTIONS[k];
        if (!(o.offeredBy & OFFER_XBOARD)) continue;
        if (o.kind == OPTION_CHECK)
            printf("option=\"%s -check %lld\" ", o.name, o.defaultValue);
        else if (o.kind == OPTION_SPIN)
            printf("option=\"%s -spin %lld %lld %lld\" ", o.name, o.defaultValue, o.low, optionShownHigh(o));
        else
            printf("option=\"%s -button\" ", o.name);
    }
    puts("done=1");
    return CMD_HANDLED;
}

static CommandCode quit(const char *) { return CMD_QUIT; }
// A new game is of standard chess until a variant command says otherwise.
static CommandCode newGameAsked(const char *) {
    setVariant(false);
    return CMD_NEW;
}

// "variant NAME": fischerandom (Chess960, its castling sent and read as O-O and O-O-O) or normal.
static CommandCode variant(const char *text) {
    char name[ECHO_SIZE];
    escapeText(text, name);
    if (strcmp(name, "fischerandom") == 0 || strcmp(name, "normal") == 0) {
        setVariant(name[0] == 'f');
    } else {
        closeOpenLine();
        printf("Error (variant not played here, normal chess goes on): %s\n", name);
        setVariant(false);
    }
    return CMD_HANDLED;
}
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
        const char *castling = chess960 ? castlingFault(fen) : nullptr;
        if (castling) printf("tellusererror Illegal position (%s): %s\n", castling, shown);
        else printf("tellusererror Illegal position%s%s\n", shown[0] ? ": " : "", shown);
    }
    return CMD_HANDLED;
}

static CommandCode analyze(const char *) {
    searchSession.limits.depth = 86;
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
    if (depth.length) searchSession.limits.depth = (int)depth.value;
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
    searchSession.limits.moveTimeMillis = 0;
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
    if (readSeconds(text, millis)) searchSession.limits.moveTimeMillis = millis > 0 ? millis : 0;
    return CMD_HANDLED;
}

// The pong follows every command before it, the hash tables made ready after a size change.
static CommandCode ping(const char *text) {
    char n[ECHO_SIZE];
    waitHashTables();
    closeOpenLine();
    printf("pong %s\n", escapeText(text, n));
    return CMD_HANDLED;
}

// "cores N": the search threads from the next think on (a ponder search goes on with its own).
// Made at once when no search runs, so that making them takes nothing of a move's time.
static CommandCode cores(const char *text) {
    const NumberRead n = readNumber(text, 1, MAX_SEARCH_THREADS);
    searchSession.threadsWanted = n.length ? (int)n.value : 1;
    if (!thinking) applyThreads();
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
    const int depth = searchSession.main.iterDepth < MAX_PLY ? searchSession.main.iterDepth : MAX_PLY;
    const int begun = searchSession.main.rootMovesBegun < legal.count ? searchSession.main.rootMovesBegun : legal.count;
    closeOpenLine();
    printf("stat01: %llu %llu %d %d %d\n", (unsigned long long)(elapsed / 10),
           (unsigned long long)(counts.nodes + counts.qNodes), depth, thinking ? legal.count - begun : 0, legal.count);
    return CMD_HANDLED;
}

// Each command word, its handler, and whether it is carried out at once during the engine's own
// think or analysis (the search goes on: it changes nothing the search works on) and during a
// ponder search (the search goes on when the engine is still to ponder; the others end it first:
// they change the position or the hash tables it works on). A line is a command when its first
// word, up to a blank or the line end, is one of these.
struct XboardCommand {
    const char *word;
    CommandCode (*handler)(const char *text);
    bool whileThinking;
    bool whilePondering;
};

static CommandCode help(const char *);

static CommandCode drawBoard(const char *) {
    printBoard();
    return CMD_HANDLED;
}

static const XboardCommand COMMANDS[] = {
    {"xboard", sayFeatures, false, true},
    {"quit", quit, false, true},
    {"new", newGameAsked, false, true},
    {"remove", removeTwo, false, true},
    {"force", force, false, true},
    {"go", go, false, true},
    {"setboard", setBoard, false, false},
    {"variant", variant, false, false},
    {"analyze", analyze, false, false},
    {"exit", exitAnalysis, false, true},
    {"undo", undo, false, false},
    {"easy", easy, false, true},
    {"hard", hard, false, true},
    {"sd", setDepth, false, true},
    {"time", setTime, true, true},
    {"level", level, false, true},
    {"post", post, true, true},
    {"nopost", noPost, true, true},
    {"st", secondsPerMove, false, true},
    {"result", ignore, false, true},
    {"otim", ignore, true, true},
    {"draw", ignore, true, true},
    {"bk", ignore, false, true},
    {"ping", ping, true, true},
    {"cores", cores, false, true},
    {"memory", memory, false, false},
    {"option", option, false, true},
    {".", status, true, true},
    {"hint", ignore, true, true},
    {"computer", ignore, true, true},
    {"protover", ignore, false, true},
    {"accepted", ignore, true, true},
    {"random", ignore, false, true},
    {"rating", ignore, true, true},
    {"name", ignore, true, true},
    // Features a controller does not take; nothing to answer.
    {"rejected", ignore, true, true},
    // For a person at a terminal.
    {"help", help, true, true},
    {"d", drawBoard, true, true},
};

static CommandCode help(const char *) {
    const char *words[sizeof COMMANDS / sizeof COMMANDS[0]];
    int n = 0;
    for (const XboardCommand &c : COMMANDS) words[n++] = c.word;
    printCommandList(words, n);
    puts("Any other line is the opponent's move: e2e4, e7e8q, Nf3, exd5, O-O.");
    return CMD_HANDLED;
}

static bool endsWord(char c) { return c == ' ' || c == '\t' || c == '\n' || c == 0; }

static const XboardCommand *commandOf(const char *line) {
    size_t n = 0;
    while (!endsWord(line[n])) n++;
    for (const XboardCommand &c : COMMANDS)
        if (strlen(c.word) == n && strncmp(line, c.word, n) == 0) return &c;
    return nullptr;
}

bool isCommandLine(const char *line) { return commandOf(line) != nullptr; }

bool answeredWhileThinking(const char *line) {
    const XboardCommand *c = commandOf(line);
    return c && c->whileThinking;
}

bool carriedOutWhilePondering(const char *line) {
    const XboardCommand *c = commandOf(line);
    return c && c->whilePondering;
}

static bool lastLineLeft;

bool lastLineLeavesSearch() { return lastLineLeft; }

CommandCode handleCommand(char *line) {
    const XboardCommand *c = commandOf(line);
    lastLineLeft = c && c->whileThinking;
    if (!c) return CMD_NOT_COMMAND;
    // The text after the word and its one blank.
    const char *text = line + strlen(c->word);
    if (*text == ' ' || *text == '\t') text++;
    return c->handler(text);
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
