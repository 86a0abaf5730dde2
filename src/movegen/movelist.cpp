#include "movegen/movelist.h"

inline namespace KESTROVA_NAMESPACE {

Move moveList[MOVE_LIST_PLIES + 1][MOVE_LIST_SIZE];
#if KESTROVA_LEVEL == 3
extern constexpr ReachLists reachLists{};
#endif
int moveCount[MOVE_LIST_PLIES];

}  // namespace KESTROVA_NAMESPACE
