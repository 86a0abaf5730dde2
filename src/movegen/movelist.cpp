#include "movegen/movelist.h"

Move moveList[MOVE_LIST_PLIES + 1][MOVE_LIST_SIZE];
extern constexpr QuietLists quietLists{};
int moveCount[MOVE_LIST_PLIES];
