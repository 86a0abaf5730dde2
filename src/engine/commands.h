// The command interpreter: one input line is a command or the opponent's move.
#pragma once
#include "board/tables.h"

enum CommandCode { CMD_HANDLED = 0, CMD_NOT_COMMAND = -1, CMD_QUIT = -2, CMD_NEW = -3, CMD_REMOVE = -4 };

const int LINE_SIZE = 256;
const int LINE_MAX_CHARS = 254;

int handleCommand(char *line);
int readCommand(int side);
// out receives the parse result (Move, 0 or -1); returns -1 or the GameResult of the move played.
int tryUserMove(char *text, int side, int &out);
// Takes back one move when one was made since the position was set; returns 1 when it did.
int takeBackMove();
