#include "system/inputqueue.h"
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

// The bytes read and not yet taken. The reader waits while the queue holds QUEUE_CAP bytes, so a
// stream without line ends cannot fill the memory; a full queue counts as a waiting line.
static const size_t QUEUE_CAP = 1 << 18;
static std::mutex queueMutex;
static std::condition_variable queueChanged;
static std::string queueBytes;
static size_t queueLineEnds;
static bool queueEnded;
// Whether a whole line (or the end) waits: what the search's poll reads without the lock.
static std::atomic<bool> lineWaiting{false};

static void updateWaiting() { lineWaiting.store(queueEnded || queueLineEnds > 0 || queueBytes.size() >= QUEUE_CAP); }


void addInput(const char *bytes, size_t n) {
    std::unique_lock<std::mutex> lock(queueMutex);
    if (queueEnded && queueBytes.empty()) queueEnded = false;
    queueBytes.append(bytes, n);
    for (size_t k = 0; k < n; k++) queueLineEnds += bytes[k] == '\n';
    updateWaiting();
    queueChanged.notify_all();
}

void endInput() {
    std::unique_lock<std::mutex> lock(queueMutex);
    queueEnded = true;
    updateWaiting();
    queueChanged.notify_all();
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
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            queueChanged.wait(lock, [] { return queueBytes.size() < QUEUE_CAP; });
        }
        const int got = readStandardInput(buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        addInput(buf, (size_t)got);
    }
    endInput();
}

void startInputReader() {
    static std::once_flag started;
    std::call_once(started, [] {
#ifdef _WIN32
        // The bytes as sent, as on Linux: no line-end translation, and ^Z is no end of input.
        _setmode(0, _O_BINARY);
#endif
        std::thread(readerLoop).detach();
    });
}

// Moves the first n bytes of the queue into buf (with a terminating zero when keep is set).
static void takeBytes(char *buf, size_t n, bool keep) {
    if (keep) {
        memcpy(buf, queueBytes.data(), n);
        buf[n] = 0;
    }
    for (size_t k = 0; k < n; k++) queueLineEnds -= queueBytes[k] == '\n';
    queueBytes.erase(0, n);
    updateWaiting();
    queueChanged.notify_all();
}

int readInputLine(char *buf) {
    std::unique_lock<std::mutex> lock(queueMutex);
    size_t n = 0;
    queueChanged.wait(lock, [&n] {
        const size_t limit = queueBytes.size() < (size_t)LINE_MAX_CHARS ? queueBytes.size() : LINE_MAX_CHARS;
        const void *end = memchr(queueBytes.data(), '\n', limit);
        n = end ? (const char *)end - queueBytes.data() + 1 : limit;
        return end || limit == (size_t)LINE_MAX_CHARS || queueEnded;
    });
    takeBytes(buf, n, true);
    return n == 0 ? -1 : (int)n;
}

int readWholeLine(char *buf, int size) {
    std::unique_lock<std::mutex> lock(queueMutex);
    bool tooLong = false;
    for (;;) {
        queueChanged.wait(lock, [] { return queueLineEnds > 0 || queueEnded || queueBytes.size() >= (size_t)QUEUE_CAP; });
        const void *end = memchr(queueBytes.data(), '\n', queueBytes.size());
        if (end || queueEnded) break;
        // A full queue without a line end: the line is too long to keep, its start goes.
        tooLong = true;
        takeBytes(buf, queueBytes.size(), false);
    }
    const void *end = memchr(queueBytes.data(), '\n', queueBytes.size());
    const size_t length = end ? (const char *)end - queueBytes.data() : queueBytes.size();
    if (!end && length == 0 && !tooLong) {
        buf[0] = 0;
        return -1;
    }
    tooLong = tooLong || length >= (size_t)size;
    if (tooLong) takeBytes(buf, length, false);
    else takeBytes(buf, length, true);
    if (end) takeBytes(buf, 1, false);
    if (tooLong) {
        buf[0] = 0;
        return -2;
    }
    return (int)length;
}

int inputPending() { return lineWaiting.load(std::memory_order_relaxed) ? 1 : 0; }
