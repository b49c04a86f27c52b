// qpk: packs every file of a folder (and its subfolders) into a Quopak
// container beside it in an output folder, and prints the file-list line an
// update server needs for each: the listed name, the bytes sent (a), the
// checksum (c) and the size (d) of the installed file.
//
//   qpk <source folder> <output folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "WQBLibrary/Quopak.h"
#include "WQBLibrary/UpdateFiles.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qpk <source folder> <output folder>\n");
        return 2;
    }
    fs::path source = argv[1], output = argv[2];
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        std::fprintf(stderr, "qpk: %s is not a folder\n", argv[1]);
        return 1;
    }
    int failures = 0;
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        fs::path rel = fs::relative(it->path(), source);
        std::vector<std::uint8_t> data;
        if (!ReadFile(it->path(), data)) {
            std::fprintf(stderr, "qpk: cannot read %s\n", it->path().c_str());
            ++failures;
            continue;
        }
        std::vector<std::uint8_t> container = BuildQuopak(rel.filename().string(), data.data(), data.size());
        fs::path target = output / rel;
        target += kQuopakExtension;
        fs::create_directories(target.parent_path(), ec);
        if (!WriteFile(target, container)) {
            std::fprintf(stderr, "qpk: cannot write %s\n", target.c_str());
            ++failures;
            continue;
        }
        std::string listed = rel.string() + kQuopakExtension;
        for (char& c : listed)
            if (c == '/') c = '\\';
        std::printf("%s\t%zu\t%08x\t%zu\n", listed.c_str(), container.size(),
                    BlockChecksum(data.data(), data.size()), data.size());
    }
    if (ec) {
        std::fprintf(stderr, "qpk: %s\n", ec.message().c_str());
        return 1;
    }
    return failures ? 1 : 0;
}
