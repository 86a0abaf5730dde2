/*
 * Defines the shared storage that generators fill and move pickers reorder in place.
 */
#include "movegen/movelist.h"

inline namespace KESTROVA_NAMESPACE {

Move moveList[MOVE_LIST_PLIES][MOVE_LIST_SIZE];
int moveCount[MOVE_LIST_PLIES];

}  // namespace KESTROVA_NAMESPACE
