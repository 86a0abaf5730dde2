#include "engine/startup.h"
#include <csignal>
#include <cstdio>
#include <cstring>
#include "board/position.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "search/hashtable.h"
#include "search/search.h"

const char ENGINE_NAME[] = "Kestrova 5.3.1 QX";

// Applies "-sd DEPTH [FEN]".
static void applyOptions(int argc, char **argv) {
    if (argc < 2 || strncmp(argv[1], "-sd", 3) != 0) return;
    clockCentis = 99999999;
    if (argc > 2) sscanf(argv[2], "%d", &maxDepth);
    if (argc > 3) {
        if (!setUpPosition(argv[3])) {
            closeOpenLine();
            printf("tellusererror Illegal position: %.200s\n", argv[3]);
        }
        engineSide = -1;
    }
}

void startEngine(int argc, char **argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);

    initBoardTables();
    clearHashTables();
    newGame();
    printf("\n%s by the Kestrova developers, a chess engine for xboard\n", ENGINE_NAME);
    printf("Copyright (C) 2026 the Kestrova developers. All rights reserved.\n\n");
    fputs("> ", stdout);
    outputLineOpen = 1;
    applyOptions(argc, argv);
    buildEvalTables();
    pollHook = pollInput;
    pendingLine[0] = 0;
}

bool firstLineIsUci() {
    readLineOrQuit(pendingLine);
    pendingLineAt = 0;
    const char *c = pendingLine;
    while (*c == ' ' || *c == '\t') c++;
    if (strncmp(c, "uci", 3) != 0) return false;
    for (c += 3; *c; c++)
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
    pendingLine[0] = 0;
    return true;
}
