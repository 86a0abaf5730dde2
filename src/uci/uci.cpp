#include "uci/uci.h"
#include <cstdio>
#include <cstring>
#include "engine/input.h"
#include "engine/startup.h"

int uciMain() {
    closeOpenLine();
    printf("id name %s\nid author the Kestrova developers\nuciok\n", ENGINE_NAME);
    char line[LINE_SIZE];
    for (;;) {
        readLineOrQuit(line);
        if (strncmp(line, "quit", 4) == 0) return 0;
        if (strncmp(line, "isready", 7) == 0) puts("readyok");
    }
}
