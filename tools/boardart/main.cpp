// boardart STAGING GAME
// Writes the board games' models and pictures into the staging folder of the
// DATA pack (a file named DATA\JUEGOS\x goes to STAGING/DATA/DATA/JUEGOS/x),
// and the square map, which the client reads from the disk, into the game
// folder, with the empty folders of the board games' saved games.

#include <cstdio>
#include <filesystem>

#include "tools/boardart/BoardArt.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: boardart STAGING GAME\n");
        return 2;
    }
    const std::vector<boardart::ArtFile> files = boardart::PackFiles();
    if (!artfiles::WriteArtFiles("boardart", std::filesystem::path(argv[1]) / "DATA", files)) return 1;
    if (!artfiles::WriteArtFiles("boardart", argv[2], {boardart::DiskMap()})) return 1;
    for (const char* folder : {"Partidas/Ajedrez", "Partidas/Damas"})
        std::filesystem::create_directories(std::filesystem::path(argv[2]) / folder);
    std::printf("boardart: %zu files\n", files.size() + 1);
    return 0;
}
