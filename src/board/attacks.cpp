#include "board/attacks.h"

extern constexpr LineTables lineTables{};

Bitboard pinnedTo(Square s, int pinner) { return pinnedToInline(s, pinner); }
