// The line reader over its queue, fed as the reader thread feeds it: how each protocol's form
// cuts the stream, the end of input, and when a line counts as waiting for the search's poll.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "engine/input.h"

// Feeds one stream and its end; the queue must be empty beforehand.
static void feed(const std::string &bytes) {
    addInput(bytes.data(), bytes.size());
    endInput();
}

TEST(Input, XboardLinesKeepTheirEndAndSplitAt254Characters) {
    const std::string longLine = std::string(300, 'x') + "\n";
    feed("new\n" + longLine + "\r\ne2e4");
    std::vector<std::string> got;
    char buf[LINE_SIZE];
    int n;
    while ((n = readInputLine(buf)) >= 0) {
        EXPECT_EQ(n, (int)strlen(buf));
        got.push_back(buf);
    }
    const std::vector<std::string> want = {"new\n", std::string(254, 'x'), std::string(46, 'x') + "\n", "\r\n", "e2e4"};
    EXPECT_EQ(got, want);
    // The end stays: every later read is the end too, and readLineOrQuit makes it "quit".
    EXPECT_EQ(readInputLine(buf), -1);
    readLineOrQuit(buf);
    EXPECT_STREQ(buf, "quit\n");
}

TEST(Input, WholeLinesDropTheirEndAndLongLinesGoWhole) {
    const int size = 64;
    struct Case {
        std::string line;
        int result;
    } cases[] = {
        {"position startpos", 17},
        {"", 0},
        {std::string(size - 1, 'a'), size - 1},
        {std::string(size, 'b'), -2},
        {std::string(5000, 'c'), -2},
        {"isready\r", 8},
    };
    std::string stream;
    for (const Case &c : cases) stream += c.line + "\n";
    feed(stream + "go");
    char buf[size];
    for (const Case &c : cases) {
        EXPECT_EQ(readWholeLine(buf, size), c.result) << c.line.substr(0, 20);
        EXPECT_EQ(buf, c.result >= 0 ? c.line : "") << c.line.substr(0, 20);
    }
    // The last line has no line end: it is a line at the end of input, then the end.
    EXPECT_EQ(readWholeLine(buf, size), 2);
    EXPECT_STREQ(buf, "go");
    EXPECT_EQ(readWholeLine(buf, size), -1);
}

// A line longer than the queue holds is taken to its end and dropped as one line.
TEST(Input, LineLongerThanTheQueueIsOneDroppedLine) {
    feed(std::string(1 << 20, 'z') + "\nquit\n");
    char buf[32];
    EXPECT_EQ(readWholeLine(buf, sizeof buf), -2);
    EXPECT_EQ(readWholeLine(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "quit");
    EXPECT_EQ(readWholeLine(buf, sizeof buf), -1);
}

TEST(Input, OnlyAWholeLineOrTheEndIsWaitingInput) {
    char buf[LINE_SIZE];
    // The queue starts a fresh stream: take the end a former test left.
    feed("");
    EXPECT_EQ(readInputLine(buf), -1);
    addInput("sto", 3);
    EXPECT_FALSE(inputPending());
    addInput("p\nquit", 6);
    EXPECT_TRUE(inputPending());
    EXPECT_EQ(readInputLine(buf), 5);
    EXPECT_FALSE(inputPending());
    endInput();
    EXPECT_TRUE(inputPending());
    EXPECT_EQ(readInputLine(buf), 4);
    EXPECT_TRUE(inputPending());
}
