// pakbuild FOLDER ARCHIVE
// Packs every file below FOLDER into the PAK archive ARCHIVE. Entry names are
// the folder's own name, a backslash and each file's path below it, so packing
// "work/GFX" gives entries such as GFX\TEXTURAS\WALL.PCX.

#include <cstdio>

#include "Orvane/Login.h"
#include "Orvane/PackedFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pakbuild FOLDER ARCHIVE\n");
        return 2;
    }
    LogSwitches.enabled = 0;  // errors go to stderr, not to a DEBUG.LOG in the current folder
    PackedFile pack;
    int total = pack.BuildBegin(argv[1], nullptr, argv[2]);
    int step = total < 0 ? -1 : 0;
    while (step == 0) step = pack.BuildStep();
    if (step < 0) {
        std::fprintf(stderr, "pakbuild: %s\n", pack.BuildError());
        return 1;
    }
    std::printf("%s: %d files\n", argv[2], total);
    return 0;
}
