// The xboard front end's main loop and its hooks into the engine core: the thinking line, the
// move and kibitz lines, result lines, and the handling of input that arrives during a search.
#pragma once
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

// Makes the engine core speak xboard: thinking, move and result lines, input during a search.
void installXboardHooks();
// The main loop (it installs the hooks); the first line may already wait in pendingLine. Returns the exit code.
int xboardMain();

}  // namespace KESTROVA_NAMESPACE
