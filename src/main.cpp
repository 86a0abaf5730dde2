#include "engine/mainloop.h"

int main(int argc, char **argv) { return engineMain(argc, argv); }
