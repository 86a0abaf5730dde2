#include "engine/input.h"
#include <cstdio>
#include <cstring>
#include "engine/clock.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

char pendingLine[LINE_SIZE];
uint64_t pendingLineAt;
int outputLineOpen;
void (*inputHook)();

void closeOpenLine() {
    if (outputLineOpen) putchar('\n');
    outputLineOpen = 0;
}

void readLineOrQuit(char *buf) {
    if (readInputLine(buf) < 0) strcpy(buf, "quit\n");
}

void pollInput() {
    const uint64_t elapsed = nowMillis() - searchStart;
    if (!pondering && !analyzeMode && !infiniteSearch) {
        if (elapsed > hardLimit) stopSearch = 1;
        else if (elapsed > softLimit && !mainThread.scoreDropped) stopSearch = 1;
    }
    if (!inputPending()) return;
    if (inputHook) inputHook();
    else stopSearch = 1;
}

}  // namespace KESTROVA_NAMESPACE
