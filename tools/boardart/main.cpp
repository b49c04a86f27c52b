// boardart STAGING GAME
// Writes the board games' models and pictures into the staging folder of the
// DATA pack (a file named DATA\JUEGOS\x goes to STAGING/DATA/DATA/JUEGOS/x),
// and the square map, which the client reads from the disk, into the game
// folder, with the empty folders of the board games' saved games.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/boardart/BoardArt.h"

namespace {

bool Write(const std::filesystem::path& root, const boardart::ArtFile& f) {
    std::string relative = f.name;
    for (char& c : relative)
        if (c == '\\') c = '/';
    const std::filesystem::path path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
    if (!out) std::fprintf(stderr, "boardart: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: boardart STAGING GAME\n");
        return 2;
    }
    const std::vector<boardart::ArtFile> files = boardart::PackFiles();
    for (const boardart::ArtFile& f : files)
        if (!Write(std::filesystem::path(argv[1]) / "DATA", f)) return 1;
    if (!Write(argv[2], boardart::DiskMap())) return 1;
    for (const char* folder : {"Partidas/Ajedrez", "Partidas/Damas"})
        std::filesystem::create_directories(std::filesystem::path(argv[2]) / folder);
    std::printf("boardart: %zu files\n", files.size() + 1);
    return 0;
}
