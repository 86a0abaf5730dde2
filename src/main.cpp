#include "engine/startup.h"
#include "uci/uci.h"
#include "xboard/mainloop.h"

// The first line chooses the protocol: "uci" for UCI, anything else is xboard's first command.
int main(int argc, char **argv) {
    startEngine(argc, argv);
    return firstLineIsUci() ? uciMain() : xboardMain();
}
