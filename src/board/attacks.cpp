/*
 * Holds the single lineTables object and pinnedTo's out-of-line copy of pinnedToInline.
 */
#include "board/attacks.h"

inline namespace KESTROVA_NAMESPACE {

extern constexpr LineTables lineTables{};

Bitboard pinnedTo(const Board &pos, Square s, int pinner) { return pinnedToInline(pos, s, pinner); }

}  // namespace KESTROVA_NAMESPACE
