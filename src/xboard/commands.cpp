#include "xboard/commands.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "board/makemove.h"
#include "engine/clock.h"
#include "engine/startup.h"
#include "engine/strength.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "game/text.h"
#include "search/hashtable.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

// The text from character n on, or an empty text when the line is shorter.
static const char *argumentAt(const char *line, size_t n) { return strlen(line) >= n ? line + n : ""; }

static bool startsWith(const char *line, const char *word, size_t n) { return strncmp(line, word, n) == 0; }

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
// keep their values.
static void readLevel(const char *text) {
    int n = 0;
    if (sscanf(text, "%d%n", &movesPerControl, &n) != 1) return;
    text += n;
    if (sscanf(text, "%d%n", &baseMinutes, &n) != 1) return;
    text += n;
    baseSeconds = 0;
    if (*text == ':') {
        int seconds;
        if (sscanf(text + 1, "%d%n", &seconds, &n) == 1 && text[1] >= '0' && text[1] <= '9') {
            baseSeconds = seconds;
            text += 1 + n;
        }
    }
    readSeconds(text, incrementMillis);
}

// "memory N": both hash tables together in N MiB, at the largest power-of-two size that fits.
static void setMemory(const char *text) {
    long long mib = 0;
    if (sscanf(text, "%lld", &mib) != 1 || mib < 1) return;
    if (mib > MAX_HASH_MIB) mib = MAX_HASH_MIB;
    if (!resizeHashTables((uint64_t)mib)) {
        closeOpenLine();
        printf("tellusererror memory %lld: so much memory cannot be had, the hash tables keep their %g MiB\n", mib,
               hashTableBytes() / 1048576.0);
    }
}

// "option NAME=VALUE" for the options of the feature line.
static void setEngineOption(const char *text) {
    int lines;
    if (sscanf(text, "MultiPV=%d", &lines) == 1) multiPv = lines < 1 ? 1 : lines > MAX_MULTI_PV ? MAX_MULTI_PV : lines;
    int v;
    if (sscanf(text, "UCI_LimitStrength=%d", &v) == 1) limitStrength = v != 0;
    if (sscanf(text, "UCI_Elo=%d", &v) == 1) strengthElo = v < MIN_STRENGTH_ELO ? MIN_STRENGTH_ELO : v > FULL_STRENGTH_ELO ? FULL_STRENGTH_ELO : v;
    long long seed;
    if (sscanf(text, "Strength Seed=%lld", &seed) == 1) setStrengthSeed(seed < 0 ? 0 : seed > MAX_STRENGTH_SEED ? MAX_STRENGTH_SEED : (uint32_t)seed);
}

bool takeBackMove() {
    if (positionRefused || plyIndex(gameBoard) <= gameBoard.setupPly) return false;
    retractMove(gameBoard);
    return true;
}

CommandCode handleCommand(char *line) {
    if (startsWith(line, "xboard", 6)) {
        closeOpenLine();
        printf("feature setboard=1 myname=\"%s\" colors=0 analyze=1 ping=1 sigint=0 sigterm=0 memory=1 smp=1 "
               "option=\"MultiPV -spin 1 1 %d\" option=\"UCI_LimitStrength -check 0\" "
               "option=\"UCI_Elo -spin %d %d %d\" option=\"Strength Seed -spin 0 0 %u\" done=1\n",
               ENGINE_NAME, MAX_MULTI_PV, FULL_STRENGTH_ELO, MIN_STRENGTH_ELO, FULL_STRENGTH_ELO, MAX_STRENGTH_SEED);
        return CMD_HANDLED;
    }
    if (startsWith(line, "quit", 4)) return CMD_QUIT;
    if (startsWith(line, "new", 3)) return CMD_NEW;
    if (startsWith(line, "remove", 6)) return CMD_REMOVE;
    if (startsWith(line, "force", 5)) {
        engineSide = -1;
        return CMD_HANDLED;
    }
    if (startsWith(line, "go", 2)) {
        engineSide = gameBoard.sideToMove ^ (pondering ? 1 : 0);
        return CMD_HANDLED;
    }
    if (startsWith(line, "setboard", 8)) {
        const char *fen = argumentAt(line, 9);
        if (!setUpPosition(fen)) {
            // The refused FEN goes with the message: GUIs know their own probes by it.
            char shown[ECHO_SIZE];
            escapeText(fen, shown);
            closeOpenLine();
            printf("tellusererror Illegal position%s%s\n", shown[0] ? ": " : "", shown);
        }
        return CMD_HANDLED;
    }
    if (startsWith(line, "analyze", 7)) {
        maxDepth = 86;
        engineSide = gameBoard.sideToMove;
        analyzeMode = 1;
        return CMD_HANDLED;
    }
    if (startsWith(line, "exit", 4)) {
        if (analyzeMode) {
            analyzeMode = 0;
            engineSide = -1;
        }
        return CMD_HANDLED;
    }
    if (startsWith(line, "undo", 4)) {
        takeBackMove();
        return CMD_HANDLED;
    }
    if (startsWith(line, "easy", 4)) {
        ponderOn = 0;
        return CMD_HANDLED;
    }
    if (startsWith(line, "hard", 4)) {
        ponderOn = 1;
        return CMD_HANDLED;
    }
    if (startsWith(line, "sd", 2)) {
        sscanf(argumentAt(line, 3), "%d", &maxDepth);
        return CMD_HANDLED;
    }
    if (startsWith(line, "time", 4)) {
        sscanf(argumentAt(line, 5), "%d", &clockCentis);
        return CMD_HANDLED;
    }
    if (startsWith(line, "level", 4)) {
        readLevel(argumentAt(line, 6));
        // A level ends a fixed time per move.
        moveTimeMillis = 0;
        return CMD_HANDLED;
    }
    if (startsWith(line, "post", 4)) {
        postMode = 1;
        return CMD_HANDLED;
    }
    if (startsWith(line, "nopost", 6)) {
        postMode = 0;
        return CMD_HANDLED;
    }
    if (startsWith(line, "st", 2)) {
        int millis;
        if (readSeconds(argumentAt(line, 3), millis)) moveTimeMillis = millis > 0 ? millis : 0;
        return CMD_HANDLED;
    }
    if (startsWith(line, "result", 6) || startsWith(line, "otim", 4) || startsWith(line, "draw", 4) ||
        startsWith(line, "bk", 2))
        return CMD_HANDLED;
    if (startsWith(line, "ping", 4)) {
        char n[ECHO_SIZE];
        closeOpenLine();
        printf("pong %s\n", escapeText(argumentAt(line, 5), n));
        return CMD_HANDLED;
    }
    if (startsWith(line, "cores", 5)) {
        // The search threads from the next think on (a ponder search goes on with its own).
        const long long n = strtoll(argumentAt(line, 6), nullptr, 10);
        threadsWanted = n < 1 ? 1 : n > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : (int)n;
        return CMD_HANDLED;
    }
    if (startsWith(line, "memory", 6)) {
        setMemory(argumentAt(line, 7));
        return CMD_HANDLED;
    }
    if (startsWith(line, "option", 6)) {
        setEngineOption(argumentAt(line, 7));
        return CMD_HANDLED;
    }
    if (line[0] == '.') {
        fputs("\nstat01: ", stdout);
        outputLineOpen = 1;
        return CMD_HANDLED;
    }
    if (startsWith(line, "hint", 4) || startsWith(line, "computer", 8) || startsWith(line, "protover", 8) ||
        startsWith(line, "accepted", 8) || startsWith(line, "random", 6) || startsWith(line, "rating", 6) ||
        startsWith(line, "name", 4) || startsWith(line, "rejected", 8))
        return CMD_HANDLED;
    return CMD_NOT_COMMAND;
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
