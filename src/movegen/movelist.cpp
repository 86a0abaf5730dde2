/*
 * Defines the one reachLists table, computed at compile time, that putQuiets reads.
 */
#include "movegen/movelist.h"

inline namespace KESTROVA_NAMESPACE {

extern constexpr ReachLists reachLists{};

}  // namespace KESTROVA_NAMESPACE
