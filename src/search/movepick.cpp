/*
 * Defines the one stamp shared by the pickers of nested nodes.
 */
#include "search/movepick.h"

inline namespace KESTROVA_NAMESPACE {

uint64_t historyStamp;

}  // namespace KESTROVA_NAMESPACE
