/*
 * Writes named blocks of bytes as files below a folder. The list writer and the command-line
 * runner both go through WriteArtFile, and both report failure on stderr.
 */
#include "tools/artfiles/ArtFiles.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace artfiles {

std::filesystem::path ArtFilePath(const std::filesystem::path& folder, const std::string& name) {
    std::string relative = name;
    // Under POSIX a backslash is an ordinary character, so "a\b.bmp" would otherwise be one file
    // name, not b.bmp in a.
    for (char& c : relative)
        if (c == '\\') c = '/';
    return folder / relative;
}

bool WriteArtFile(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = ArtFilePath(folder, name);
    std::error_code error;
    // The error is not read: if the folder is missing, the open below fails and the result is
    // false.
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Stops at the first failure; files already written stay.
bool WriteArtFiles(const char* program, const std::filesystem::path& folder, const std::vector<ArtFile>& files) {
    for (const ArtFile& f : files) {
        if (!WriteArtFile(folder, f.name, f.bytes)) {
            std::fprintf(stderr, "%s: cannot write %s\n", program, ArtFilePath(folder, f.name).string().c_str());
            return false;
        }
    }
    return true;
}

int RunSinkWriter(const char* program, int argc, char** argv, const std::function<bool(const Sink&)>& write) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s STAGE\n", program);
        return 2;
    }
    const std::filesystem::path stage = argv[1];
    // Each pack is a subfolder of the stage. Only `write`'s own result sets the exit code, so it
    // must pass on a false from here.
    const bool ok = write([&](const std::string& pack, const std::string& name, const std::string& bytes) {
        return WriteArtFile(stage / pack, name, bytes);
    });
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write below %s\n", program, argv[1]);
        return 1;
    }
    return 0;
}

}  // namespace artfiles
