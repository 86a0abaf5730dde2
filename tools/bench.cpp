// kestrova-bench [DEPTH] [POSITIONS]: searches a fixed set of positions with the engine's own
// think() to a fixed depth, without time limits or book, from the same state every run. Prints
// per position its node counts and best move, then "signature N" (main plus capture-search nodes
// of all positions) and "nps N". The signature changes only when the search itself changes.
//
// Positions: the POSITIONS argument, else $KESTROVA_BENCH_POSITIONS, else
// tools/bench-positions.epd below the current directory, else the file beside this source.
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "board/attacks.h"
#include "board/position.h"
#include "engine/input.h"
#include "engine/clock.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "engine/think.h"
#include "eval/eval.h"
#include "game/notation.h"
#include "movegen/generator.h"
#include "search/hashtable.h"
#include "search/search.h"

static const int DEFAULT_DEPTH = 9;
static const char POSITIONS_FILE[] = "bench-positions.epd";

static bool readable(const std::string &path) {
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return false;
    fclose(f);
    return true;
}

static std::string positionsPath(int argc, char **argv) {
    if (argc > 2) return argv[2];
    if (const char *env = getenv("KESTROVA_BENCH_POSITIONS")) return env;
    const std::string local = std::string("tools/") + POSITIONS_FILE;
    if (readable(local)) return local;
    std::string source = __FILE__;
    const size_t slash = source.rfind('/');
    return (slash == std::string::npos ? std::string(".") : source.substr(0, slash)) + "/" + POSITIONS_FILE;
}

// One FEN per line; '#' lines and empty lines are skipped.
static bool readPositions(const std::string &path, std::vector<std::string> &fens) {
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return false;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        while (n && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ')) line[--n] = 0;
        if (n == 0 || line[0] == '#') continue;
        fens.push_back(line);
    }
    fclose(f);
    return true;
}

// think() prints "move ..." (and a result line when the game ends): that goes to the null device,
// the report to a copy of the original standard output. (No poll hook is installed: the searches
// never look at standard input.)
static FILE *reportStream() {
    fflush(stdout);
    const int copy = dup(1);
#ifdef _WIN32
    const int null = open("NUL", O_WRONLY);
#else
    const int null = open("/dev/null", O_WRONLY);
#endif
    if (copy < 0 || null < 0) return nullptr;
    dup2(null, 1);
    close(null);
    return fdopen(copy, "w");
}

// The same start for every position: empty tables, no killers, history or principal variation,
// no clock, no book, no output of the search, the engine to move and the fixed depth.
static void resetSearchState(int depth) {
    clearHashTables();
    clearSearchTables();
    clockCentis = 99999999;
    movesPerControl = 0;
    incrementMillis = 0;
    postMode = 0;
    ponderOn = 0;
    analyzeMode = 0;
    pondering = 0;
    ponderMove = 0;
    pendingLine[0] = 0;
    engineSide = sideToMove;
    maxDepth = depth;
}

int main(int argc, char **argv) {
    const int depth = argc > 1 ? atoi(argv[1]) : DEFAULT_DEPTH;
    if (depth < 1 || depth > MAX_PLY) {
        fprintf(stderr, "usage: kestrova-bench [DEPTH 1..%d] [POSITIONS]\n", MAX_PLY);
        return 2;
    }
    const std::string path = positionsPath(argc, argv);
    std::vector<std::string> fens;
    if (!readPositions(path, fens) || fens.empty()) {
        fprintf(stderr, "kestrova-bench: no positions in %s\n", path.c_str());
        return 2;
    }
    FILE *report = reportStream();
    if (!report) {
        perror("kestrova-bench: output");
        return 2;
    }

    initAllTables();
    uint64_t total = 0;
    double seconds = 0;  // spent in think() only, not in the resets between positions
    for (size_t i = 0; i < fens.size(); i++) {
        const char *fen = fens[i].c_str();
        if (!fenIsPlayable(fen)) {
            fprintf(stderr, "kestrova-bench: position %zu is not playable: %s\n", i + 1, fen);
            return 2;
        }
        loadFen(fen);
        genMoves(checkersOf(kingSquare[sideToMove], sideToMove), sideToMove, 0);
        if (moveCount[0] == 0) {
            fprintf(stderr, "kestrova-bench: position %zu has no legal move: %s\n", i + 1, fen);
            return 2;
        }
        resetSearchState(depth);
        const auto start = std::chrono::steady_clock::now();
        think();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fflush(stdout);
        const uint64_t nodes = nodeCount + qNodeCount;
        total += nodes;
        char move[6];
        fprintf(report, "%2zu  nodes %10llu  qnodes %10llu  evals %10d  best %s\n", i + 1,
                (unsigned long long)nodeCount, (unsigned long long)qNodeCount, evalCount, moveText(pvMoves[0][0], move));
        fflush(report);
    }
    fprintf(report, "signature %llu\n", (unsigned long long)total);
    fprintf(report, "nps %llu\n", (unsigned long long)(seconds > 0 ? total / seconds : 0));
    fprintf(report, "time %.2f s, depth %d, %zu positions\n", seconds, depth, fens.size());
    fclose(report);
    return 0;
}
