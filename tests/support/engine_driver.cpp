/*
 * Runs a program as a child process on three pipes and lets a test talk to it line by line.
 * Starting forks the child and hands back an EngineProcess, which holds the pipe ends, the process
 * id, the text read so far and how much of it has been matched. Whatever waits on the child also
 * keeps reading both its output streams, since a child blocked on a full pipe would never answer
 * or exit. A descriptor or process id of -1 means closed or already reaped, and later calls rely
 * on that mark.
 */
#include "support/engine_driver.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <fstream>

// Read from the steady clock, so a change of the system time can't stretch or cut a timeout; only
// differences between two readings mean anything.
static long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A variable that is set but empty counts as unset.
static std::string fromEnvironment(const char *name, const char *otherwise) {
    const char *value = getenv(name);
    return value && *value ? value : otherwise;
}

// The quoted name is the environment variable, which wins over the macro of the same name.
std::string engineBinary() { return fromEnvironment("KESTROVA_BINARY", KESTROVA_BINARY); }
std::string perftBinary() { return fromEnvironment("KESTROVA_PERFT_BINARY", KESTROVA_PERFT_BINARY); }

// Looks beside the engine and keeps its extension: "/b/x.exe" gives "/b/kestrova-bench.exe". A dot
// before the last slash belongs to a directory, so "/b.d/x" gives "/b.d/kestrova-bench".
std::string benchBinary() {
    const std::string engine = engineBinary();
    const size_t slash = engine.rfind('/');
    const size_t dot = engine.rfind('.');
    const std::string extension = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? engine.substr(dot) : "";
    return (slash == std::string::npos ? std::string("./") : engine.substr(0, slash + 1)) + "kestrova-bench" + extension;
}

static std::string runner() { return fromEnvironment("KESTROVA_RUNNER", ""); }

// Ends in a blank when there is a runner, so that it can stand directly before a program's path in
// a command line.
std::string runnerPrefix() { return runner().empty() ? "" : runner() + " "; }

// Text that isn't a number reads as 0 and so gives 1, as do 0 and negative values.
int testThreads() {
    const int n = atoi(fromEnvironment("KESTROVA_TEST_THREADS", "1").c_str());
    return n > 1 ? n : 1;
}

// Returns -1 when the time can't be read, as after the process has been reaped and its pid set to
// -1.
long long cpuMillis(const EngineProcess &e) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", e.pid);
    FILE *f = fopen(path, "r");
    if (!f) return -1;
    char text[1024];
    const size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = 0;
    // The fields after the command name in parentheses (which may hold blanks): utime and stime
    // are the 12th and 13th of them.
    const char *c = strrchr(text, ')');
    unsigned long long user = 0, system = 0;
    if (!c || sscanf(c + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    // Clock ticks to milliseconds: 250 ticks at 100 a second are 2500.
    return ticks > 0 ? (long long)((user + system) * 1000 / (unsigned long long)ticks) : -1;
}

// Starts the words' program in workDir on three new pipes.
static EngineProcess spawn(const std::vector<std::string> &words, const std::string &workDir) {
    // Close-on-exec, so that an engine started later holds no end of this one's pipes (the copies
    // dup2 makes for the child's 0, 1 and 2 stay open).
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) abort();
    EngineProcess e;
    e.pid = fork();
    if (e.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child drops the parent's ends.
        close(in[1]);
        close(out[0]);
        close(err[0]);
        // The directory changes before the exec, so a relative program path with a slash in it is
        // looked up from workDir.
        if (chdir(workDir.c_str()) != 0) _exit(127);
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(const_cast<char *>(w.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if the exec failed. _exit leaves the parent's buffered output and exit
        // handlers, copied by the fork, alone; the test sees exit code 127.
        _exit(127);
    }
    // While the parent held the writing ends of the output pipes, reading them would never come to
    // an end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    e.toEngine = in[1];
    e.fromEngine = out[0];
    e.errFromEngine = err[0];
    return e;
}

static bool readSome(EngineProcess &e, int ms);

EngineProcess startEngine(const std::string &workDir, const std::vector<std::string> &args, const std::string &binary) {
    // Writing to an engine that has gone must fail with an error, which sendLine and
    // floodUntilExit handle, instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    // The runner's words, then the binary and its arguments.
    std::vector<std::string> words;
    const std::string run = runner();
    for (size_t at = 0; at < run.size();) {
        // With no further blank, find gives npos and min turns it into the end of the text.
        // Repeated blanks make empty pieces, which are skipped.
        const size_t end = std::min(run.find(' ', at), run.size());
        if (end > at) words.push_back(run.substr(at, end - at));
        at = end + 1;
    }
    words.push_back(binary);
    for (auto &a : args) words.push_back(a);
    if (run.empty()) return spawn(words, workDir);

    // Under an emulator, wait for the program's first output (the engine writes its banner before
    // it reads any input). wine at times ends at once with status 1 and not a byte on either
    // stream, before the program has run (once in some thousand starts on a busy machine): that
    // start is said and made again. Anything the program wrote, and every other end, is the test's.
    for (int attempt = 1;; attempt++) {
        EngineProcess e = spawn(words, workDir);
        const long long end = nowMs() + 60000;
        int status = 0;
        pid_t ended = 0;
        while (e.out.empty() && e.err.empty() && nowMs() < end) {
            if (!readSome(e, 20)) break;
            if (!ended) ended = waitpid(e.pid, &status, WNOHANG);
            if (ended == e.pid) {
                // What the program wrote just before it ended may still be in the pipes, and it
                // decides whether this start counts as silent.
                readSome(e, 50);
                break;
            }
        }
        // Both streams closed: the program ends, or has.
        while (ended != e.pid && e.out.empty() && e.err.empty() && nowMs() < end) {
            ended = waitpid(e.pid, &status, WNOHANG);
            if (ended != e.pid) usleep(10000);
        }
        // Only a silent exit with a nonzero status goes round again, and at most twice: the third
        // attempt is returned however it ended. Output, a signal, status 0 or no end within the
        // minute all return at once.
        if (ended != e.pid || !e.out.empty() || !e.err.empty() || attempt == 3 || !WIFEXITED(status) ||
            WEXITSTATUS(status) == 0) {
            if (ended == e.pid) {
                // Reaped here: the test's waitExit reads the code from the object.
                if (e.toEngine >= 0) close(e.toEngine);
                e.toEngine = -1;
                e.pid = -1;
                e.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return e;
        }
        fprintf(stderr, "engine driver: %s ended with status %d before %s wrote anything; starting it again\n",
                run.c_str(), WEXITSTATUS(status), binary.c_str());
        for (int *fd : {&e.toEngine, &e.fromEngine, &e.errFromEngine})
            if (*fd >= 0) close(*fd);
    }
}

// A write may take only part of the line, so the rest is sent in further rounds. On an error the
// line is dropped without a word; the test notices by the missing answer or the exit code.
void sendLine(EngineProcess &e, const std::string &line) {
    std::string s = line + "\n";
    ssize_t off = 0;
    while (off < (ssize_t)s.size()) {
        ssize_t n = write(e.toEngine, s.data() + off, s.size() - off);
        if (n <= 0) return;
        off += n;
    }
}

void appendOutput(std::string &text, const char *bytes, size_t n) {
    // Starts at the last old character, because a read can split the pair: "ok\r" followed by
    // "\nx" becomes "ok\nx".
    const size_t from = text.empty() ? 0 : text.size() - 1;
    text.append(bytes, n);
    // A Windows program ends its lines with "\r\n".
    if (!runner().empty())
        for (size_t at; (at = text.find("\r\n", from)) != std::string::npos;) text.erase(at, 1);
}

// Reads what is available within ms; returns false when both streams are closed.
static bool readSome(EngineProcess &e, int ms) {
    struct pollfd p[2] = {{e.fromEngine, POLLIN, 0}, {e.errFromEngine, POLLIN, 0}};
    int nfds = 0;
    struct pollfd active[2];
    for (auto &q : p)
        if (q.fd >= 0) active[nfds++] = q;
    if (nfds == 0) return false;
    // A timeout isn't an end: true only says that a stream was still open when the call began.
    if (poll(active, nfds, ms) <= 0) return true;
    for (int i = 0; i < nfds; i++) {
        if (!(active[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        ssize_t n = read(active[i].fd, buf, sizeof buf);
        // Decided before the close below, which sets the descriptor to -1.
        bool isOut = active[i].fd == e.fromEngine;
        if (n <= 0) {
            close(active[i].fd);
            (isOut ? e.fromEngine : e.errFromEngine) = -1;
        } else {
            appendOutput(isOut ? e.out : e.err, buf, n);
        }
    }
    return true;
}

// Searches standard output from the end of the previous match and moves consumed past the new one,
// so successive waits match successive output. A failed wait leaves consumed where it was.
bool waitFor(EngineProcess &e, const std::string &text, int timeoutMs) {
    long long end = nowMs() + timeoutMs;
    for (;;) {
        size_t at = e.out.find(text, e.consumed);
        if (at != std::string::npos) {
            e.consumed = at + text.size();
            return true;
        }
        long long left = end - nowMs();
        if (left <= 0) return false;
        // After both streams close, the text is looked for once more before giving up.
        if (!readSome(e, (int)(left < 50 ? left : 50)) && e.out.find(text, e.consumed) == std::string::npos) return false;
    }
}

void drain(EngineProcess &e, int ms) {
    long long end = nowMs() + ms;
    while (nowMs() < end)
        if (!readSome(e, 20)) break;
}

// Gives the exit code, or 128 plus the signal number (139 for signal 11), or -1 if the program had
// to be killed at the timeout. A second call returns the stored code.
int waitExit(EngineProcess &e, int timeoutMs) {
    if (e.pid < 0) return e.exitCode;
    long long end = nowMs() + timeoutMs;
    for (;;) {
        int status;
        pid_t r = waitpid(e.pid, &status, WNOHANG);
        if (r == e.pid) {
            // Collects the output left in the pipes after the process has ended.
            drain(e, 50);
            if (e.toEngine >= 0) close(e.toEngine);
            e.toEngine = -1;
            e.pid = -1;
            e.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return e.exitCode;
        }
        if (nowMs() > end) {
            kill(e.pid, SIGKILL);
            waitpid(e.pid, &status, 0);
            e.pid = -1;
            e.exitCode = -1;
            return -1;
        }
        readSome(e, 20);
    }
}

// Sends text over and over until the program ends. The pipe is made non-blocking so that a full
// one returns EAGAIN and the loop can go on reading output and checking for the exit.
int floodUntilExit(EngineProcess &e, const std::string &text, int timeoutMs) {
    fcntl(e.toEngine, F_SETFL, fcntl(e.toEngine, F_GETFL) | O_NONBLOCK);
    const long long end = nowMs() + timeoutMs;
    size_t at = 0;
    while (nowMs() < end) {
        int status;
        if (waitpid(e.pid, &status, WNOHANG) == e.pid) {
            e.pid = -1;
            e.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            drain(e, 50);
            close(e.toEngine);
            e.toEngine = -1;
            return e.exitCode;
        }
        const ssize_t n = write(e.toEngine, text.data() + at, text.size() - at);
        // Continues after the bytes taken and wraps at the end: at 7 of 10, a write of 3 starts
        // over at 0.
        if (n > 0) at = (at + n) % text.size();
        // The engine no longer reads: it is on its way out.
        else if (n < 0 && errno != EAGAIN) break;
        // Waits a millisecond only when nothing could be written, so the loop doesn't spin.
        readSome(e, n > 0 ? 0 : 1);
    }
    return waitExit(e, (int)std::max(end - nowMs(), 1000LL));
}

// From here on the engine's writes to standard output fail; readSome skips the -1 and still reads
// the error stream.
void closeEngineOutput(EngineProcess &e) {
    if (e.fromEngine >= 0) close(e.fromEngine);
    e.fromEngine = -1;
}

// Closing the input gives the engine an end of file, on which it is expected to quit by itself.
int closeAndWait(EngineProcess &e, int timeoutMs) {
    if (e.toEngine >= 0) close(e.toEngine);
    e.toEngine = -1;
    return waitExit(e, timeoutMs);
}

// Covers all output, matched by waitFor or not. An unfinished last line is included, and a final
// newline adds no empty line.
std::vector<std::string> outputLines(const EngineProcess &e) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= e.out.size()) {
        size_t nl = e.out.find('\n', start);
        if (nl == std::string::npos) {
            if (start < e.out.size()) lines.push_back(e.out.substr(start));
            break;
        }
        lines.push_back(e.out.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

std::string emptyWorkDir() {
    // A writable array, since mkdtemp puts the unique name in place of the X's.
    char tmpl[] = "/tmp/kestrova-test-XXXXXX";
    char *d = mkdtemp(tmpl);
    if (!d) abort();
    return d;
}

std::string workDirWithBook(const std::string &bookText) {
    std::string d = emptyWorkDir();
    // The temporary stream is destroyed at the end of this statement, so the book is written out
    // and closed before an engine can open it.
    std::ofstream(d + "/kesbook.pgn") << bookText;
    return d;
}

// A missing uciok is reported as a test failure, but the engine is still returned.
EngineProcess startUci(const std::string &workDir) {
    EngineProcess e = startEngine(workDir);
    sendLine(e, "uci");
    EXPECT_TRUE(waitFor(e, "uciok\n"));
    if (testThreads() > 1) sendLine(e, "setoption name Threads value " + std::to_string(testThreads()));
    return e;
}

// "a\n\nb" gives "a", "" and "b"; empty text gives no lines.
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}
