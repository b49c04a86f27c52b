// The library's debug file: created anew by the first write of the run, one
// CR LF line per write, whole lines when several threads write at once.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZRN2Library/ZRN2.h"

namespace {

// Binary mode keeps the CR LF pairs as written; a file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(DebugFile, LinesFromManyThreadsStayWhole) {
    // A writable array, because mkdtemp replaces the six X's in place.
    char folder[] = "/tmp/zrn2debugXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(folder), 0);
    {
        // The stale text must be gone later: the check below expects the new lines at offset 0.
        std::ofstream old("ZRN2debug.txt");
        old << "from an earlier run\r\n";
    }
    SetNetDebugFile(true);
    DebugLog("first %d", 1);
    DebugLog("no line end\n");
    // An empty text adds no line: the expected start goes straight from "no line end" to the
    // console line.
    DebugLog("%s", "");
    ConsolePrint("shown %s", "too");  // no window: only the file
    const int threads = 8, lines = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < lines; ++i) DebugLog("thread %d line %d %s", t, i, std::string(100, 'x').c_str());
        });
    for (auto& w : writers) w.join();

    std::string text = ReadFile("ZRN2debug.txt");
    // With position 0, rfind matches only at the very start of the text.
    EXPECT_EQ(text.rfind("first 1\r\nno line end\r\nConsole >> shown too\r\n", 0), 0u) << text.substr(0, 80);
    std::vector<int> next(threads, 0);
    std::istringstream in(text.substr(text.find("thread")));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty());
        // getline removes the LF, so a whole line still ends in its CR.
        ASSERT_EQ(line.back(), '\r') << line;
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        // Threads may interleave, but each one's own lines must count 0, 1, 2 up to 299.
        ASSERT_EQ(i, next[t]++) << line;
        // 102 characters: the space, 100 x's and the CR.
        ASSERT_EQ(line.substr(line.size() - 102), " " + std::string(100, 'x') + "\r") << line;
        ++count;
    }
    EXPECT_EQ(count, threads * lines);
    ASSERT_EQ(chdir(previous), 0);
    std::free(previous);
    // rmdir removes only an empty folder, so the file goes first.
    std::remove((std::string(folder) + "/ZRN2debug.txt").c_str());
    rmdir(folder);
}
