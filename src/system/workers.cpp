#include "system/workers.h"
#include <pthread.h>
#include <cstdint>
#include <cstdlib>
#ifdef __EMSCRIPTEN_PTHREADS__
#include <emscripten/threading.h>
#endif

// A helper's stack: the deepest search (63 plies of the main search and the capture search) takes
// well under 1 MiB.
static const size_t WORKER_STACK_BYTES = (size_t)4 << 20;
static const int MAX_WORKERS = 0xFFFF;

// The helpers' shared state, under lock. Never destroyed: a helper asleep at the end of the
// program waits on it while the exit runs.
struct Workers {
    pthread_mutex_t lock;
    pthread_cond_t wake;  // a start, or helpers to end
    pthread_cond_t done;  // the last helper of a start has finished
    pthread_t *threads;
    int count;
    WorkerBody body;
    uint64_t start;   // counts the starts
    uint64_t closed;  // the last start waited for: a helper that has not begun it skips it
    int begun;        // helpers that have begun the body of the last start
    int running;      // helpers of the last start not yet done with it
};

static Workers *workers() {
    static Workers *w = nullptr;
    if (!w) {
        w = (Workers *)calloc(1, sizeof(Workers));
        if (!w) abort();
        pthread_mutex_init(&w->lock, nullptr);
        pthread_cond_init(&w->wake, nullptr);
        pthread_cond_init(&w->done, nullptr);
    }
    return w;
}

// arg: the helper's index in the low 16 bits, above them the count of starts when it was made
// (a start made before the helper first runs is its to run too).
static void *workerLoop(void *arg) {
    const int index = (int)((uintptr_t)arg & 0xFFFF);
    uint64_t seen = (uintptr_t)arg >> 16;
    Workers *w = workers();
    pthread_mutex_lock(&w->lock);
    for (;;) {
        while (w->start == seen && index <= w->count) pthread_cond_wait(&w->wake, &w->lock);
        if (index > w->count) break;
        seen = w->start;
        if (w->closed == seen) continue;
        w->begun++;
        const WorkerBody body = w->body;
        pthread_mutex_unlock(&w->lock);
        body(index);
        pthread_mutex_lock(&w->lock);
        if (--w->running == 0) pthread_cond_broadcast(&w->done);
    }
    pthread_mutex_unlock(&w->lock);
    return nullptr;
}

int workerCeiling() {
#if defined(__EMSCRIPTEN_PTHREADS__)
    // In a browser each thread is a worker of the page's: one search thread a core.
    const int cores = emscripten_num_logical_cores();
    return cores > 1 ? cores - 1 : 0;
#elif defined(__EMSCRIPTEN__)
    return 0;
#else
    return MAX_WORKERS;
#endif
}

int setWorkerCount(int count, WorkerBody body) {
    Workers *w = workers();
    if (count < 0) count = 0;
    if (count > MAX_WORKERS) count = MAX_WORKERS;
    if (count > workerCeiling()) count = workerCeiling();
    pthread_mutex_lock(&w->lock);
    const int before = w->count;
    w->body = body;
    w->count = count < before ? count : before;
    pthread_cond_broadcast(&w->wake);
    pthread_mutex_unlock(&w->lock);

    // The helpers above count see that they are to end.
    for (int i = before; i > count; i--) pthread_join(w->threads[i - 1], nullptr);
    if (count <= before) return count;

    pthread_t *threads = (pthread_t *)realloc(w->threads, sizeof(pthread_t) * count);
    if (!threads) return before;
    w->threads = threads;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, WORKER_STACK_BYTES);
    int made = before;
    for (; made < count; made++) {
        // A helper counts from the moment it is made: it waits for the next start.
        pthread_mutex_lock(&w->lock);
        w->count = made + 1;
        void *arg = (void *)(uintptr_t)(w->start << 16 | (uint64_t)(made + 1));
        const int failed = pthread_create(&w->threads[made], &attr, workerLoop, arg);
        if (failed) w->count = made;
        pthread_mutex_unlock(&w->lock);
        if (failed) break;
    }
    pthread_attr_destroy(&attr);
    return made;
}

void startWorkers() {
    Workers *w = workers();
    pthread_mutex_lock(&w->lock);
    w->running = w->count;
    w->begun = 0;
    w->start++;
    pthread_cond_broadcast(&w->wake);
    pthread_mutex_unlock(&w->lock);
}

void waitWorkers() {
    Workers *w = workers();
    pthread_mutex_lock(&w->lock);
    // A helper the system has not run since the start would only see that it is over: it is not
    // waited for, and skips the start when it wakes.
    if (w->closed != w->start) {
        w->closed = w->start;
        w->running -= w->count - w->begun;
    }
    while (w->running > 0) pthread_cond_wait(&w->done, &w->lock);
    pthread_mutex_unlock(&w->lock);
}
