#include "engine/input.h"
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "engine/clock.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

char pendingLine[LINE_SIZE];
uint64_t pendingLineAt;
int inputReady;
int inputHandle;
int inputIsPipe;
int outputLineOpen;
void (*inputHook)();

void closeOpenLine() {
    if (outputLineOpen) putchar('\n');
    outputLineOpen = 0;
}

int readInputLine(char *buf) {
    int n = 0;
    while (n < LINE_MAX_CHARS) {
        char c;
        ssize_t got = read(0, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        buf[n++] = c;
        if (c == '\n') break;
    }
    buf[n] = 0;
    return n == 0 ? -1 : n;
}

void readLineOrQuit(char *buf) {
    if (readInputLine(buf) < 0) strcpy(buf, "quit\n");
}

int inputPending() {
    struct pollfd p;
    p.fd = inputHandle;
    p.events = POLLIN;
    p.revents = 0;
    int r = poll(&p, 1, 0);
    if (r < 0) return errno == EINTR ? 0 : 1;
    return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

void pollInput() {
    const uint64_t elapsed = nowMillis() - searchStart;
    if (!pondering && !analyzeMode && !infiniteSearch) {
        if (elapsed > hardLimit) stopSearch = 1;
        else if (elapsed > softLimit && !scoreDropped) stopSearch = 1;
    }
    if (!inputReady) {
        inputReady = 1;
        inputHandle = 0;
        inputIsPipe = isatty(0) ? 0 : 1;
    }
    if (!inputPending()) return;
    if (inputHook) inputHook();
    else stopSearch = 1;
}

}  // namespace KESTROVA_NAMESPACE
