// Drives the real engine binary over pipes, line by line, for the protocol tests.
#pragma once
#include <string>
#include <vector>

struct EngineProcess {
    int pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
    int errFromEngine = -1;
    std::string out;     // everything read from standard output so far
    std::string err;     // everything read from standard error so far
    size_t consumed = 0; // position in out up to which waitFor has matched
    int exitCode = -1;   // once reaped (pid is then -1)
};

// The binaries under test: those built here, or those that KESTROVA_BINARY and
// KESTROVA_PERFT_BINARY name in the environment (a cross build's). KESTROVA_RUNNER, when set,
// is the command that runs them ("wine", "qemu-aarch64"); its line ends "\r\n" read as "\n".
std::string engineBinary();
std::string perftBinary();
// kestrova-bench beside the engine binary.
std::string benchBinary();
// The runner and a blank, or "" when there is none, to put before a command line.
std::string runnerPrefix();
// The search threads the protocol tests give the engine: KESTROVA_TEST_THREADS, else 1 (the
// tests run once as they are and once more with several threads).
int testThreads();

// The processor time the engine's process has used so far (user and system), in milliseconds,
// to 10 ms; -1 when it cannot be read. A measure of the work it did that a busy machine does not
// stretch, unlike the time on the clock.
long long cpuMillis(const EngineProcess &e);

// Starts the binary in workDir with the given extra arguments.
EngineProcess startEngine(const std::string &workDir, const std::vector<std::string> &args = {},
                          const std::string &binary = engineBinary());
void sendLine(EngineProcess &e, const std::string &line);
// Appends output read from the engine to text, its line ends as the engine's platform has them.
void appendOutput(std::string &text, const char *bytes, size_t n);
// Reads until text appears in standard output after the last match (or timeout); returns whether
// it appeared. The output read so far stays in e.out.
bool waitFor(EngineProcess &e, const std::string &text, int timeoutMs = 10000);
// Reads whatever arrives within ms milliseconds.
void drain(EngineProcess &e, int ms);
// Closes the engine's standard input and waits for it to exit; returns the exit code (or -1 on
// timeout, after which the engine is killed).
int closeAndWait(EngineProcess &e, int timeoutMs = 10000);
// Waits for exit without closing input; returns the exit code or -1 on timeout (engine killed).
// A program killed by a signal gives 128 + the signal's number.
int waitExit(EngineProcess &e, int timeoutMs = 10000);
// Sends text again and again, as fast as the engine takes it, while reading its output, until
// the engine exits; returns the exit code as waitExit does.
int floodUntilExit(EngineProcess &e, const std::string &text, int timeoutMs = 10000);
// Closes the pipe of the engine's standard output, as a reader that has gone away.
void closeEngineOutput(EngineProcess &e);
// Lines of standard output.
std::vector<std::string> outputLines(const EngineProcess &e);
// The lines of a text, without their line ends.
std::vector<std::string> splitLines(const std::string &text);
// A fresh empty directory (no book), for engines that must search from the first move.
std::string emptyWorkDir();
// A directory holding a book file with the given content.
std::string workDirWithBook(const std::string &bookText);
// The engine started in workDir in UCI, past its uciok (a failed test when none comes), searching
// on the tests' threads (testThreads).
EngineProcess startUci(const std::string &workDir);
