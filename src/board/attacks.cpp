/*
 * Gives lineTables its one definition and pinnedToInline an ordinary callable body.
 */
#include "board/attacks.h"

inline namespace KESTROVA_NAMESPACE {

extern constexpr LineTables lineTables{};

Bitboard pinnedTo(Square s, int pinner) { return pinnedToInline(s, pinner); }

}  // namespace KESTROVA_NAMESPACE
