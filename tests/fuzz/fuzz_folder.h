#pragma once
// Shared set-up of the fuzz targets that read files from a game folder.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Writes the input as the file a reader is about to open.
inline void WriteBytes(const char* name, const std::uint8_t* data, std::size_t size) {
    if (FILE* f = std::fopen(name, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// Makes a fresh folder named after the target (with DATA\CONFIG inside, where
// the client's settings files live) and works from it.
inline void EnterFuzzFolder(const char* target) {
    std::string folder = (std::filesystem::temp_directory_path() / (std::string(target) + "-XXXXXX")).string();
    if (!mkdtemp(folder.data())) std::abort();
    std::filesystem::create_directories(std::filesystem::path(folder) / "DATA" / "CONFIG");
    std::filesystem::current_path(folder);
}
