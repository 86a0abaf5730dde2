// The UCI front end.
#pragma once

// The UCI main loop, entered after the "uci" line; returns the exit code.
int uciMain();
