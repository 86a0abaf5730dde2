/*
 * Turns lines of text into changes to the engine's settings and the game. readCommand takes the
 * waiting line or reads a new one, offers it to handleCommand, and hands whatever that does not
 * recognise to tryUserMove as a move. Most settings are globals that the main loop reads on its
 * next pass, while the returned code tells it about a quit, a new game, a removal or a finished
 * game. A refused position blocks moves and take-backs until a playable one is set.
 */
#include "engine/commands.h"
#include <cstdio>
#include <cstring>
#include "board/makemove.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "game/gamemove.h"
#include "game/notation.h"

// The text from character n on, or an empty text when the line is shorter.
static const char *argumentAt(const char *line, size_t n) { return strlen(line) >= n ? line + n : ""; }

// Compares only the first n characters, so longer words match too and the order of the tests in
// handleCommand matters. A line shorter than the word fails at its terminator.
static bool startsWith(const char *line, const char *word, size_t n) { return strncmp(line, word, n) == 0; }

int takeBackMove() {
    // setupPly is the floor: with setupPly 4 and the counter at 4 nothing is retracted, at 5 one
    // move is.
    if (positionRefused || (plyCounter & PLY_MASK) <= setupPly) return 0;
    retractMove();
    return 1;
}

int handleCommand(char *line) {
    if (startsWith(line, "xboard", 6)) {
        closeOpenLine();
        printf("feature setboard=1 myname=\"%s\" colors=0 analyze=1 done=1\n", ENGINE_NAME);
        return CMD_HANDLED;
    }
    // Quit, new and remove change nothing here; the main loop acts on their codes.
    if (startsWith(line, "quit", 4)) return CMD_QUIT;
    if (startsWith(line, "new", 3)) return CMD_NEW;
    if (startsWith(line, "remove", 6)) return CMD_REMOVE;
    if (startsWith(line, "force", 5)) {
        // -1 equals neither side, so the main loop stops thinking for the engine.
        engineSide = -1;
        return CMD_HANDLED;
    }
    if (startsWith(line, "go", 2)) {
        // During a ponder search the side is flipped: with WHITE (0) to move on the board,
        // engineSide becomes 1.
        engineSide = sideToMove ^ (pondering ? 1 : 0);
        return CMD_HANDLED;
    }
    if (startsWith(line, "setboard", 8)) {
        const char *fen = argumentAt(line, 9);
        // loadFen runs only once the text has passed the check; a refused one sets the flag
        // instead.
        if (fenIsPlayable(fen)) {
            loadFen(fen);
            positionRefused = 0;
        } else {
            closeOpenLine();
            puts("tellusererror Illegal position");
            positionRefused = 1;
        }
        return CMD_HANDLED;
    }
    if (startsWith(line, "analyze", 7)) {
        maxDepth = 86;
        engineSide = sideToMove;
        analyzeMode = 1;
        return CMD_HANDLED;
    }
    if (startsWith(line, "exit", 4)) {
        // Outside analysis "exit" does nothing, so it cannot take the engine off its side in a
        // game.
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
        // Without a number sscanf stores nothing and the old depth stays.
        sscanf(argumentAt(line, 3), "%d", &maxDepth);
        return CMD_HANDLED;
    }
    if (startsWith(line, "time", 4)) {
        sscanf(argumentAt(line, 5), "%d", &clockCentis);
        return CMD_HANDLED;
    }
    if (startsWith(line, "level", 4)) {
        sscanf(argumentAt(line, 6), "%d %d %d", &movesPerControl, &baseMinutes, &incrementSecs);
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
    // Accepted without effect; otherwise these lines would reach tryUserMove and be treated as
    // move text.
    if (startsWith(line, "result", 6) || startsWith(line, "otim", 4) || startsWith(line, "draw", 4) ||
        startsWith(line, "st", 2) || startsWith(line, "bk", 2))
        return CMD_HANDLED;
    if (line[0] == '.') {
        fputs("\nstat01: ", stdout);
        outputLineOpen = 1;
        return CMD_HANDLED;
    }
    if (startsWith(line, "hint", 4) || startsWith(line, "computer", 8) || startsWith(line, "protover", 8) ||
        startsWith(line, "accepted", 8) || startsWith(line, "random", 6) || startsWith(line, "rating", 6) ||
        startsWith(line, "name", 4))
        return CMD_HANDLED;
    return CMD_NOT_COMMAND;
}

int tryUserMove(char *text, int side, int &out) {
    int m = parseMoveText(text, side, 0);
    // While a refused position stands, every move text is an illegal move.
    if (positionRefused && m != -1) m = 0;
    out = m;
    if (m == -1) {
        closeOpenLine();
        printf("UNKNOWN COMMAND: %s\n", text);
        return -1;
    }
    if (m == 0) {
        fprintf(stderr, "Illegal move: %s\n", text);
        return -1;
    }
    // A positive result makes the main loop set engineSide to -1.
    return playGameMove((Move)m);
}

int readCommand(int side) {
    char line[LINE_SIZE];
    if (pendingLine[0]) {
        strcpy(line, pendingLine);
    } else {
        pendingLineAt = 0;
        // End of input ends the program as "quit" does.
        if (readInputLine(line) < 0) strcpy(line, "quit\n");
    }
    // Cleared after the copy and before the line is handled, so that it is not handled twice and a
    // line stored meanwhile is kept.
    pendingLine[0] = 0;
    int code = handleCommand(line);
    if (code == CMD_NOT_COMMAND) {
        int out;
        code = tryUserMove(line, side, out);
    }
    return code;
}
