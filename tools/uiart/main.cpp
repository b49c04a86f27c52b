// uiart STAGING
// Writes the sample game folder's interface pictures (fonts, cursor sheet,
// window images) into the staging folder of the DATA pack: a file named
// DATA\FONTS\font_b8.pcx goes to STAGING/DATA/DATA/FONTS/font_b8.pcx.

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/uiart/UiArt.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: uiart STAGING\n");
        return 2;
    }
    std::vector<uiart::ArtFile> files;
    std::string error;
    if (!uiart::SampleArt(files, &error)) {
        std::fprintf(stderr, "uiart: %s\n", error.c_str());
        return 1;
    }
    if (!artfiles::WriteArtFiles("uiart", std::filesystem::path(argv[1]) / "DATA", files)) return 1;
    std::printf("uiart: %zu files\n", files.size());
    return 0;
}
