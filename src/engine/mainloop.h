// Engine settings changed by the protocol commands, start-up and the main loop.
#pragma once

extern const char ENGINE_NAME[];

extern int engineSide;
extern int maxDepth;
extern int clockCentis;
extern int movesPerControl;
extern int baseMinutes;
extern int incrementSecs;
extern int postMode;
extern int ponderOn;
extern int analyzeMode;
// Set while a refused "setboard" stands: moves are refused and the engine does not think.
extern int positionRefused;
// Set while the last output ends without a line end (the prompt, the "." reply): a controller
// reads a protocol line only when it starts a line of its own.
extern int outputLineOpen;
// Ends an open output line before a protocol line is printed.
void closeOpenLine();

// Start-up and the main loop; returns the exit code.
int engineMain(int argc, char **argv);
