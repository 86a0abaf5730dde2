#include "engine/startup.h"
#include <csignal>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <unistd.h>
#endif
#include "board/position.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/think.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "search/hashtable.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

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

// The folder of the running program, where a release archive keeps its book.
static void findProgramFolder(const char *argv0) {
    char path[FOLDER_SIZE] = "";
#ifdef _WIN32
    (void)argv0;
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) path[0] = 0;
#else
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) path[n] = 0;
    else if (!argv0 || !strchr(argv0, '/') || !realpath(argv0, path)) path[0] = 0;
#endif
    char *cut = nullptr;
    for (char *c = path; *c; c++)
        if (*c == '/' || *c == '\\') cut = c;
    if (!cut) return;
    // The separator stays: "/" and "C:\\" are folders, "" and "C:" are not.
    cut[1] = 0;
    memcpy(programFolder, path, strlen(path) + 1);
}

void startEngine(int argc, char **argv) {
    // Whole lines leave in one write: the output is buffered, and flushed after each line the
    // search prints and before each read of input (line buffering is full buffering on Windows).
    static char outputBuffer[1 << 16];
    setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    setvbuf(stderr, nullptr, _IONBF, 0);
    signal(SIGINT, SIG_IGN);
#ifdef SIGPIPE
    signal(SIGPIPE, SIG_IGN);
#endif

    findProgramFolder(argc > 0 ? argv[0] : nullptr);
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
    startInputReader();
    fflush(stdout);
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

}  // namespace KESTROVA_NAMESPACE
