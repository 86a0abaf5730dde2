// The xboard command table: one input line is a command or the opponent's move.
#pragma once
#include "board/tables.h"
#include "engine/input.h"

inline namespace KESTROVA_NAMESPACE {

// What a line turned out to be. handleCommand gives the first five; readCommand, which plays a
// line that is no command as the opponent's move, gives CMD_NOT_COMMAND for a line that is no
// legal move either, and CMD_MOVE_PLAYED or CMD_GAME_ENDED for a move played.
enum CommandCode { CMD_HANDLED, CMD_NOT_COMMAND, CMD_QUIT, CMD_NEW, CMD_REMOVE, CMD_MOVE_PLAYED, CMD_GAME_ENDED };

CommandCode handleCommand(char *line);
// Reads the next line (or takes the one left waiting by a ponder search) and carries it out.
CommandCode readCommand(int side);
// Takes back one move when one was made since the position was set; returns whether it did.
bool takeBackMove();

}  // namespace KESTROVA_NAMESPACE
