// tableart STAGE
// Writes the card table's sample art below STAGE as STAGE/<PACK>/<entry path>.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/tableart/TableArt.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tableart STAGE\n");
        return 2;
    }
    const std::filesystem::path stage = argv[1];
    const bool ok = tableart::WriteTableArt([&](const std::string& pack, const std::string& name, const std::string& bytes) {
        std::string relative = name;
        for (char& c : relative)
            if (c == '\\') c = '/';
        const std::filesystem::path path = stage / pack / relative;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    });
    if (!ok) {
        std::fprintf(stderr, "tableart: cannot write below %s\n", argv[1]);
        return 1;
    }
    return 0;
}
