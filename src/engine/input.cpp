#include "engine/input.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif
#include "engine/clock.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

char pendingLine[LINE_SIZE];
uint64_t pendingLineAt;
int outputLineOpen;
void (*inputHook)();

// The platform's thread, lock and wait, in plain C calls: this file is built once per CPU level,
// and a std template instantiated alike in each copy would be shared between them by the linker.
#ifdef _WIN32
static SRWLOCK queueLock = SRWLOCK_INIT;
static CONDITION_VARIABLE queueChanged = CONDITION_VARIABLE_INIT;
static void lockQueue() { AcquireSRWLockExclusive(&queueLock); }
static void unlockQueue() { ReleaseSRWLockExclusive(&queueLock); }
static void waitForChange() { SleepConditionVariableSRW(&queueChanged, &queueLock, INFINITE, 0); }
static void tellChange() { WakeAllConditionVariable(&queueChanged); }
#else
static pthread_mutex_t queueLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t queueChanged = PTHREAD_COND_INITIALIZER;
static void lockQueue() { pthread_mutex_lock(&queueLock); }
static void unlockQueue() { pthread_mutex_unlock(&queueLock); }
static void waitForChange() { pthread_cond_wait(&queueChanged, &queueLock); }
static void tellChange() { pthread_cond_broadcast(&queueChanged); }
#endif

// The bytes read and not yet taken (queueLength of them from queueBytes), guarded by queueLock.
// The reader waits while the queue holds QUEUE_CAP bytes, so a stream without line ends cannot
// fill the memory; a full queue counts as a waiting line.
static const size_t QUEUE_CAP = 1 << 18;
static char *queueBytes;
static size_t queueLength;
static size_t queueSize;
static size_t queueLineEnds;
static bool queueEnded;

void closeOpenLine() {
    if (outputLineOpen) putchar('\n');
    outputLineOpen = 0;
}

void addInput(const char *bytes, size_t n) {
    lockQueue();
    if (queueEnded && queueLength == 0) queueEnded = false;
    if (queueLength + n > queueSize) {
        size_t size = queueSize ? queueSize : 4096;
        while (size < queueLength + n) size *= 2;
        char *grown = (char *)realloc(queueBytes, size);
        if (!grown) abort();
        queueBytes = grown;
        queueSize = size;
    }
    memcpy(queueBytes + queueLength, bytes, n);
    queueLength += n;
    for (size_t k = 0; k < n; k++) queueLineEnds += bytes[k] == '\n';
    tellChange();
    unlockQueue();
}

void endInput() {
    lockQueue();
    queueEnded = true;
    tellChange();
    unlockQueue();
}

static int readStandardInput(char *buf, int size) {
#ifdef _WIN32
    return _read(0, buf, (unsigned)size);
#else
    return (int)read(0, buf, (size_t)size);
#endif
}

static void readerLoop() {
    char buf[4096];
    for (;;) {
        lockQueue();
        while (queueLength >= QUEUE_CAP) waitForChange();
        unlockQueue();
        const int got = readStandardInput(buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        addInput(buf, (size_t)got);
    }
    endInput();
}

#ifdef _WIN32
static DWORD WINAPI readerThread(void *) {
    readerLoop();
    return 0;
}
#else
static void *readerThread(void *) {
    readerLoop();
    return nullptr;
}
#endif

void startInputReader() {
    static bool started = false;
    if (started) return;
    started = true;
#ifdef _WIN32
    // The bytes as sent, as on Linux: no line-end translation, and ^Z is no end of input.
    _setmode(0, _O_BINARY);
    const HANDLE thread = CreateThread(nullptr, 0, readerThread, nullptr, 0, nullptr);
    if (!thread) abort();
    CloseHandle(thread);
#else
    pthread_t thread;
    if (pthread_create(&thread, nullptr, readerThread, nullptr) != 0) abort();
    pthread_detach(thread);
#endif
}

// Drops the first n bytes of the queue, copying them to buf with a terminating zero when keep
// is set. Called with the lock held.
static void takeBytes(char *buf, size_t n, bool keep) {
    if (keep) {
        memcpy(buf, queueBytes, n);
        buf[n] = 0;
    }
    for (size_t k = 0; k < n; k++) queueLineEnds -= queueBytes[k] == '\n';
    memmove(queueBytes, queueBytes + n, queueLength - n);
    queueLength -= n;
    tellChange();
}

// The first line end within the first limit bytes of the queue, or null.
static const char *lineEnd(size_t limit) {
    return (const char *)memchr(queueBytes, '\n', limit < queueLength ? limit : queueLength);
}

int readInputLine(char *buf) {
    lockQueue();
    while (!lineEnd(LINE_MAX_CHARS) && queueLength < (size_t)LINE_MAX_CHARS && !queueEnded) waitForChange();
    const char *end = lineEnd(LINE_MAX_CHARS);
    const size_t n = end ? end - queueBytes + 1 : queueLength < (size_t)LINE_MAX_CHARS ? queueLength : LINE_MAX_CHARS;
    takeBytes(buf, n, true);
    unlockQueue();
    return n == 0 ? -1 : (int)n;
}

int readWholeLine(char *buf, int size) {
    lockQueue();
    bool tooLong = false;
    for (;;) {
        while (queueLineEnds == 0 && !queueEnded && queueLength < QUEUE_CAP) waitForChange();
        if (queueLineEnds > 0 || queueEnded) break;
        // A full queue without a line end: the line is too long to keep, its start goes.
        tooLong = true;
        takeBytes(buf, queueLength, false);
    }
    const char *end = lineEnd(queueLength);
    const size_t length = end ? end - queueBytes : queueLength;
    int result = (int)length;
    if (!end && length == 0 && !tooLong) {
        buf[0] = 0;
        result = -1;
    } else if (tooLong || length >= (size_t)size) {
        takeBytes(buf, length + (end ? 1 : 0), false);
        buf[0] = 0;
        result = -2;
    } else {
        takeBytes(buf, length, true);
        if (end) takeBytes(buf, 1, false);
    }
    unlockQueue();
    return result;
}

void readLineOrQuit(char *buf) {
    if (readInputLine(buf) < 0) strcpy(buf, "quit\n");
}

// Under the lock: once every 65536 nodes costs nothing.
int inputPending() {
    lockQueue();
    const bool waiting = queueEnded || queueLineEnds > 0 || queueLength >= QUEUE_CAP;
    unlockQueue();
    return waiting ? 1 : 0;
}

void pollInput() {
    const uint64_t elapsed = nowMillis() - searchStart;
    if (!pondering && !analyzeMode && !infiniteSearch) {
        if (elapsed > hardLimit) stopSearch = 1;
        else if (elapsed > softLimit && !scoreDropped) stopSearch = 1;
    }
    if (!inputPending()) return;
    if (inputHook) inputHook();
    else stopSearch = 1;
}

}  // namespace KESTROVA_NAMESPACE
