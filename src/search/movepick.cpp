#include "search/movepick.h"

uint64_t historyStamp;
