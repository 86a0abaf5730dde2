/*
 * Fills the lookup tables that turn a square and its blockers into a slider's reach. Slow walkers
 * step along each line and supply sliderTable, one section per line direction, with the reach in
 * one half and the second blocker in the other. buildMagics then joins two directions per piece
 * into magicReach, indexed by PEXT or by a magic product according to HAS_PEXT. The tables hold
 * zeros until the build functions have run, so these go before any lookup.
 */
#include "board/sliders.h"

inline namespace KESTROVA_NAMESPACE {

// Four sections of 64 squares with 128 entries each make 32768, doubled for the second-blocker
// half.
Bitboard sliderTable[65536];
Bitboard diagMask[64];
Bitboard antiMask[64];
SliderMagic rookMagic[64];
SliderMagic bishopMagic[64];
// One slice per square, sized by its mask: the rook slices take 102400 entries and the bishop
// slices the next 5248.
Bitboard magicReach[MAGIC_REACH_SIZE];

// Found by a search over sparse random numbers: each maps every occupancy of its square's mask
// to an index of its own or to one holding the same reach.
static const Bitboard ROOK_MAGICS[64] = {
    0x1080004008801020ull,    0x0840092002C03000ull,    0x1900200010400900ull,    0x0880100008000480ull,
    0x4200100420080200ull,    0x8100020100080400ull,    0x0200040110886200ull,    0x0200008040220411ull,
    0x0404800084400220ull,    0x0000401000402000ull,    0x0086001081220440ull,    0x0408800800100280ull,
    0x000A001201040820ull,    0x8848800200840080ull,    0x4001000100040200ull,    0x0442000102105084ull,
    0x9080010020804100ull,    0x0040404000201009ull,    0x0000808010002009ull,    0x2200090021D00100ull,
    0x0008008008040080ull,    0x0004004002010040ull,    0x0011040008015042ull,    0x00000A0001768104ull,
    0x0000800080204009ull,    0x2010004140002001ull,    0x9800200280100080ull,    0x1000100080080080ull,
    0x0442000A00049020ull,    0x2100040080020080ull,    0x0800120400900148ull,    0x0010040A00128541ull,
    0x2800804000800030ull,    0x1010002000400041ull,    0x4000200011004100ull,    0x0610008410800800ull,
    0x0400802402800800ull,    0xC100020080800400ull,    0x0002000802000401ull,    0x0182085882000401ull,
    0x0220204000808000ull,    0x2860100040024022ull,    0x0001002004110040ull,    0x99101042000A0020ull,
    0x0004080004008080ull,    0x0010040002008080ull,    0x2012004881020004ull,    0x8300842444820011ull,
    0x0088403882010200ull,    0x0820400080210100ull,    0x0110910040A00300ull,    0x0801100280080480ull,
    0x0242009008200600ull,    0x1002000489500200ull,    0x0040800200010080ull,    0x0091800041000080ull,
    0x0000209300488001ull,    0x04C1002414824001ull,    0x020020000B001041ull,    0x7000100004200901ull,
    0x8002002004100802ull,    0x30010002084C0007ull,    0x0888221800813004ull,    0x4000002840840112ull};
static const Bitboard BISHOP_MAGICS[64] = {
    0xA010041108003100ull,    0x006082020A002900ull,    0x6810010619200000ull,    0x08281A0520000408ull,
    0x0001104001000400ull,    0x0018901008048400ull,    0x00040A0210245280ull,    0x000200210808A402ull,
    0x9140048410821200ull,    0x0800091010820041ull,    0x20504804832202C0ull,    0x0100091401081000ull,
    0x8021011140000012ull,    0x0810020804450400ull,    0x208B0542109008A2ull,    0x0080084A08040204ull,
    0x0040E2A80811244Cull,    0x2505022008008108ull,    0x0430220100420040ull,    0x010A040420220040ull,
    0x1105000290400000ull,    0x0093001200822120ull,    0x4000A62048043004ull,    0x280120048A015004ull,
    0x006090002A020814ull,    0x44042000240800D0ull,    0x01102800040A4400ull,    0x1004080080220040ull,
    0x0001001011004024ull,    0x0010044000805040ull,    0x0914041200820100ull,    0x0004821012821480ull,
    0x0024040500C05021ull,    0x0088611002080200ull,    0x0116080A00040020ull,    0x4000020080080080ull,
    0x2450450140840040ull,    0x0000880201484100ull,    0x0222020404020092ull,    0x8081110600002E00ull,
    0x2842101105000801ull,    0x1100809008001025ull,    0x00020202221C0400ull,    0x0422014022009020ull,
    0x0210046102100C00ull,    0xC004008082029102ull,    0x00AA461801101200ull,    0x0404080080201108ull,
    0x020542108C205002ull,    0x0410544804100100ull,    0x0040910841100000ull,    0x0400200042021100ull,
    0x00004204850400C0ull,    0x0200100410A42102ull,    0x1040020801210102ull,    0x0805040410420000ull,
    0x2884804130100200ull,    0x800C262201242000ull,    0x1058000194108800ull,    0x0014221054420204ull,
    0x0104000012A02200ull,    0x0200881003300100ull,    0x0140400202840100ull,    0x0402020801010201ull};

// Walks from s by step while the next square stays on the board and off the forbidden file
// (-1: no file test). Mode 0/1: empty squares before the first blocker; 2: the first blocker;
// 3: the second blocker.
static Bitboard walkDirection(Square s, Bitboard o, int mode, int step, int forbiddenFile) {
    // Example: from square 0 by step 1 with blockers on 2 and 5, modes 0 and 1 give square 1, mode
    // 2 gives 2 and mode 3 gives 5. Modes 2 and 3 give nothing when too few blockers stand on the
    // line.
    Bitboard result = 0;
    int blockers = 0;
    for (int t = s + step; t >= 0 && t <= 63 && (t & 7) != forbiddenFile; t += step) {
        if (o & squareBit[t]) {
            blockers++;
            if ((mode == 2 && blockers == 1) || (mode == 3 && blockers == 2)) return result | squareBit[t];
            if (mode < 2) return result;
        } else if (mode < 2) {
            result |= squareBit[t];
        }
    }
    return result;
}

// The forbidden file is the one a step lands on after wrapping: 7 + 1 = 8 is on file 0, so the
// upward walk stops there, and the downward walk stops at file 7.
Bitboard walkRank(Square s, Bitboard o, int mode) {
    return walkDirection(s, o, mode, 1, 0) | walkDirection(s, o, mode, -1, 7);
}
Bitboard walkFile(Square s, Bitboard o, int mode) {
    // Steps of 8 stay on their file, so the board's ends are the only limit.
    return walkDirection(s, o, mode, -8, -1) | walkDirection(s, o, mode, 8, -1);
}
Bitboard walkDiag(Square s, Bitboard o, int mode) {
    return walkDirection(s, o, mode, 9, 0) | walkDirection(s, o, mode, -9, 7);
}
Bitboard walkAnti(Square s, Bitboard o, int mode) {
    return walkDirection(s, o, mode, -7, 0) | walkDirection(s, o, mode, 7, 7);
}

void buildDiagMasks() {
    for (int s = 0; s < 64; s++) {
        // An empty board makes the walk cover the whole line; s is added because walks start
        // beside it.
        diagMask[s] = walkDiag(s, 0, 0) | squareBit[s];
        antiMask[s] = walkAnti(s, 0, 0) | squareBit[s];
    }
}

typedef Bitboard (*Walker)(Square, Bitboard, int);
typedef int (*IndexFn)(Bitboard, Square);

// Tries every occupancy of each line and stores the walkers' answers where index puts that
// occupancy.
static void buildSliderSection(int section, Walker walker, IndexFn index) {
    for (int s = 0; s < 64; s++) {
        Bitboard line = walker(s, 0, 0) | squareBit[s];
        int n = bitCount(line);
        Square squares[8];
        Bitboard rest = line;
        for (int k = 0; k < n; k++) squares[k] = popLowest(rest);
        // These subsets include ones with s itself occupied. That bit changes no answer, since the
        // walkers never look at s.
        for (int j = 0; j < (1 << n); j++) {
            Bitboard d = 0;
            for (int k = 0; k < n; k++)
                if (j & (1 << k)) d |= squareBit[squares[k]];
            // The first blocker counts as reached whatever its side, so a caller removes its own
            // pieces.
            Bitboard reach = walker(s, d, 1) | walker(s, d, 2);
            Bitboard second = walker(s, d, 3);
            // Each square owns 128 slots, so index must return 0 to 127.
            int i = section + (s << 7) + index(d, s);
            sliderTable[i] = reach;
            sliderTable[i + SECOND_HALF] = second;
        }
    }
}

// Fills the entries of one piece kind from offset on; returns the offset after them.
static int buildMagics(SliderMagic *magics, const Bitboard *numbers, int offset, bool straight) {
    const Bitboard edges = RANK_1 | RANK_8 | FILE_A | FILE_H;
    for (Square s = 0; s < 64; s++) {
        SliderMagic &m = magics[s];
        // The squares that can block: the last square of each line hides nothing behind it.
        const Bitboard rank = rankReach(s, 0) & ~(FILE_A | FILE_H);
        // Each line loses only its own ends. Stripping all edges, as for bishops, would leave a
        // rook on a1 no blockers at all; this way it keeps six on the rank and six on the file.
        const Bitboard file = fileReach(s, 0) & ~(RANK_1 | RANK_8);
        m.mask = straight ? rank | file : (diagReach(s, 0) | antiReach(s, 0)) & ~edges;
        m.magic = numbers[s];
        // Leaves as many top bits of the product as the mask has squares: 12 for a rook on a1, so
        // shift is 52 and its slice has 4096 entries.
        m.shift = 64 - bitCount(m.mask);
        m.reach = magicReach + offset;
        // The blocker sets come in rising order of their gathered bits: the k-th is PEXT index k.
        Bitboard o = 0;
        int k = 0;
        do {
            const Bitboard reach = straight ? rankReach(s, o) | fileReach(s, o) : diagReach(s, o) | antiReach(s, o);
            magicReach[offset + (HAS_PEXT ? k : (int)((o * m.magic) >> m.shift))] = reach;
            // Steps to the next subset of the mask, the borrow skipping bits outside it: mask 5
            // runs through 0, 1, 4, 5 and back to 0. The test comes at the end because the empty
            // set is both the first case and the stop sign.
            o = (o - m.mask) & m.mask;
            k++;
        } while (o);
        offset += 1 << bitCount(m.mask);
    }
    return offset;
}

void buildSliderTables() {
    buildSliderSection(RANK_SECTION, walkRank, rankIndex);
    buildSliderSection(FILE_SECTION, walkFile, fileIndex);
    buildSliderSection(DIAG_SECTION, walkDiag, diagIndex);
    buildSliderSection(ANTI_SECTION, walkAnti, antiIndex);
    // The inner call runs first and returns where the rook slices end, which is where the bishop
    // slices begin. Both come after the sections, as buildMagics takes its reaches from the
    // per-line lookups and not from the walkers.
    buildMagics(bishopMagic, BISHOP_MAGICS, buildMagics(rookMagic, ROOK_MAGICS, 0, true), false);
}

}  // namespace KESTROVA_NAMESPACE
