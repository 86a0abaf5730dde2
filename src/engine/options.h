// The engine's options, each written once: its name, kind, default, range and what it sets. Both
// front ends print their option lists from OPTIONS (UCI's "option name" lines, xboard's
// "feature option=" entries) and set them through setOptionValue; they only read and format the
// value text. A number out of an option's range takes the nearest end of it, in both protocols.
#pragma once
#include <cstddef>
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

enum OptionKind { OPTION_CHECK, OPTION_SPIN, OPTION_BUTTON };

// Which front ends offer an option: xboard sets the hash size and the threads with its own
// commands (memory, cores), and has no book or ponder option of its own.
const int OFFER_UCI = 1;
const int OFFER_XBOARD = 2;

struct EngineOption {
    const char *name;
    OptionKind kind;
    long long defaultValue;  // a check's 0 or 1
    long long low, high;     // a spin's range (a check's is 0 to 1)
    // The maximum the option lists, when it is not high (Hash: what this machine can hold).
    long long (*shownHigh)();
    // Sets the option to a value within [low, high] (a button's is 0).
    void (*set)(long long value);
    int offeredBy;
};

extern const EngineOption OPTIONS[];
extern const size_t OPTION_COUNT;

// The option of that name, without regard to case; nullptr when there is none.
const EngineOption *optionNamed(const char *name);
// The maximum an option lists.
long long optionShownHigh(const EngineOption &o);
// Sets an option to value, clamped to its range. Trouble in carrying it out (memory, threads) is
// said through sayError.
void setOptionValue(const EngineOption &o, long long value);

// The settings only the options set.
// OwnBook: whether the engine plays from its book (UCI; xboard always does).
extern int ownBook;

}  // namespace KESTROVA_NAMESPACE
