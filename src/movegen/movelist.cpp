#include "movegen/movelist.h"

Move moveList[MOVE_LIST_PLIES][MOVE_LIST_SIZE];
int moveCount[MOVE_LIST_PLIES];
