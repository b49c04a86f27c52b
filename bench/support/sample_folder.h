#pragma once
// The sample game folder made by tools/sample-game/make.sh from this build (the
// benchmark programs sit in <build>/bench) in a temporary folder, which becomes
// the current folder; removed at the end. Its packs are listed.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct BenchSampleFolder {
    std::filesystem::path root;
    std::vector<std::filesystem::path> packs;

    // make is the path of make.sh; name tells the temporary folders apart.
    BenchSampleFolder(const char* make, const char* name) {
        const std::filesystem::path build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
        root = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "windows");
        setenv("BRENMOOR_WINDOWS_DIR", (root / "windows").c_str(), 1);
        const std::string command = "SAMPLE_STAGE='" + (root / "stage").string() + "' bash '" + make + "' '" +
                                    build.string() + "' '" + (root / "game").string() + "' > /dev/null";
        if (std::system(command.c_str()) != 0) std::abort();
        std::filesystem::current_path(root / "game");
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (entry.path().extension() == ".PAK") packs.push_back(entry.path());
    }
    ~BenchSampleFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    BenchSampleFolder(const BenchSampleFolder&) = delete;
    BenchSampleFolder& operator=(const BenchSampleFolder&) = delete;
};
