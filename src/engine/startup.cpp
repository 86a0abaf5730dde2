#include "engine/startup.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <unistd.h>
#endif
#include "board/number.h"
#include "board/position.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/think.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "game/text.h"
#include "search/hashtable.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

const char ENGINE_NAME[] = "Kestrova 5.3.1 QX";
char startupNote[STARTUP_NOTE_SIZE];

// Applies "-sd DEPTH [FEN]".
static void applyOptions(int argc, char **argv) {
    if (argc < 2 || strncmp(argv[1], "-sd", 3) != 0) return;
    clockCentis = 99999999;
    if (argc > 2) {
        // The depth as "sd" takes it: 0 to the deepest iteration; no number leaves it.
        const NumberRead depth = readNumber(argv[2], 0, MAX_PLY);
        if (depth.length) searchSession.limits.depth = (int)depth.value;
    }
    if (argc > 3) {
        if (!setUpPosition(argv[3])) {
            char fen[ECHO_SIZE];
            closeOpenLine();
            printf("tellusererror Illegal position: %s\n", escapeText(argv[3], fen));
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

// The hash tables at their default size, or at the largest smaller size that can be had, which
// the note tells; without even the smallest the engine cannot play.
static void allocateHashTables() {
    uint64_t mib = DEFAULT_HASH_MIB;
    while (!resizeHashTables(mib)) {
        if (mib == 1) {
            fprintf(stderr, "kestrova: not even 1 MiB can be had for the hash tables; ending\n");
            exit(1);
        }
        mib /= 2;
    }
    if (mib == DEFAULT_HASH_MIB) return;
    snprintf(startupNote, sizeof startupNote,
             "only %g MiB of memory could be had for the hash tables (%d MiB by default)",
             hashTableBytes() / 1048576.0, DEFAULT_HASH_MIB);
    fprintf(stderr, "kestrova: %s\n", startupNote);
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

    // The reader first: it needs little memory, and the tables take what is left.
    if (!startInputReader()) {
        fprintf(stderr, "kestrova: the thread that reads the input cannot be started (%s)\n", strerror(errno));
        exit(1);
    }
    findProgramFolder(argc > 0 ? argv[0] : nullptr);
    initBoardTables();
    allocateHashTables();
    newGame();
    printf("\n%s by the Kestrova developers, a chess engine for xboard and UCI\n", ENGINE_NAME);
    printf("Copyright (C) 2026 the Kestrova developers. All rights reserved.\n\n");
    fputs("> ", stdout);
    outputLineOpen = 1;
    applyOptions(argc, argv);
    buildEvalTables();
    searchSession.poll = pollInput;
    searchSession.clockCheck = checkDeadline;
    pendingLine[0] = 0;
    flushOutput();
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
