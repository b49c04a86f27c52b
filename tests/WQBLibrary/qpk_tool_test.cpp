// The qpk packer run as a program over a folder of files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "WQBLibrary/Quopak.h"
#include "WQBLibrary/UpdateFiles.h"
#include "login_testdir.h"

namespace fs = std::filesystem;

namespace {

// The tool is built beside the tests: <build>/tools/qpk/qpk.
fs::path ToolPath() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/qpk/qpk"; }

}  // namespace

// Covers a repetitive file in a subfolder, a short one and an empty one, checking both the
// containers written and the lines printed.
TEST(QpkTool, PacksAFolderAndPrintsTheListLines) {
    fs::path tool = ToolPath();
    if (!fs::exists(tool)) GTEST_SKIP() << "qpk not built at " << tool;
    LoginTestFolder dir;
    std::string pack(10000, 'p');
    dir.Write("src/Data/Pack.dat", pack);
    dir.Write("src/leeme.txt", "hola");
    dir.Write("src/vacio.bin", "");
    // Both paths are relative, so the tool finds src only if the current directory is the test
    // folder.
    std::string cmd = tool.string() + " src out";
    FILE* out = popen(cmd.c_str(), "r");
    ASSERT_TRUE(out);
    std::string printed;
    char buf[256];
    while (fgets(buf, sizeof buf, out)) printed += buf;
    // The output is read to its end before pclose, so the tool cannot block on a full pipe. A
    // result of 0 means it exited normally with code 0.
    ASSERT_EQ(pclose(out), 0);

    struct Case {
        const char* container;
        const char* listed;
        std::string content;
    } cases[] = {
        {"out/Data/Pack.dat.qpk", "Data\\Pack.dat.qpk", pack},
        {"out/leeme.txt.qpk", "leeme.txt.qpk", "hola"},
        {"out/vacio.bin.qpk", "vacio.bin.qpk", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(dir.Read(c.container, bytes)) << c.container;
        QuopakFile f;
        ASSERT_TRUE(UnpackQuopak(bytes.data(), bytes.size(), f)) << c.container;
        EXPECT_EQ(std::string(f.data.begin(), f.data.end()), c.content);
        // stem() drops only the last extension, so Pack.dat.qpk must hold the name Pack.dat,
        // without its folder.
        EXPECT_EQ(f.storedName, fs::path(c.container).stem().string());
        auto* p = reinterpret_cast<const std::uint8_t*>(c.content.data());
        char line[256];
        // Tab-separated: listed name, container size, checksum and size. The last two describe the
        // unpacked content, so vacio.bin shows 00000000 and 0 although its container has bytes.
        std::snprintf(line, sizeof line, "%s\t%zu\t%08x\t%zu\n", c.listed, bytes.size(), BlockChecksum(p, c.content.size()),
                      c.content.size());
        // Searches the whole output, so the order in which the tool walks the folder does not
        // matter.
        EXPECT_NE(printed.find(line), std::string::npos) << line << " in\n" << printed;
    }
}

TEST(QpkTool, RefusesAMissingFolder) {
    fs::path tool = ToolPath();
    if (!fs::exists(tool)) GTEST_SKIP() << "qpk not built at " << tool;
    LoginTestFolder dir;
    std::string cmd = tool.string() + " nowhere out 2>/dev/null";
    // Only a nonzero result is required; the tool's error text is discarded.
    EXPECT_NE(std::system(cmd.c_str()), 0);
}
