// The update's file readers on arbitrary bytes: the first byte picks the
// Quopak container reader (even) or the resume file "_upddat.wqb" (odd). An
// unpacked container holds exactly its stated size; a resume file that reads
// has a name and holds no more data than its stated size.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "WQBLibrary/Quopak.h"
#include "WQBLibrary/UpdateFiles.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterFuzzFolder("update-files-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (data[0] % 2 == 0) {
        QuopakFile file;
        if (UnpackQuopak(bytes.data(), bytes.size(), file) &&
            (bytes.size() < 8 || file.data.size() != (bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::size_t>(bytes[7]) << 24)))
            std::abort();
        return 0;
    }
    WriteBytes(kResumeFileName, bytes.data(), bytes.size());
    ResumeHeader header;
    std::uint64_t held = 0;
    if (ReadResumeFile(header, held) && (header.name.empty() || held > header.a)) std::abort();
    return 0;
}
