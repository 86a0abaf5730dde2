/*
 * Starts the engine, then alternates between thinking and reading commands until a quit. Each pass
 * of the loop analyses, thinks for the engine's side, ponders or goes straight to readCommand,
 * depending on the settings that earlier commands left behind. lastCode carries the outcome of one
 * step to the next: zero lets pondering start, and a positive result of a command ends the
 * engine's play.
 */
#include "engine/mainloop.h"
#include <csignal>
#include <cstdio>
#include <cstring>
#include "board/makemove.h"
#include "engine/commands.h"
#include "engine/input.h"
#include "engine/think.h"
#include "game/book.h"

const char ENGINE_NAME[] = "Kestrova 5.3.1 QX";

int engineSide = -1;
int maxDepth = 32;
int clockCentis = 30000;
int movesPerControl = 0;
int baseMinutes = 5;
int incrementSecs = 0;
int postMode = 1;
int ponderOn = 0;
int analyzeMode;
int positionRefused;
int outputLineOpen;

void closeOpenLine() {
    if (outputLineOpen) putchar('\n');
    outputLineOpen = 0;
}

// Applies "-sd DEPTH [FEN]".
static void applyOptions(int argc, char **argv) {
    if (argc < 2 || strncmp(argv[1], "-sd", 3) != 0) return;
    clockCentis = 99999999;
    if (argc > 2) sscanf(argv[2], "%d", &maxDepth);
    if (argc > 3) {
        if (fenIsPlayable(argv[3])) {
            loadFen(argv[3]);
        } else {
            closeOpenLine();
            puts("tellusererror Illegal position");
            positionRefused = 1;
        }
        engineSide = -1;
    }
}

int engineMain(int argc, char **argv) {
    // With buffering, a reply written to a pipe could sit in the buffer instead of reaching the
    // controller.
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    // The default action of either signal would end the process: an interrupt from the controller,
    // or a write to a pipe it has closed.
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);

    initBoardTables();
    loadBook();
    printf("\n%s by the Kestrova developers, a chess engine for xboard\n", ENGINE_NAME);
    printf("Copyright (C) 2026 the Kestrova developers. All rights reserved.\n\n");
    fputs("> ", stdout);
    outputLineOpen = 1;
    applyOptions(argc, argv);
    buildEvalTables();

    pendingLine[0] = 0;
    // Not zero, so pondering cannot start before a move has been made.
    int lastCode = -1;
    bool analysisDone = false;
    for (;;) {
        bool read = true;
        if (analyzeMode) {
            // Analysis searches the side to move until input arrives, and never moves.
            if (!analysisDone && !positionRefused) {
                think();
                // Makes the next pass read a command instead of searching again; the flag is
                // cleared after each command, so analysis then resumes.
                analysisDone = true;
                continue;
            }
        } else if (engineSide == sideToMove && !positionRefused) {
            lastCode = think();
            // False when a ponder search should follow: the next pass then reaches startPonder
            // without waiting for input.
            read = !(ponderOn && !bookActive && engineSide != -1 && lastCode == 0);
        } else if (lastCode == 0 && ponderOn && engineSide != -1 && !bookActive && !positionRefused) {
            lastCode = startPonder();
            read = lastCode != 0;
        }
        if (!read) continue;

        lastCode = readCommand(sideToMove);
        analysisDone = false;
        if (lastCode > 0) {
            engineSide = -1;
        } else if (lastCode == CMD_QUIT) {
            return 0;
        } else if (lastCode == CMD_NEW) {
            loadBook();
            if (analyzeMode) engineSide = sideToMove;
        } else if (lastCode == CMD_REMOVE) {
            // Two moves go back so that the same side is to move again. With setupPly 0 and one
            // move made, nothing is retracted.
            if (!positionRefused && (plyCounter & PLY_MASK) >= setupPly + 2) {
                retractMove();
                retractMove();
            }
        }
    }
}
