// The opening book: loading small books in-process (the loader reads "kesbook.pgn" in the
// current directory), pruning and choice, the shipped book, and book play over pipes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/position.h"
#include "engine/clock.h"
#include "engine/think.h"
#include "search/search.h"
#include "game/gamemove.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "game/notation.h"
#include "support/engine_driver.h"

namespace {

// Reads the whole of a file descriptor from its start.
std::string readAll(int fd) {
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, n);
    return text;
}

struct LoadOutput {
    std::string out; // standard output written while loading
    std::string err; // standard error written while loading
};

// Runs loadBook with dir as the working directory, capturing what it prints.
LoadOutput loadBookIn(const std::string &dir) {
    char here[4096];
    if (!getcwd(here, sizeof here)) abort();
    if (chdir(dir.c_str()) != 0) abort();
    fflush(stdout);
    fflush(stderr);
    FILE *outFile = tmpfile(), *errFile = tmpfile();
    const int savedOut = dup(1), savedErr = dup(2);
    dup2(fileno(outFile), 1);
    dup2(fileno(errFile), 2);

    // Settings a new game must set again.
    engineSide = -1;
    searchSession.limits.depth = 5;
    newGame();

    fflush(stdout);
    fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    LoadOutput result{readAll(fileno(outFile)), readAll(fileno(errFile))};
    fclose(outFile);
    fclose(errFile);
    if (chdir(here) != 0) abort();
    return result;
}

LoadOutput loadBookText(const std::string &text) { return loadBookIn(workDirWithBook(text)); }

// The Move a text names for the side to move on the current board (0 when none).
Move moveNamed(const char *text) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s", text);
    const int m = parseMoveText(buf, gameBoard.sideToMove, 0);
    return m > 0 ? (Move)m : 0;
}

// The Moves of the texts played one after the other from the initial position.
std::vector<Move> movesFromStart(const std::vector<const char *> &texts) {
    loadFen(gameBoard, START_FEN);
    std::vector<Move> moves;
    for (const char *t : texts) {
        const Move m = moveNamed(t);
        moves.push_back(m);
        if (!m) break;
        makeMove(gameBoard, m, gameBoard.sideToMove);
        gameBoard.sideToMove ^= 1;
    }
    return moves;
}

// Plays a game move on the board as the engine does (with book pruning while the book is on).
void play(const char *text) {
    const Move m = moveNamed(text);
    ASSERT_NE(m, 0u) << text;
    playGameMove(m);
}

int gameLength(int g) {
    int k = 0;
    while (k < BOOK_PLIES && bookMoves[g][k]) k++;
    return k;
}

std::string textOf(Move m) {
    char buf[6];
    return moveText(m, buf);
}

const char *const LONG_GAME =
    "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 d6 8.c3 O-O 9.h3 Na5 10.Bc2 c5 "
    "11.d4 Qc7 12.Nbd2 cxd4 13.cxd4 Nc6 14.Nb3 a5 15.Be3 a4 16.Nbd2 Bd7 17.Rc1 Qb7 18.Qe2 Rfe8 "
    "19.Bd3 Rac8 20.a3 h6 *\n";

} // namespace

TEST(BookLoad, UsesOnlyTheEnginesGamesEachForItsSide) {
    const LoadOutput o = loadBookText("[Event \"one\"]\n[White \"Kestrova\"]\n[Black \"Someone\"]\n"
                                      "1.e4 e5 2.Nf3 Nc6 *\n\n"
                                      "[White \"Someone\"]\n[Black \"Kestrova\"]\n1.d4 d5 2.c4 e6 3.Nc3 *\n\n"
                                      "[White \"Alpha\"]\n[Black \"Beta\"]\n1.e4 e5 *\n");
    EXPECT_EQ(bookCount[WHITE], 1);
    EXPECT_EQ(bookCount[BLACK], 1);
    EXPECT_EQ(bookSide[0], WHITE);
    EXPECT_EQ(bookSide[1], BLACK);
    EXPECT_EQ(bookSide[2], 2);
    EXPECT_EQ(bookSide[3], 2);
    EXPECT_EQ(bookActive, 1);
    EXPECT_EQ(engineSide, BLACK);
    EXPECT_EQ(searchSession.limits.depth, 32);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");

    // The initial position is on the board.
    const uint64_t key = gameBoard.positionKey;
    const Bitboard white = gameBoard.sideMask[WHITE], black = gameBoard.sideMask[BLACK];
    const int flags = gameBoard.stateFlags, ply = plyIndex(gameBoard), side = gameBoard.sideToMove;
    loadFen(gameBoard, START_FEN);
    EXPECT_EQ(key, gameBoard.positionKey);
    EXPECT_EQ(white, gameBoard.sideMask[WHITE]);
    EXPECT_EQ(black, gameBoard.sideMask[BLACK]);
    EXPECT_EQ(flags, gameBoard.stateFlags);
    EXPECT_EQ(ply, 0);
    EXPECT_EQ(side, WHITE);

    const std::vector<Move> first = movesFromStart({"e4", "e5", "Nf3", "Nc6"});
    const std::vector<Move> second = movesFromStart({"d4", "d5", "c4", "e6", "Nc3"});
    for (int k = 0; k < 4; k++) EXPECT_EQ(bookMoves[0][k], first[k]) << k;
    EXPECT_EQ(bookMoves[0][4], 0u);
    for (int k = 0; k < 5; k++) EXPECT_EQ(bookMoves[1][k], second[k]) << k;
    EXPECT_EQ(bookMoves[1][5], 0u);
}

TEST(BookLoad, LoadsTheWholeBookAfterARefusedPosition) {
    positionRefused = 1;
    const LoadOutput o = loadBookText("[Black \"Kestrova\"]\n1.e4 e5 2.Nf3 Nc6 *\n");
    EXPECT_EQ(positionRefused, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(bookCount[BLACK], 1);
    EXPECT_EQ(gameLength(0), 4);
    EXPECT_EQ(bookActive, 1);
}

TEST(BookLoad, NoFileOrNoUsableGameLeavesTheBookOff) {
    struct Case {
        const char *name;
        const char *text; // nullptr: no book file at all
    };
    const Case cases[] = {
        {"no file", nullptr},
        {"empty file", ""},
        {"nobody's games", "[White \"Alpha\"]\n[Black \"Beta\"]\n1.e4 e5 2.Nf3 Nc6 *\n"},
        {"name differs in its first eight characters", "[White \"Kestrel\"]\n1.e4 e5 *\n"},
        {"the engine's games without a usable move", "[White \"Kestrova\"]\n1. e4 e5 2. Nf3 *\n"
                                                     "[Black \"Kestrova\"]\n1.e5 e4 *\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bookActive = 1;
        bookCount[WHITE] = bookCount[BLACK] = 7;
        const LoadOutput o = c.text ? loadBookText(c.text) : loadBookIn(emptyWorkDir());
        EXPECT_EQ(bookActive, 0);
        EXPECT_EQ(bookCount[WHITE], 0);
        EXPECT_EQ(bookCount[BLACK], 0);
        for (int g = 0; g < BOOK_GAMES; g++) ASSERT_EQ(bookSide[g], 2) << g;
        EXPECT_EQ(engineSide, BLACK);
        EXPECT_EQ(searchSession.limits.depth, 32);
        EXPECT_EQ(plyIndex(gameBoard), 0);
        EXPECT_EQ(gameBoard.sideToMove, WHITE);
    }
}

TEST(BookLoad, BlackGameIsUsedOnlyAfterWhiteFollowedIt) {
    const char *book = "[White \"Guest\"]\n[Black \"Kestrova\"]\n1.d4 Nf6 2.c4 e6 *\n";
    // At the start white has no game: the engine playing white searches.
    loadBookText(book);
    EXPECT_EQ(chooseBookMove(), 0u);
    EXPECT_EQ(bookActive, 0);

    // White follows the game: black's move comes from it.
    loadBookText(book);
    play("d4");
    EXPECT_EQ(bookCount[BLACK], 1);
    EXPECT_EQ(textOf(chooseBookMove()), "g8f6");
    play("Nf6");
    play("c4");
    EXPECT_EQ(textOf(chooseBookMove()), "e7e6");
    EXPECT_EQ(bookActive, 1);
    // Its last move played, the game has nothing more to give and is dropped.
    play("e6");
    EXPECT_EQ(bookCount[BLACK], 0);
    EXPECT_EQ(bookSide[0], 2);

    // A game whose line ends with a white move gives black nothing after it.
    loadBookText("[Black \"Kestrova\"]\n1.d4 Nf6 2.c4 1-0\n");
    play("d4");
    play("Nf6");
    EXPECT_EQ(bookCount[BLACK], 1);
    play("c4");
    EXPECT_EQ(bookCount[BLACK], 0);
    EXPECT_EQ(chooseBookMove(), 0u);
    EXPECT_EQ(bookActive, 0);

    // White leaves it: the game is pruned and the book switches off.
    loadBookText(book);
    play("e4");
    EXPECT_EQ(bookCount[BLACK], 0);
    EXPECT_EQ(bookSide[0], 2);
    EXPECT_EQ(chooseBookMove(), 0u);
    EXPECT_EQ(bookActive, 0);
}

TEST(BookLoad, TagsWithoutMoveTextCarryOverToTheNextGame) {
    loadBookText("[White \"Kestrova\"]\n[Black \"Someone\"]\n[Result \"*\"]\n\n"
                 "[Event \"next\"]\n[White \"Someone\"]\n[Black \"Other\"]\n1.e4 e5 *\n\n"
                 "[White \"Kestrova\"]\n\n[Black \"Kestrova\"]\n1.d4 d5 *\n");
    EXPECT_EQ(bookSide[0], WHITE); // the first game's tag, no later tag names the engine
    EXPECT_EQ(bookSide[1], BLACK); // a later tag naming the engine overrides an earlier one
    EXPECT_EQ(bookCount[WHITE], 1);
    EXPECT_EQ(bookCount[BLACK], 1);
}

// Loading tells the controller nothing: no results of book games, no complaints about book text.
TEST(BookLoad, MoveTextIsReadPairByPair) {
    struct Case {
        const char *name;
        const char *moves; // the move text line
        int plies;         // plies the game supplies
    };
    const Case cases[] = {
        {"complete line", "1.e4 e5 2.Nf3 Nc6 3.Bb5 *", 5},
        {"blank after the first dot", "1. e4 e5 2.Nf3 Nc6 *", 0},
        {"blank after a later dot", "1.e4 e5 2. Nf3 Nc6 *", 2},
        {"two blanks between pairs", "1.e4 e5  2.Nf3 Nc6 3.Bb5 *", 5},
        // The scan moves on by the two words and two characters, so each extra blank inside
        // a pair uses up the blank before the next pair, and a second one lands inside a word.
        {"two blanks inside one pair", "1.e4  e5 2.Nf3 Nc6 3.Bb5 *", 5},
        {"two blanks inside two pairs", "1.e4  e5 2.Nf3  Nc6 3.Bb5 *", 4},
        {"draw after a white move", "1.e4 e5 2.Nf3 1/2-1/2", 3},
        {"win after a white move", "1.e4 e5 2.Nf3 1-0", 3},
        {"loss after a black move", "1.e4 e5 2.Nf3 Nc6 0-1", 4},
        {"illegal black move", "1.e4 e5 2.Nf3 Ke6 3.Bc4 *", 3},
        {"no move at all", "1.Zz9 e5 *", 0},
        {"castling", "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.O-O Nf6 *", 8},
        {"mate within the line", "1.f3 e5 2.g4 Qh4# *", 4},
        {"repetition within the line", "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.Ng1 Ng8 5.e4 *", 9},
        {"stalemate within the line",
         "1.e3 a5 2.Qh5 Ra6 3.Qxa5 h5 4.h4 Rah6 5.Qxc7 f6 6.Qxd7+ Kf7 7.Qxb7 Qd3 8.Qxb8 Qh7 9.Qxc8 Kg6 10.Qe6 *", 19},
        {"truncated line", "1.e4 e5 2.Nf", 2},
        {"line without a result", "1.e4 e5 2.Nf3", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadOutput o = loadBookText(std::string("[White \"Kestrova\"]\n") + c.moves + "\n");
        EXPECT_EQ(gameLength(0), c.plies);
        EXPECT_EQ(bookSide[0], c.plies ? WHITE : 2);
        EXPECT_EQ(bookCount[WHITE], c.plies ? 1 : 0);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
    }
}

TEST(BookLoad, GameOverThirtyTwoPliesGivesItsFirstThirtyTwo) {
    loadBookText(std::string("[Black \"Kestrova\"]\n") + LONG_GAME + "[Black \"Kestrova\"]\n1.d4 d5 *\n");
    const std::vector<const char *> texts = {"e4",  "e5",  "Nf3",  "Nc6",  "Bb5", "a6",  "Ba4", "Nf6",
                                             "O-O", "Be7", "Re1",  "b5",   "Bb3", "d6",  "c3",  "O-O",
                                             "h3",  "Na5", "Bc2",  "c5",   "d4",  "Qc7", "Nbd2", "cxd4",
                                             "cxd4", "Nc6", "Nb3", "a5",   "Be3", "a4",  "Nbd2", "Bd7"};
    const std::vector<Move> expected = movesFromStart(texts);
    for (int k = 0; k < BOOK_PLIES; k++) EXPECT_EQ(bookMoves[0][k], expected[k]) << k;
    // The next game is read into its own slot, untouched by the long one.
    EXPECT_EQ(bookSide[1], BLACK);
    EXPECT_EQ(gameLength(1), 2);

    // Followed to the end: black still has its 32nd ply, after it every game is gone.
    loadBookText(std::string("[Black \"Kestrova\"]\n") + LONG_GAME);
    for (int k = 0; k < 31; k++) play(texts[k]);
    EXPECT_EQ(bookCount[BLACK], 1);
    EXPECT_EQ(chooseBookMove(), expected[31]);
    play(texts[31]);
    EXPECT_EQ(bookCount[BLACK], 0);
    EXPECT_EQ(bookSide[0], 2);
    EXPECT_EQ(chooseBookMove(), 0u);
    EXPECT_EQ(bookActive, 0);
}

TEST(BookLoad, EveryLineStartingWithOneUsesASlot) {
    const LoadOutput o = loadBookText("[White \"Kestrova\"]\n[Black \"Someone\"]\n"
                                      "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 d6 8.c3 O-O 9.h3 Na5\n"
                                      "10.Bc2 c5 *\n"
                                      "12.Nf3 Nf6 *\n"
                                      "1-0\n"
                                      "\n[White \"Someone\"]\n[Black \"Kestrova\"]\n1.d4 d5 *\n");
    EXPECT_EQ(bookSide[0], WHITE);
    EXPECT_EQ(gameLength(0), 18);
    EXPECT_EQ(bookSide[1], 2); // "10.Bc2": refused from the initial position
    EXPECT_EQ(gameLength(1), 0);
    EXPECT_EQ(bookSide[2], 2); // "12.Nf3 Nf6": legal moves, but no tag names the engine
    EXPECT_EQ(gameLength(2), 2);
    EXPECT_EQ(bookSide[3], 2); // "1-0"
    EXPECT_EQ(bookSide[4], BLACK);
    EXPECT_EQ(bookCount[WHITE], 1);
    EXPECT_EQ(bookCount[BLACK], 1);
    EXPECT_EQ(o.err, "");
}

TEST(BookLoad, ReadsNoMoreMoveLinesThanItHasSlots) {
    for (int before : {BOOK_GAMES - 1, BOOK_GAMES}) {
        SCOPED_TRACE(before);
        std::string text;
        for (int g = 0; g < before; g++) text += "1.e4 e5 *\n";
        loadBookText(text + "[White \"Kestrova\"]\n1.d4 d5 *\n");
        EXPECT_EQ(bookCount[WHITE], before < BOOK_GAMES ? 1 : 0);
        EXPECT_EQ(bookSide[BOOK_GAMES - 1], before < BOOK_GAMES ? WHITE : 2);
    }
}

TEST(BookLoad, EachMatchingGameIsChosenWithTheSameWeight) {
    loadBookText("[Black \"Kestrova\"]\n1.e4 e5 2.Nf3 Nc6 *\n"
                 "[Black \"Kestrova\"]\n1.e4 c5 2.Nf3 d6 *\n"
                 "[Black \"Kestrova\"]\n1.d4 d5 *\n");
    play("e4");
    ASSERT_EQ(bookCount[BLACK], 2);
    int e5 = 0, c5 = 0;
    for (unsigned seed = 0; seed < 200; seed++) {
        srand(seed);
        const std::string m = textOf(chooseBookMove());
        if (m == "e7e5") e5++;
        else if (m == "c7c5") c5++;
        else ADD_FAILURE() << "seed " << seed << " chose " << m;
    }
    printf("book choice over 200 seeds: e7e5 %d, c7c5 %d\n", e5, c5);
    EXPECT_GE(e5, 60);
    EXPECT_GE(c5, 60);
    EXPECT_EQ(bookActive, 1);
}

TEST(BookLoad, TakenBackMovesDoNotRestorePrunedGames) {
    loadBookText("[Black \"Kestrova\"]\n1.e4 e5 2.Nf3 Nc6 *\n"
                 "[Black \"Kestrova\"]\n1.e4 c5 2.Nf3 d6 *\n"
                 "[Black \"Kestrova\"]\n1.d4 d5 2.c4 e6 *\n");
    play("e4");
    play("e5");
    EXPECT_EQ(bookCount[BLACK], 1);
    retractMove(gameBoard);
    retractMove(gameBoard);
    EXPECT_EQ(bookCount[BLACK], 1);
    // 1.d4 has a game in the file, but it was pruned by 1.e4.
    play("d4");
    EXPECT_EQ(bookCount[BLACK], 0);
    EXPECT_EQ(chooseBookMove(), 0u);
    EXPECT_EQ(bookActive, 0);
}

TEST(BookLoad, LongWordsAndLongLinesAreCutSafely) {
    const std::string longWord(100, 'N');
    const std::string digits(70, '1');
    const LoadOutput o = loadBookText(
        // A tag and a value word far over the word size; the value still names the engine.
        "[White" + std::string(90, 'x') + " \"Kestrova" + std::string(90, 'y') + "\"]\n" +
        "1.e4 e5 2.Nf3 " + longWord + " 3.Bb5 *\n" +
        // A move number far over the word size.
        "[White \"Kestrova\"]\n" + digits + ".e4 e5 *\n" +
        // A line over 254 characters is split: its second piece is a tag line of its own.
        std::string(254, 'z') + "[Black \"Kestrova\"]\n" + "1.d4 d5 2.c4 *\n");
    EXPECT_EQ(bookSide[0], WHITE);
    EXPECT_EQ(gameLength(0), 3);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(bookSide[1], 2);
    EXPECT_EQ(bookSide[2], BLACK);
    EXPECT_EQ(gameLength(2), 3);
    EXPECT_EQ(bookCount[WHITE], 1);
    EXPECT_EQ(bookCount[BLACK], 1);
}

TEST(BookLoad, ShippedBookLoadsEveryMove) {
    const std::string dir = KESTROVA_SOURCE_DIR;
    std::ifstream file(dir + "/kesbook.pgn");
    ASSERT_TRUE(file.good());
    // Count the engine's games per side and the plies of each move line from the text.
    int white = 0, black = 0;
    std::vector<int> plies;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("[White \"Kestrova\"]", 0) == 0) white++;
        if (line.rfind("[Black \"Kestrova\"]", 0) == 0) black++;
        if (line.empty() || line[0] != '1') continue;
        std::istringstream words(line);
        std::string w;
        int n = 0;
        while (words >> w && w != "*" && w != "1-0" && w != "0-1" && w != "1/2-1/2") n++;
        plies.push_back(n < BOOK_PLIES ? n : BOOK_PLIES);
    }
    const LoadOutput o = loadBookIn(dir);
    printf("shipped book: %d games for white, %d for black, %zu move lines\n", white, black, plies.size());
    EXPECT_EQ(o.err.find("Illegal move: "), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find("UNKNOWN COMMAND: "), std::string::npos) << o.out;
    EXPECT_GT(white, 0);
    EXPECT_GT(black, 0);
    EXPECT_EQ(bookCount[WHITE], white);
    EXPECT_EQ(bookCount[BLACK], black);
    EXPECT_EQ(bookActive, 1);
    ASSERT_LE(plies.size(), (size_t)BOOK_GAMES);
    for (size_t g = 0; g < plies.size(); g++) EXPECT_EQ(gameLength((int)g), plies[g]) << "game " << g;
}

TEST(BookLoad, ReadingTheBookLeavesKillersAndHistoryAsTheyAre) {
    // What the last game's searches left, as a new game without a seed keeps it.
    SearchThread &t = *searchSession.threads[0];
    for (int i = 0; i < KILLER_SLOTS; i++) t.killerMove[i] = (Move)(0x1000 + i);
    for (int i = 0; i < FROM_TO_COUNT; i++) t.historyScore[i] = i % 97 + 1;
    std::vector<Move> killers(t.killerMove, t.killerMove + KILLER_SLOTS);
    std::vector<int> history(t.historyScore, t.historyScore + FROM_TO_COUNT);

    loadBookIn(KESTROVA_SOURCE_DIR);
    ASSERT_EQ(bookActive, 1);
    EXPECT_EQ(std::vector<Move>(t.killerMove, t.killerMove + KILLER_SLOTS), killers);
    EXPECT_EQ(std::vector<int>(t.historyScore, t.historyScore + FROM_TO_COUNT), history);
    clearSearchTables();
}

// Book play through the protocol, with the shipped book in the working directory.
TEST(BookProtocol, FirstMovesAsBlackComeFromTheBookThenTheEngineSearches) {
    const char *zeroKibitz = "kibitz W: 0 Nodes: 0 QNodes: 0 Evals: 0 cs: 0 knps: 0\n";
    loadBookIn(KESTROVA_SOURCE_DIR); // the same book in-process, to know its moves
    EngineProcess e = startEngine(KESTROVA_SOURCE_DIR);
    ASSERT_TRUE(waitFor(e, "> ", 10000));
    sendLine(e, "xboard");
    ASSERT_TRUE(waitFor(e, "done=1\n", 10000));
    sendLine(e, "sd 4");

    // Two book moves: each is a move of a black game still following the game, and comes
    // without a thinking line and with the zero kibitz line.
    std::string sent = "e2e4";
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        play(sent.c_str());
        std::set<std::string> candidates;
        for (int g = 0; g < BOOK_GAMES; g++)
            if (bookSide[g] == BLACK) candidates.insert(textOf(bookMoves[g][plyIndex(gameBoard)]));
        ASSERT_FALSE(candidates.empty());
        const size_t mark = e.out.size();
        sendLine(e, sent);
        ASSERT_TRUE(waitFor(e, "move ", 20000));
        const size_t begin = e.consumed;
        ASSERT_TRUE(waitFor(e, "\n", 5000));
        const std::string reply = e.out.substr(begin, e.consumed - 1 - begin);
        ASSERT_TRUE(waitFor(e, zeroKibitz, 5000)) << e.out.substr(mark);
        const std::string text = e.out.substr(mark);
        EXPECT_EQ(text.rfind("move ", 0), 0u) << "a thinking line: " << text;
        EXPECT_EQ(candidates.count(reply), 1u) << reply;
        play(reply.c_str());
        // White goes on along a game that has this reply.
        for (int g = 0; g < BOOK_GAMES; g++)
            if (bookSide[g] == BLACK) {
                sent = textOf(bookMoves[g][plyIndex(gameBoard)]);
                break;
            }
    }

    // A move no game has: the book is off and the engine searches.
    const char *odd = nullptr;
    for (const char *candidate : {"a2a3", "h2h3", "a2a4", "h2h4"}) {
        if (!moveNamed(candidate)) continue;
        bool inBook = false;
        for (int g = 0; g < BOOK_GAMES; g++)
            if (bookSide[g] == BLACK && textOf(bookMoves[g][plyIndex(gameBoard)]) == candidate) inBook = true;
        if (!inBook) {
            odd = candidate;
            break;
        }
    }
    ASSERT_NE(odd, nullptr);
    const size_t mark = e.out.size();
    sendLine(e, odd);
    ASSERT_TRUE(waitFor(e, "move ", 20000));
    ASSERT_TRUE(waitFor(e, "kibitz", 5000));
    ASSERT_TRUE(waitFor(e, "\n", 5000));
    const std::string text = e.out.substr(mark);
    EXPECT_EQ(text.rfind(" 1 ", 0), 0u) << text;
    EXPECT_NE(text.find("\n 4 "), std::string::npos) << text;
    EXPECT_EQ(text.find(zeroKibitz), std::string::npos) << text;

    // "new" reloads the book.
    sendLine(e, "new");
    const size_t renewed = e.out.size();
    sendLine(e, "sd 4");
    sendLine(e, "e2e4");
    ASSERT_TRUE(waitFor(e, "move ", 20000));
    ASSERT_TRUE(waitFor(e, zeroKibitz, 5000)) << e.out.substr(renewed);
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 10000), 0);
    EXPECT_EQ(e.err, "");
}

TEST(BookProtocol, SetboardSwitchesTheBookOff) {
    EngineProcess e = startEngine(KESTROVA_SOURCE_DIR);
    sendLine(e, "sd 3");
    // From the start the book has games for white too: "go" plays one of them.
    sendLine(e, "go");
    ASSERT_TRUE(waitFor(e, "move ", 20000));
    ASSERT_TRUE(waitFor(e, "kibitz W: 0 Nodes: 0 QNodes: 0 Evals: 0 cs: 0 knps: 0\n", 5000)) << e.out;

    // The same position set up by "setboard" is searched.
    sendLine(e, "new");
    sendLine(e, "sd 3");
    sendLine(e, "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const size_t mark = e.out.size();
    sendLine(e, "go");
    ASSERT_TRUE(waitFor(e, "move ", 20000));
    ASSERT_TRUE(waitFor(e, "kibitz", 5000));
    const std::string text = e.out.substr(mark);
    EXPECT_EQ(text.rfind(" 1 ", 0), 0u) << text;
    EXPECT_NE(text.find("\n 3 "), std::string::npos) << text;

    // A refused position ends with "new": the whole book is read again and used.
    sendLine(e, "setboard not a position");
    ASSERT_TRUE(waitFor(e, "tellusererror Illegal position", 5000));
    sendLine(e, "new");
    sendLine(e, "e2e4");
    ASSERT_TRUE(waitFor(e, "move ", 20000));
    EXPECT_TRUE(waitFor(e, "kibitz W: 0 Nodes: 0 QNodes: 0 Evals: 0 cs: 0 knps: 0\n", 5000));
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 10000), 0);
    EXPECT_EQ(e.err, "");
}

// The book is looked for in the working directory first, then (after the installed book folder,
// which tools/test/test-deb checks) beside the program: started from another folder, a copy of the
// program finds the book next to it.
TEST(BookProtocol, WorkingDirectoryFirstThenBesideTheProgram) {
    const std::string programDir = workDirWithBook("[White \"Kestrova\"]\n[Black \"Guest\"]\n1.a4 a5 *\n");
    const std::string program = programDir + "/" + std::filesystem::path(engineBinary()).filename().string();
    std::filesystem::copy_file(engineBinary(), program);
    struct Case {
        std::string workDir, move;
    } cases[] = {
        {emptyWorkDir(), "move a2a4\n"},
        {workDirWithBook("[White \"Kestrova\"]\n[Black \"Guest\"]\n1.h4 h5 *\n"), "move h2h4\n"},
    };
    for (const Case &c : cases) {
        EngineProcess e = startEngine(c.workDir, {}, program);
        sendLine(e, "sd 2");
        sendLine(e, "go");
        EXPECT_TRUE(waitFor(e, "move ", 20000));
        waitFor(e, "\n", 5000);
        EXPECT_NE(e.out.find(c.move), std::string::npos) << e.out;
        sendLine(e, "quit");
        EXPECT_EQ(waitExit(e, 10000), 0);
    }
}
