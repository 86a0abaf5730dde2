// The xboard command table: one input line is a command or the opponent's move.
#pragma once
#include <cstdint>
#include "board/tables.h"
#include "engine/input.h"

inline namespace KESTROVA_NAMESPACE {

// What a line turned out to be. handleCommand gives the first five; readCommand, which plays a
// line that is no command as the opponent's move, gives CMD_NOT_COMMAND for a line that is no
// legal move either, and CMD_MOVE_PLAYED or CMD_GAME_ENDED for a move played.
enum CommandCode { CMD_HANDLED, CMD_NOT_COMMAND, CMD_QUIT, CMD_NEW, CMD_REMOVE, CMD_MOVE_PLAYED, CMD_GAME_ENDED };

CommandCode handleCommand(char *line);
// Is the line one answered during the engine's own think or analysis while the search goes on?
// It changes nothing the search works on (ping, ".", post, time, ...).
bool answeredWhileThinking(const char *line);
// Does the line begin with a command word?
bool isCommandLine(const char *line);
// Is the line one carried out at once during a ponder search? The others (a move, undo,
// setboard, ...) end it first and wait for the main loop.
bool carriedOutWhilePondering(const char *line);
// Whether the last line handleCommand carried out was such a line: it leaves a finished analysis
// finished too.
bool lastLineLeavesSearch();
// Set by the main loop while it thinks (its own think, a ponder search or analysis), and when the
// last think ended: "." reports the running search, or else the last one.
extern bool thinking;
extern uint64_t lastThinkEnd;
// Reads the next line (or takes the one left waiting by a ponder search) and carries it out.
CommandCode readCommand(int side);
// Takes back one move when one was made since the position was set; returns whether it did.
bool takeBackMove();

}  // namespace KESTROVA_NAMESPACE
