#pragma once
// Shared set-up of the fuzz targets that read files from a game folder.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// Writes the input as the file a reader is about to open.
inline void WriteBytes(const char* name, const std::uint8_t* data, std::size_t size) {
    if (FILE* f = std::fopen(name, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// The folder EnterFuzzFolder made, removed when the run ends (a crash keeps it
// for a look: libFuzzer leaves through _Exit then).
inline std::filesystem::path& FuzzFolder() {
    static std::filesystem::path folder;
    return folder;
}

inline void RemoveFuzzFolder() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(ignored), ignored);
    std::filesystem::remove_all(FuzzFolder(), ignored);
}

// Makes a fresh folder named after the target in the temporary folder
// (TMPDIR), with DATA\CONFIG inside, where the client's settings files live,
// and works from it. Returns its path.
inline std::filesystem::path EnterFuzzFolder(const char* target) {
    std::string folder = (std::filesystem::temp_directory_path() / (std::string(target) + "-XXXXXX")).string();
    if (!mkdtemp(folder.data())) std::abort();
    FuzzFolder() = folder;
    std::atexit(RemoveFuzzFolder);
    std::filesystem::create_directories(std::filesystem::path(folder) / "DATA" / "CONFIG");
    std::filesystem::current_path(folder);
    return folder;
}
