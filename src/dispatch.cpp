// The start of kestrova, kestrova-bench and kestrova-perft. Each program holds one copy of the
// engine per instruction-set level (board/level.h): x86-64 baseline, x86-64-v2 (POPCNT) and
// x86-64-v3 (BMI2, AVX2, PEXT sliders); other CPUs get one copy. This is the one place that asks
// the CPU what it has: the best copy it runs is called here, and the code below sees its level as
// constants. Built by the compiler's own flags and linked like any code, this works with g++ and
// clang, on Linux (ELF) and Windows (COFF) alike, where ifunc-based clones would not.
// KESTROVA_CPU=baseline|v2|v3 forces a copy (to measure or test each); one the CPU cannot run is
// refused with exit status 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <cpuid.h>

namespace kestrova_baseline { int programMain(int argc, char **argv); }
namespace kestrova_v2 { int programMain(int argc, char **argv); }
namespace kestrova_v3 { int programMain(int argc, char **argv); }

typedef int (*ProgramMain)(int, char **);
struct Level {
    const char *name;
    ProgramMain programMain;
};
static const Level LEVELS[] = {{"baseline", kestrova_baseline::programMain},
                               {"v2", kestrova_v2::programMain},
                               {"v3", kestrova_v3::programMain}};

static bool bit(unsigned word, int n) { return (word >> n) & 1; }

// The highest level whose instructions this CPU has (and, for v3, whose vector state the system
// saves: __builtin_cpu_supports tells that for AVX2); pextFast is false on AMD before Zen 3,
// where PEXT is microcoded and slower than the multiply.
static int runnableLevel(bool &pextFast) {
    unsigned a, b, c1, d, c7 = 0, b7 = 0, cx = 0;
    pextFast = false;
    if (!__get_cpuid(0, &a, &b, &c1, &d)) return 0;
    const unsigned maxLeaf = a;
    const bool amd = b == 0x68747541 || b == 0x6F677948;  // "Auth"enticAMD, "Hygo"nGenuine
    __get_cpuid(1, &a, &b, &c1, &d);
    const unsigned family = ((a >> 8) & 0xF) + ((a >> 8 & 0xF) == 0xF ? (a >> 20) & 0xFF : 0);
    if (maxLeaf >= 7) __get_cpuid_count(7, 0, &a, &b7, &c7, &d);
    if (__get_cpuid(0x80000001, &a, &b, &cx, &d) == 0) cx = 0;
    const bool v2 = bit(c1, 0) && bit(c1, 9) && bit(c1, 13) && bit(c1, 19) && bit(c1, 20) && bit(c1, 23) && bit(cx, 0);
    if (!v2) return 0;
    __builtin_cpu_init();
    const bool v3 = bit(c1, 12) && bit(c1, 22) && bit(c1, 27) && bit(c1, 28) && bit(c1, 29) && bit(b7, 3) &&
                    bit(b7, 5) && bit(b7, 8) && bit(cx, 5) && __builtin_cpu_supports("avx2");
    if (!v3) return 1;
    pextFast = !(amd && family <= 0x18);
    return 2;
}

int main(int argc, char **argv) {
    bool pextFast;
    const int runnable = runnableLevel(pextFast);
    int level = runnable == 2 && !pextFast ? 1 : runnable;
    if (const char *forced = getenv("KESTROVA_CPU")) {
        if (*forced) {
            level = -1;
            for (int i = 0; i < 3; i++)
                if (!strcmp(forced, LEVELS[i].name)) level = i;
            if (level < 0) {
                fprintf(stderr, "KESTROVA_CPU=%s: unknown form (baseline, v2 or v3)\n", forced);
                return 2;
            }
            if (level > runnable) {
                fprintf(stderr, "KESTROVA_CPU=%s: this CPU cannot run that form\n", forced);
                return 3;
            }
        }
    }
    return LEVELS[level].programMain(argc, argv);
}

#else
namespace kestrova_generic { int programMain(int argc, char **argv); }

int main(int argc, char **argv) {
    const char *forced = getenv("KESTROVA_CPU");
    if (forced && *forced && strcmp(forced, "generic")) {
        fprintf(stderr, "KESTROVA_CPU=%s: this CPU cannot run that form (only generic)\n", forced);
        return 3;
    }
#ifdef __EMSCRIPTEN__
    // In WebAssembly a main that has waited for input (src/system/web-library.js) returns to no
    // caller that would end the program: it ends here.
    exit(kestrova_generic::programMain(argc, argv));
#else
    return kestrova_generic::programMain(argc, argv);
#endif
}
#endif
