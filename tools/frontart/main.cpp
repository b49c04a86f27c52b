// frontart STAGING
// Writes the character choice's and the new-account screen's pictures and
// stage models into the staging folder of the DATA pack (a file named
// DATA\MENU\x.pcx goes to STAGING/DATA/DATA/MENU/x.pcx).

#include <cstdio>
#include <filesystem>

#include "tools/frontart/FrontArt.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: frontart STAGING\n");
        return 2;
    }
    const std::vector<frontart::ArtFile> files = frontart::FrontArt();
    if (!artfiles::WriteArtFiles("frontart", std::filesystem::path(argv[1]) / "DATA", files)) return 1;
    std::printf("frontart: %zu files\n", files.size());
    return 0;
}
