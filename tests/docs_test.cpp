// The documents that ship with the engine name every option it offers: the README, the man page
// and the README.txt of the Windows archive (written from doc/README.windows.in).
#include <gtest/gtest.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include "support/engine_driver.h"

namespace {

std::string fileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names after `start` up to `end` on every line of text that holds them.
std::set<std::string> namesBetween(const std::string &text, const std::string &start, const std::string &end) {
    std::set<std::string> names;
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        const size_t from = at + start.size(), to = text.find(end, from);
        if (to != std::string::npos && text.find('\n', from) > to) names.insert(text.substr(from, to - from));
    }
    return names;
}

TEST(Docs, EveryOptionTheEngineOffersIsNamedInEachDocument) {
    EngineProcess uci = startEngine(emptyWorkDir());
    sendLine(uci, "uci");
    ASSERT_TRUE(waitFor(uci, "uciok\n", 20000));
    EXPECT_EQ(closeAndWait(uci), 0);
    EngineProcess xboard = startEngine(emptyWorkDir());
    sendLine(xboard, "xboard");
    ASSERT_TRUE(waitFor(xboard, "done=1\n", 20000));
    EXPECT_EQ(closeAndWait(xboard), 0);

    std::set<std::string> options = namesBetween(uci.out, "\noption name ", " type ");
    const std::set<std::string> xboardOptions = namesBetween(xboard.out, " option=\"", " -");
    EXPECT_GE(options.size(), 10u);
    EXPECT_GE(xboardOptions.size(), 5u);
    options.insert(xboardOptions.begin(), xboardOptions.end());

    const std::string root = KESTROVA_SOURCE_DIR;
    for (const char *doc : {"README.md", "doc/kestrova.6", "doc/README.windows.in"}) {
        const std::string text = fileText(root + "/" + doc);
        ASSERT_FALSE(text.empty()) << doc;
        for (const std::string &name : options) EXPECT_NE(text.find(name), std::string::npos) << name << " in " << doc;
    }
}

}  // namespace
