// The engine's standard input and output: the line reader both protocols use, the check for a
// waiting line, the line that waits for the main loop, whether the last output left a line open,
// and the flush that every reply goes out with. The check during a search is pollInput,
// installed as the search's poll hook by the front end; what waiting input means during a
// search is the front end's inputHook.
#pragma once
#include <cstdint>
#include "board/level.h"
#include "system/inputqueue.h"

inline namespace KESTROVA_NAMESPACE {

extern char pendingLine[LINE_SIZE];
// When the line in pendingLine was read (0 when it came otherwise); think counts from it.
extern uint64_t pendingLineAt;
// Set while the last output ends without a line end (the prompt, the "." reply): a controller
// reads a protocol line only when it starts a line of its own.
extern int outputLineOpen;
// Called by pollInput when input waits during a search (unset: the search stops).
extern void (*inputHook)();
// The front end's error line (xboard: tellusererror, UCI: info string) for a line too long to
// take and start-up's note; the text has no line end. The xboard form until UCI installs its own:
// a first line too long to take cannot be "uci".
extern void (*sayError)(const char *text);
void sayAsTellusererror(const char *text);
// Set once a write to standard output has failed: nobody reads the engine any more.
extern int outputFailed;

// Ends an open output line before a protocol line is printed.
void closeOpenLine();
// Sends what has been printed. On a write error the input ends at once (every read is then its
// end), so that either protocol ends as at the end of input, and any search stops; returns
// false then.
bool flushOutput();
// Takes the next line into buf (LINE_SIZE bytes) without its line end. A line too long to take,
// or one that holds a NUL byte, is dropped whole with one error line, and the next is taken. Returns the length, LINE_END_OF_INPUT,
// or (when wait is false and no whole line waits) LINE_NOT_YET.
int readLine(char *buf, bool wait);
// Reads a line into buf with its line end, as the xboard commands take it; the end of input reads
// as "quit". Returns false only when wait is false and no whole line waits.
bool readLineOrQuit(char *buf, bool wait = true);
// The search's check every 65536 nodes: the time limits, then waiting input.
void pollInput();
// The search's clock check, from every thread every 1024 nodes: stops the search once the think's
// hard limit has passed (while its time limits are armed and apply).
void checkDeadline();
// Arms the time limits of the think that has begun (or disarms them): think arms them once its
// first iteration is done, so that every search has at least one.
void armTimeLimits(bool on);

}  // namespace KESTROVA_NAMESPACE
