// Fuzzes the line reader: the input, in pieces as the reader thread would add them, with reads
// that do not wait in between (as the search's poll makes them) and reads that wait at the end.
// Every line comes out whole and in order (without the CR of a CRLF), a line over the limit comes out as one dropped line
// of its length with its start, nothing else comes out, and the reply that repeats a line shows
// only printable ASCII. A byte 0xff followed by n stands for n * 1024 bytes 'x', so that short
// inputs reach the limit and the queue's size.
#include <cstdint>
#include <string>
#include <vector>
#include "engine/input.h"
#include "fuzz_board_check.h"
#include "game/text.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    silenceEngineOutput();
    return 0;
}

static char line[LINE_SIZE];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The stream, and where its pieces end (after each byte whose low bits are 7).
    std::string stream;
    std::vector<size_t> cuts;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0xff && i + 1 < size) {
            stream.append((size_t)data[++i] * 1024, 'x');
        } else {
            stream += (char)data[i];
        }
        if ((data[i] & 7) == 7) cuts.push_back(stream.size());
    }
    cuts.push_back(stream.size());

    // What must come out: each line, or its length when it is too long.
    struct Expected {
        std::string line;
        size_t length;
    };
    std::vector<Expected> expected;
    for (size_t at = 0; at < stream.size();) {
        size_t end = stream.find('\n', at);
        const bool lineEnd = end != std::string::npos;
        if (!lineEnd) end = stream.size();
        // The CR of a CRLF is no character of the line.
        const size_t n = end - at - (lineEnd && end > at && stream[end - 1] == '\r' ? 1 : 0);
        if (n > (size_t)LINE_MAX_CHARS) expected.push_back({stream.substr(at, DROPPED_START_CHARS), n});
        else expected.push_back({stream.substr(at, n), n});
        at = end + 1;
    }

    size_t next = 0, fed = 0;
    auto check = [&](int n, size_t length) {
        if (next >= expected.size()) fuzzFail("a line more than the stream holds (%d)", n);
        const Expected &e = expected[next++];
        if (n == LINE_TOO_LONG) {
            // Its start whole, NUL bytes too.
            if (e.length <= (size_t)LINE_MAX_CHARS || length != e.length || std::string(line, e.line.size()) != e.line)
                fuzzFail("line %zu dropped with length %zu, not %zu", next, length, e.length);
        } else if (n != (int)e.length || std::string(line, n) != e.line || line[n]) {
            fuzzFail("line %zu read as %d characters, not %zu", next, n, e.length);
        }
        char shown[ECHO_SIZE];
        for (const char *c = escapeText(line, shown); *c; c++)
            if (*c < 0x20 || *c >= 0x7f) fuzzFail("the echo of line %zu holds byte %d", next, *c);
    };
    for (size_t cut : cuts) {
        addInput(stream.data() + fed, cut - fed);
        fed = cut;
        for (;;) {
            size_t length = 0;
            const int n = readWholeLine(line, false, &length);
            if (n == LINE_NOT_YET) break;
            if (n == LINE_END_OF_INPUT) fuzzFail("the end of input before its end");
            check(n, length);
        }
    }
    endInput();
    for (;;) {
        size_t length = 0;
        const int n = readWholeLine(line, true, &length);
        if (n == LINE_END_OF_INPUT) break;
        check(n, length);
    }
    if (next != expected.size()) fuzzFail("%zu lines read of %zu", next, expected.size());
    return 0;
}
