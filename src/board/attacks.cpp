#include "board/attacks.h"

Bitboard pinnedTo(Square s, int pinner) { return pinnedToInline(s, pinner); }
