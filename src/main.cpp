#include "engine/startup.h"
#include "uci/uci.h"
#include "xboard/mainloop.h"

inline namespace KESTROVA_NAMESPACE {

// The first line chooses the protocol: "uci" for UCI, anything else is xboard's first command.
// Called by main (src/dispatch.cpp) in the copy built for this CPU.
int programMain(int argc, char **argv) {
    startEngine(argc, argv);
    return firstLineIsUci() ? uciMain() : xboardMain();
}

}  // namespace KESTROVA_NAMESPACE
