#include "movegen/movelist.h"

inline namespace KESTROVA_NAMESPACE {

#if KESTROVA_LEVEL == 3
extern constexpr ReachLists reachLists{};
#endif

}  // namespace KESTROVA_NAMESPACE
