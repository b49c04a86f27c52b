// The ini reader on arbitrary bytes: every answer stays within its buffer,
// lists end in their NULs, and a key just written reads back.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_folder.h"
#include "platform/profile.h"

namespace {

constexpr const char* kFile = ".\\fuzz.ini";
constexpr DWORD kSizes[] = {1, 2, 3, 9, 64};

// The bytes past the first n of a 64-byte buffer filled with '#' are untouched.
void checkUntouched(const char* out, DWORD n) {
    for (DWORD i = n; i < 64; ++i)
        if (out[i] != '#') __builtin_trap();
}

// A list in n bytes: a count below n - 1 (the last NUL not counted) and two
// NULs at its end, or, cut (count n - 2), at the end of the buffer.
void checkList(const char* out, DWORD n, DWORD count) {
    checkUntouched(out, n);
    if (n < 2) return;
    if (count > n - 2 || out[count] != '\0') __builtin_trap();
    const bool whole = count == 0 || out[count - 1] == '\0';
    if (!whole && (count != n - 2 || out[n - 1] != '\0')) __builtin_trap();
}

}  // namespace

// Writes sync the file: a folder in memory (TMPDIR=/dev/shm) runs much faster.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = EnterFuzzFolder("profile-fuzz").string();
    setenv("BRENMOOR_WINDOWS_DIR", dir.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen("fuzz.ini", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    char out[64];
    std::string section, key;
    for (DWORD n : kSizes) {
        std::memset(out, '#', sizeof out);
        checkList(out, n, GetPrivateProfileStringA(nullptr, nullptr, "", out, n, kFile));
        if (n == 64) section = out;
    }
    for (DWORD n : kSizes) {
        std::memset(out, '#', sizeof out);
        checkList(out, n, GetPrivateProfileStringA(section.c_str(), nullptr, "", out, n, kFile));
        if (n == 64) key = out;
        std::memset(out, '#', sizeof out);
        checkList(out, n, GetPrivateProfileSectionA(section.c_str(), out, n, kFile));
        std::memset(out, '#', sizeof out);
        const DWORD count = GetPrivateProfileStringA(section.c_str(), key.c_str(), "d", out, n, kFile);
        checkUntouched(out, n);
        if (count >= n || out[count] != '\0') __builtin_trap();
    }
    GetPrivateProfileIntA(section.c_str(), key.c_str(), 7, kFile);

    if (!WritePrivateProfileStringA("Fuzz", "k", "v", kFile)) return 0;
    GetPrivateProfileStringA("Fuzz", "k", "", out, sizeof out, kFile);
    if (std::strcmp(out, "v") != 0) __builtin_trap();
    WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, kFile);
    return 0;
}
