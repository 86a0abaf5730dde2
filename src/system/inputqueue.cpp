#include "system/inputqueue.h"
#include <fcntl.h>
#include <pthread.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <cstdlib>
#include <new>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#elif defined(_WIN32)
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

// The reader waits while the queue holds QUEUE_CAP bytes, so a stream without line ends cannot
// fill the memory; a full queue without a line end holds the start of a line too long to take.
static const size_t QUEUE_CAP = 1 << 18;
static const size_t READ_SIZE = 4096;

// The queue's bytes, in memory that is asked for with malloc and realloc, whose failure is a
// result to check rather than an exception.
struct ByteBuffer {
    char *start = nullptr;
    size_t length = 0, capacity = 0;
    bool reserve(size_t n) {
        if (n <= capacity) return true;
        char *grown = (char *)realloc(start, n);
        if (!grown) return false;
        start = grown;
        capacity = n;
        return true;
    }
    bool append(const char *bytes, size_t n) {
        if (length + n > capacity && !reserve(length + n > 2 * capacity ? length + n : 2 * capacity)) return false;
        memcpy(start + length, bytes, n);
        length += n;
        return true;
    }
    // Drops the first n bytes.
    void erase(size_t n) {
        memmove(start, start + n, length - n);
        length -= n;
    }
    void clear() { length = 0; }
    const char *data() const { return start; }
    size_t size() const { return length; }
};

struct InputQueue {
    std::mutex mutex;
    std::condition_variable changed;
    // The bytes read: those not yet taken begin at head.
    ByteBuffer bytes;
    size_t head = 0;
    size_t lineEnds = 0;
    bool ended = false;
    bool stopped = false;
    // The part of a too long line already dropped, and its start.
    size_t dropped = 0;
    bool droppedEndsInCr = false;
    char droppedStart[DROPPED_START_CHARS + 1] = "";
};

// Made at the first use and never destroyed: the reader thread writes only here, and it may be
// in a read or an append while the program ends. Null when its memory cannot be had.
static InputQueue *queueOrNull() {
    static InputQueue *made = [] {
        // malloc, not new: even new's nothrow form throws inside when memory is short, and the
        // exception it would catch may itself find no memory.
        void *memory = malloc(sizeof(InputQueue));
        if (!memory) return (InputQueue *)nullptr;
        InputQueue *q = new (memory) InputQueue;
        if (!q->bytes.reserve(QUEUE_CAP + QUEUE_CAP / 4 + READ_SIZE)) {
            q->~InputQueue();
            free(memory);
            return (InputQueue *)nullptr;
        }
        return q;
    }();
    return made;
}

// A program whose queue cannot be had ends at start-up (startInputReader): every other user has it.
static InputQueue &queue() { return *queueOrNull(); }

// Whether a whole line, a full queue or the end waits: what the search's poll reads without the
// lock. Plain atomics, which need no destruction either.
static std::atomic<bool> lineWaiting{false};
static std::atomic<bool> terminated{false};
static std::atomic<bool> outputGone{false};

static size_t waitingBytes(const InputQueue &q) { return q.bytes.size() - q.head; }

static void updateWaiting(const InputQueue &q) {
    lineWaiting.store(q.stopped || q.ended || q.lineEnds > 0 || waitingBytes(q) >= QUEUE_CAP);
}

void addInput(const char *bytes, size_t n) {
    InputQueue &q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    if (q.stopped) return;
    if (q.ended && waitingBytes(q) == 0 && !q.dropped) q.ended = false;
    if (!q.bytes.append(bytes, n)) {
        // No memory for more input: it ends here, as when nobody writes any more.
        q.ended = true;
        updateWaiting(q);
        q.changed.notify_all();
        return;
    }
    for (size_t k = 0; k < n; k++) q.lineEnds += bytes[k] == '\n';
    updateWaiting(q);
    q.changed.notify_all();
}

void endInput() {
    InputQueue &q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    q.ended = true;
    updateWaiting(q);
    q.changed.notify_all();
}

void stopInput() {
    InputQueue &q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    q.stopped = true;
    q.bytes.clear();
    q.head = 0;
    q.lineEnds = 0;
    q.dropped = 0;
    updateWaiting(q);
    q.changed.notify_all();
}

bool terminationAsked() { return terminated.load(); }
bool outputReaderGone() { return outputGone.load(); }

#ifdef __EMSCRIPTEN__
// In WebAssembly the input comes from JavaScript (src/system/web-pre.js): a worker's messages, or
// Node's standard input, handed in through these two, so there is no reader thread to start.
extern "C" EMSCRIPTEN_KEEPALIVE void kestrovaInput(const char *bytes, int n) { addInput(bytes, (size_t)n); }
extern "C" EMSCRIPTEN_KEEPALIVE void kestrovaEndInput() { endInput(); }

#ifndef __EMSCRIPTEN_PTHREADS__
// Without threads the engine runs on the worker's only thread: a wait for input and the search's
// poll hand the event loop a turn (src/system/web-library.js, by Asyncify), in which the messages
// that have come are handed in.
extern "C" void kestrova_wait_input();
extern "C" void kestrova_yield();
#endif

bool startInputReader() {
    if (queueOrNull()) return true;
    errno = ENOMEM;
    return false;
}

#else
#ifndef _WIN32
// SIGTERM wakes the reader through this pipe; its handler does no more than the write.
static int wakePipe[2] = {-1, -1};

static void onTerminate(int) {
    const int saved = errno;
    terminated.store(true);
    const char byte = 1;
    if (write(wakePipe[1], &byte, 1) < 0) {
        // The pipe is full: a wake is on its way already.
    }
    errno = saved;
}

// Makes SIGTERM stop the input. Without SA_RESTART, a main thread blocked in a write to a full
// output pipe returns from it too.
static void catchTermination() {
    if (pipe(wakePipe) != 0) return;
    for (int fd : wakePipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

// Waits until standard input has bytes or ends, or SIGTERM arrives, or the reader of standard
// output goes (its pipe or socket reports an error or a hang-up: a GUI that has gone, whether or
// not the engine has anything to write); false for SIGTERM and for the output.
static bool waitForInput() {
    // Negative descriptors are left out by poll; events 0 asks only for the error and the hang-up.
    struct pollfd fds[3] = {{0, POLLIN, 0}, {wakePipe[0], POLLIN, 0}, {1, 0, 0}};
    for (;;) {
        const int n = poll(fds, 3, -1);
        if (terminated.load()) return false;
        if (fds[2].revents & (POLLERR | POLLHUP)) {
            outputGone.store(true);
            return false;
        }
        if (n > 0 && fds[0].revents) return true;
        if (n < 0 && errno != EINTR) return true;
    }
}
#endif

static int readStandardInput(char *buf, size_t size) {
#ifdef _WIN32
    return _read(0, buf, (unsigned)size);
#else
    if (!waitForInput()) return 0;
    return (int)read(0, buf, size);
#endif
}

static void *readerLoop(void *) {
    InputQueue &q = queue();
    char buf[READ_SIZE];
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(q.mutex);
            q.changed.wait(lock, [&q] { return waitingBytes(q) < QUEUE_CAP || q.stopped; });
            if (q.stopped) break;
        }
        const int got = readStandardInput(buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        addInput(buf, (size_t)got);
    }
    if (terminated.load() || outputGone.load()) stopInput();
    else endInput();
    return nullptr;
}


bool startInputReader() {
    static std::once_flag started;
    static bool running = false;
    static int startError = 0;
    std::call_once(started, [] {
        if (!queueOrNull()) {
            startError = ENOMEM;
            return;
        }
#ifdef _WIN32
        // The bytes as sent, as on Linux: no line-end translation, and ^Z is no end of input.
        _setmode(0, _O_BINARY);
#else
        catchTermination();
        // The thread starts with SIGTERM blocked, so that the handler runs on the main thread and
        // ends a write it is blocked in.
        sigset_t term, before;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &term, &before);
#endif
        // A small stack: the thread needs little, and a default one can fail under a memory limit.
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 1 << 19);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        const int error = pthread_create(&thread, &attributes, readerLoop, nullptr);
        pthread_attr_destroy(&attributes);
#ifndef _WIN32
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
        running = error == 0;
        startError = error;
    });
    if (!running) errno = startError;
    return running;
}
#endif

// Drops the first n waiting bytes.
static void takeBytes(InputQueue &q, size_t n) {
    const char *data = q.bytes.data() + q.head;
    for (size_t k = 0; k < n; k++) q.lineEnds -= data[k] == '\n';
    q.head += n;
    if (q.head == q.bytes.size()) {
        q.bytes.clear();
        q.head = 0;
    } else if (q.head >= QUEUE_CAP / 4) {
        q.bytes.erase(q.head);
        q.head = 0;
    }
    updateWaiting(q);
    q.changed.notify_all();
}

// Keeps the start of a line that is to be dropped, from its first n waiting bytes.
static void keepDroppedStart(InputQueue &q, size_t n) {
    const size_t kept = n < (size_t)DROPPED_START_CHARS ? n : DROPPED_START_CHARS;
    memcpy(q.droppedStart, q.bytes.data() + q.head, kept);
    q.droppedStart[kept] = 0;
}

int readWholeLine(char *buf, bool wait, size_t *length) {
    InputQueue &q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        if (q.stopped || terminated.load()) {
            buf[0] = 0;
            return LINE_END_OF_INPUT;
        }
        const size_t waiting = waitingBytes(q);
        const char *data = q.bytes.data() + q.head;
        const char *end = (const char *)memchr(data, '\n', waiting);
        if (end || (q.ended && (waiting > 0 || q.dropped))) {
            // A whole line, or the last one without a line end; a CR before the line end is part
            // of it (CRLF), and no character of the line.
            size_t n = end ? (size_t)(end - data) : waiting;
            const bool crlf = end && (n > 0 ? data[n - 1] == '\r' : q.dropped && q.droppedEndsInCr);
            const size_t total = q.dropped + n - (crlf ? 1 : 0);
            const size_t taken = n + (end ? 1 : 0);
            if (crlf && n > 0) n--;
            int result;
            if (total > (size_t)LINE_MAX_CHARS) {
                if (!q.dropped) keepDroppedStart(q, n);
                // Its start may hold NUL bytes: all of it goes, the zero after it too.
                memcpy(buf, q.droppedStart, sizeof q.droppedStart);
                if (length) *length = total;
                q.dropped = 0;
                result = LINE_TOO_LONG;
            } else {
                memcpy(buf, data, n);
                buf[n] = 0;
                result = (int)n;
            }
            takeBytes(q, taken);
            return result;
        }
        if (q.ended) {
            buf[0] = 0;
            return LINE_END_OF_INPUT;
        }
        if (waiting >= QUEUE_CAP) {
            // A full queue without a line end: the start of a line too long to take goes.
            if (!q.dropped) keepDroppedStart(q, waiting);
            q.dropped += waiting;
            q.droppedEndsInCr = data[waiting - 1] == '\r';
            takeBytes(q, waiting);
            continue;
        }
        if (!wait) {
            buf[0] = 0;
            return LINE_NOT_YET;
        }
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        lock.unlock();
        kestrova_wait_input();
        lock.lock();
#else
        q.changed.wait(lock);
#endif
    }
}

int inputPending() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    kestrova_yield();
#endif
    return lineWaiting.load(std::memory_order_relaxed) || terminated.load() ? 1 : 0;
}
