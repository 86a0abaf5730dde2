// kestrova-bench [DEPTH] [POSITIONS] [THREADS]: searches a fixed set of positions with the engine's
// own think() to a fixed depth, without time limits or book, from the same state every run. Prints
// per position its node counts and best move, then "signature N" (main plus capture-search nodes
// of all positions), "nps N" and "time T s", on that line too, where the system tells it,
// "cpu S s": the processor time of all threads while they searched (below THREADS times T when
// threads waited for a core or for work). The signature changes only when the search itself
// changes. With THREADS search threads (default 1) the counts are those of all threads, and only
// one thread gives the signature (tools/bench/threads-bench measures the others).
//
// Positions: the POSITIONS argument, else $KESTROVA_BENCH_POSITIONS, else
// tools/bench/bench-positions.epd below the current directory, else that of the tree this was built
// from.
//
// Written without std templates, which each level's copy would build alike and the linker would
// then share between the copies (see board/level.h).
#include <sys/time.h>
#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "board/attacks.h"
#include "board/position.h"
#include "engine/input.h"
#include "engine/clock.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "eval/eval.h"
#include "game/notation.h"
#include "movegen/generator.h"
#include "search/hashtable.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

static const int DEFAULT_DEPTH = 9;
static const char POSITIONS_FILE[] = "tools/bench/bench-positions.epd";
const int MAX_POSITIONS = 256;
const int FEN_SIZE = 512;
static char fens[MAX_POSITIONS][FEN_SIZE];

static bool readable(const char *path) {
    FILE *f = fopen(path, "r");
    if (!f) return false;
    fclose(f);
    return true;
}

static void positionsPath(int argc, char **argv, char *path, size_t size) {
    if (argc > 2) snprintf(path, size, "%s", argv[2]);
    else if (const char *env = getenv("KESTROVA_BENCH_POSITIONS")) snprintf(path, size, "%s", env);
    else if (snprintf(path, size, "%s", POSITIONS_FILE), !readable(path)) {
        // This source lies two folders below the tree's root (src/programs).
        const char *source = __FILE__, *slash = strrchr(source, '/');
        if (slash) snprintf(path, size, "%.*s/../../%s", (int)(slash - source), source, POSITIONS_FILE);
    }
}

// One FEN per line; '#' lines and empty lines are skipped. Returns the number read, -1 when the
// file cannot be read or holds more than MAX_POSITIONS.
static int readPositions(const char *path) {
    FILE *f = fopen(path, "r");
    if (!f) return -1;
    char line[FEN_SIZE];
    int count = 0;
    while (fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        while (n && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ')) line[--n] = 0;
        if (n == 0 || line[0] == '#') continue;
        if (count == MAX_POSITIONS) {
            count = -1;
            break;
        }
        memcpy(fens[count++], line, n + 1);
    }
    fclose(f);
    return count;
}

static double nowSeconds() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec + tv.tv_usec / 1e6;
}

// The processor time of all the program's threads, -1 where the system does not tell it.
static double cpuSeconds() {
#ifdef CLOCK_PROCESS_CPUTIME_ID
    struct timespec ts;
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) == 0) return ts.tv_sec + ts.tv_nsec / 1e9;
#endif
    return -1;
}

// A bench think has no clock and no input to look at: nothing stops it before its depth.
static void keepSearching() {}

// The move a think chose is only reported by the bench, not played: no output, no game.
static GameResult keepMove(Move, bool, int, uint64_t) { return GAME_ON; }

// The same start for every position: empty tables, no killers, history or principal variation,
// no clock, no book, no output of the search, the engine to move and the fixed depth.
static void startPosition(int depth) {
    clearHashTables();
    clearSearchTables();
    resetSearchState();
    clockCentis = 99999999;
    movesPerControl = 0;
    incrementMillis = 0;
    postMode = 0;
    ponderOn = 0;
    analyzeMode = 0;
    pondering = 0;
    ponderMove = 0;
    pendingLine[0] = 0;
    engineSide = gameBoard.sideToMove;
    searchSession.limits.depth = depth;
}

// Called by main (src/dispatch.cpp) in the copy built for this CPU.
int programMain(int argc, char **argv) {
    const int depth = argc > 1 ? atoi(argv[1]) : DEFAULT_DEPTH;
    const int threads = argc > 3 ? atoi(argv[3]) : 1;
    if (depth < 1 || depth > MAX_PLY || threads < 1 || threads > MAX_SEARCH_THREADS) {
        fprintf(stderr, "usage: kestrova-bench [DEPTH 1..%d] [POSITIONS] [THREADS 1..%d]\n", MAX_PLY,
                MAX_SEARCH_THREADS);
        return 2;
    }
    char path[1024];
    positionsPath(argc, argv, path, sizeof path);
    const int positions = readPositions(path);
    if (positions <= 0) {
        fprintf(stderr, "kestrova-bench: no positions (or more than %d) in %s\n", MAX_POSITIONS, path);
        return 2;
    }
    FILE *report = stdout;
    initAllTables();
    searchSession.threadsWanted = threads;
    if (applyThreads() != threads) {
        fprintf(stderr, "kestrova-bench: %d threads cannot be had\n", threads);
        return 2;
    }
    searchSession.poll = keepSearching;
    reportMove = keepMove;
    uint64_t total = 0;
    double seconds = 0;  // spent in think() only, not in the resets between positions
    double cpu = 0;      // the threads' processor time in think(): below threads * seconds while they wait
    for (int i = 0; i < positions; i++) {
        const char *fen = fens[i];
        if (!fenIsPlayable(fen)) {
            fprintf(stderr, "kestrova-bench: position %d is not playable: %s\n", i + 1, fen);
            return 2;
        }
        loadFen(gameBoard, fen);
        MoveRow legal;
        genLegalMoves(gameBoard, gameBoard.sideToMove, legal);
        if (legal.count == 0) {
            fprintf(stderr, "kestrova-bench: position %d has no legal move: %s\n", i + 1, fen);
            return 2;
        }
        startPosition(depth);
        const double start = nowSeconds(), startCpu = cpuSeconds();
        think();
        seconds += nowSeconds() - start;
        cpu += cpuSeconds() - startCpu;
        const SearchCounts &counts = reportedCounts;
        const uint64_t nodes = counts.nodes + counts.qNodes;
        total += nodes;
        char move[6];
        fprintf(report, "%2d  nodes %10llu  qnodes %10llu  evals %10llu  best %s\n", i + 1,
                (unsigned long long)counts.nodes, (unsigned long long)counts.qNodes, (unsigned long long)counts.evals,
                moveText(searchSession.main.pvMoves[0][0], move));
        fflush(report);
    }
    fprintf(report, "signature %llu\n", (unsigned long long)total);
    fprintf(report, "nps %llu\n", (unsigned long long)(seconds > 0 ? total / seconds : 0));
    fprintf(report, "time %.2f s, ", seconds);
    if (cpuSeconds() >= 0) fprintf(report, "cpu %.2f s, ", cpu);
    fprintf(report, "depth %d, %d positions, form %s", depth, positions, KESTROVA_LEVEL_NAME);
    if (threads > 1) fprintf(report, ", %d threads", threads);
    fputc('\n', report);
    return 0;
}

}  // namespace KESTROVA_NAMESPACE
