// The xboard command table: one input line is a command or the opponent's move.
#pragma once
#include "board/tables.h"
#include "engine/input.h"

inline namespace KESTROVA_NAMESPACE {

enum CommandCode { CMD_HANDLED = 0, CMD_NOT_COMMAND = -1, CMD_QUIT = -2, CMD_NEW = -3, CMD_REMOVE = -4 };

int handleCommand(char *line);
int readCommand(int side);
// Takes back one move when one was made since the position was set; returns 1 when it did.
int takeBackMove();

}  // namespace KESTROVA_NAMESPACE
