// frontart STAGING
// Writes the character choice's and the new-account screen's pictures and
// stage models into the staging folder of the DATA pack (a file named
// DATA\MENU\x.pcx goes to STAGING/DATA/DATA/MENU/x.pcx).

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/frontart/FrontArt.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: frontart STAGING\n");
        return 2;
    }
    const std::vector<frontart::ArtFile> files = frontart::FrontArt();
    for (const frontart::ArtFile& f : files) {
        std::string relative = f.name;
        for (char& c : relative)
            if (c == '\\') c = '/';
        const std::filesystem::path path = std::filesystem::path(argv[1]) / "DATA" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "frontart: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    std::printf("frontart: %zu files\n", files.size());
    return 0;
}
