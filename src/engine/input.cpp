#include "engine/input.h"
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "engine/clock.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "game/text.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

char pendingLine[LINE_SIZE];
uint64_t pendingLineAt;
int outputLineOpen;
void (*inputHook)();
int outputFailed;

void sayAsTellusererror(const char *text) {
    closeOpenLine();
    printf("tellusererror %s\n", text);
}
void (*sayError)(const char *text) = sayAsTellusererror;

void closeOpenLine() {
    if (outputLineOpen) putchar('\n');
    outputLineOpen = 0;
}

bool flushOutput() {
    if (outputFailed) return false;
    const bool gone = outputReaderGone();
    if (!gone && fflush(stdout) == 0 && !ferror(stdout)) return true;
    const int error = gone ? EPIPE : errno;
    outputFailed = 1;
    stopInput();
    searchSession.stop = 1;
    if (!terminationAsked()) fprintf(stderr, "kestrova: standard output: %s; ending\n", strerror(error));
    return false;
}

int readLine(char *buf, bool wait) {
    for (;;) {
        size_t length = 0;
        const int n = readWholeLine(buf, wait, &length);
        if (n >= 0 && memchr(buf, 0, (size_t)n)) {
            // No command or move holds a NUL byte: the line is shown whole, not cut at it.
            char shown[ECHO_SIZE], text[ECHO_SIZE + 40];
            snprintf(text, sizeof text, "line with a NUL byte ignored: %s", escapeBytes(buf, (size_t)n, shown));
            sayError(text);
            flushOutput();
            continue;
        }
        if (n != LINE_TOO_LONG) return n;
        char start[ECHO_SIZE], text[ECHO_SIZE + 100];
        snprintf(text, sizeof text, "line of %llu characters ignored (the longest taken has %d): %s...",
                 (unsigned long long)length, LINE_MAX_CHARS, escapeBytes(buf, DROPPED_START_CHARS, start, DROPPED_START_CHARS));
        sayError(text);
        flushOutput();
    }
}

bool readLineOrQuit(char *buf, bool wait) {
    const int n = readLine(buf, wait);
    if (n == LINE_NOT_YET) return false;
    if (n < 0) {
        strcpy(buf, "quit\n");
    } else {
        buf[n] = '\n';
        buf[n + 1] = 0;
    }
    return true;
}

// Whether the think's time limits are armed, and the moment past its hard limit at which every
// thread stops it (0: none). Only the main thread changes them; the deadline is what the other
// threads read.
static bool timeLimitsArmed;
static std::atomic<uint64_t> hardDeadline;

static bool timeLimitsApply() {
    return timeLimitsArmed && !pondering && !analyzeMode && !searchSession.limits.infinite;
}

// The deadline as the limits stand now (a ponder hit or a new start may have changed them).
static void refreshDeadline() {
    hardDeadline.store(timeLimitsApply() ? searchStart + hardLimit + 1 : 0, std::memory_order_relaxed);
}

void armTimeLimits(bool on) {
    timeLimitsArmed = on;
    refreshDeadline();
}

void checkDeadline() {
    const uint64_t deadline = hardDeadline.load(std::memory_order_relaxed);
    if (deadline && nowMillis() >= deadline) searchSession.stop = 1;
}

void pollInput() {
    const uint64_t elapsed = nowMillis() - searchStart;
    if (timeLimitsApply()) {
        if (elapsed > hardLimit) searchSession.stop = 1;
        else if (elapsed > softLimit && !searchSession.main.scoreDropped) searchSession.stop = 1;
    }
    if (!inputPending()) return;
    if (inputHook) inputHook();
    else searchSession.stop = 1;
    refreshDeadline();
}

}  // namespace KESTROVA_NAMESPACE
