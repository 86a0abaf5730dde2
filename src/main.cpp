#include <csignal>
#include <cstdio>
#include "engine/input.h"
#include "engine/startup.h"
#include "uci/uci.h"
#include "xboard/mainloop.h"

inline namespace KESTROVA_NAMESPACE {

// The first line chooses the protocol: "uci" for UCI, anything else is xboard's first command.
// Called by main (src/dispatch.cpp) in the copy built for this CPU. Both protocols end here, at
// "quit", at the end of input, on SIGTERM (status 128 + SIGTERM) or when standard output fails
// (status 1); the reader thread may go on reading into its queue, which outlives it.
int programMain(int argc, char **argv) {
    startEngine(argc, argv);
    const int code = firstLineIsUci() ? uciMain() : xboardMain();
    flushOutput();
    if (terminationAsked()) return 128 + SIGTERM;
    return outputFailed ? 1 : code;
}

}  // namespace KESTROVA_NAMESPACE
