#include "search/hashtable.h"
#include <cstring>

uint64_t valueTable[1 << VALUE_TABLE_BITS];
uint64_t moveTable[1 << MOVE_TABLE_BITS];

void clearHashTables() {
    memset(valueTable, 0, sizeof valueTable);
    memset(moveTable, 0, sizeof moveTable);
}
