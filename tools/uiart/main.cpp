// uiart STAGING
// Writes the sample game folder's interface pictures (fonts, cursor sheet,
// window images) into the staging folder of the DATA pack: a file named
// DATA\FONTS\font_b8.pcx goes to STAGING/DATA/DATA/FONTS/font_b8.pcx.

#include <cstdio>
#include <filesystem>
#include <fstream>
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
    for (const uiart::ArtFile& f : files) {
        std::string relative = f.name;
        for (char& c : relative)
            if (c == '\\') c = '/';
        const std::filesystem::path path = std::filesystem::path(argv[1]) / "DATA" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "uiart: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    std::printf("uiart: %zu files\n", files.size());
    return 0;
}
