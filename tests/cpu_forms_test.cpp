// The programs in each form the CPU runs, forced by KESTROVA_CPU: every form searches the bench
// alike and counts the perft suites alike (the unit tests link only the first form's library).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include "support/perft_suite.h"

namespace {

#if defined(__x86_64__)
const char *const FORMS[] = {"baseline", "v2", "v3"};
#else
const char *const FORMS[] = {"generic"};
#endif
const int REFUSED = 3;  // the exit status of a form the CPU cannot run

std::string besideEngine(const char *name) {
    std::string path = KESTROVA_BINARY;
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1)) + name;
}

struct Result {
    int status;
    std::string out;
};

// Runs the command with KESTROVA_CPU=form (unset when form is empty), output and errors together.
Result run(const std::string &form, const std::string &command) {
    const std::string line = (form.empty() ? std::string("unset KESTROVA_CPU; ") : "KESTROVA_CPU=" + form + " ") +
                             command + " </dev/null 2>&1";
    Result r{-1, ""};
    FILE *p = popen(line.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The output without its time and speed lines.
std::string countsOf(const std::string &out) {
    std::istringstream in(out);
    std::string result;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("nps ", 0) != 0 && line.rfind("time ", 0) != 0) result += line + "\n";
    return result;
}

// The forms this CPU runs; the first form must be one of them.
std::vector<std::string> runnableForms() {
    std::vector<std::string> forms;
    for (const char *form : FORMS) {
        const Result r = run(form, besideEngine("kestrova-perft") + " 1");
        if (r.status == REFUSED && r.out.find("cannot run") != std::string::npos) continue;
        EXPECT_EQ(r.status, 0) << form << ": " << r.out;
        forms.push_back(form);
    }
    EXPECT_TRUE(!forms.empty() && forms[0] == FORMS[0]) << "the first form must run on every CPU";
    return forms;
}

} // namespace

TEST(CpuForms, EveryFormGivesTheSameBenchAndSignature) {
    const std::string bench = besideEngine("kestrova-bench") + " 5 " KESTROVA_SOURCE_DIR "/tools/bench/bench-positions.epd";
    const Result chosen = run("", bench);
    ASSERT_EQ(chosen.status, 0) << chosen.out;
    ASSERT_NE(chosen.out.find("\nsignature 635965\n"), std::string::npos) << chosen.out;
    bool chosenRan = false;
    for (const std::string &form : runnableForms()) {
        const Result r = run(form, bench);
        ASSERT_EQ(r.status, 0) << form << ": " << r.out;
        EXPECT_NE(r.out.find(", form " + form + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(countsOf(r.out), countsOf(chosen.out)) << "form " << form;
        chosenRan |= chosen.out.find(", form " + form + "\n") != std::string::npos;
    }
    EXPECT_TRUE(chosenRan) << chosen.out;
}

TEST(CpuForms, EveryFormCountsThePerftSuites) {
    // The deepest quick count of each position.
    std::map<std::string, PerftEntry> deepest;
    for (const char *name : {"perft-suite.epd", "perft-dev.epd"})
        for (const PerftEntry &e : readPerftFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/data/" + name))
            if (e.nodes < PERFT_QUICK_LIMIT && (!deepest.count(e.fen) || deepest[e.fen].depth < e.depth)) deepest[e.fen] = e;
    ASSERT_GT(deepest.size(), 100u);
    for (const std::string &form : runnableForms())
        for (const auto &[fen, e] : deepest) {
            const Result r = run(form, besideEngine("kestrova-perft") + " " + std::to_string(e.depth) + " '" + fen + "'");
            ASSERT_EQ(r.status, 0) << form << " " << fen << ": " << r.out;
            EXPECT_NE(r.out.find("\nnodes " + std::to_string(e.nodes) + "\n"), std::string::npos)
                << "form " << form << " " << fen << " depth " << e.depth << ":\n" << r.out;
        }
}

TEST(CpuForms, AnUnknownFormIsRefused) {
    for (const char *program : {"kestrova", "kestrova-bench", "kestrova-perft"}) {
        const Result r = run("v9", besideEngine(program) + " 1");
        EXPECT_EQ(r.status, 2) << program << ": " << r.out;
        EXPECT_NE(r.out.find("KESTROVA_CPU=v9: unknown form"), std::string::npos) << program << ": " << r.out;
    }
}
