/*
 * Wraps a stdio stream in an opaque handle that owns it until CloseDataFile ends both. Block reads
 * check what is left in the file before they allocate, and block writes are flushed at once, so a
 * failure shows in the call that caused it.
 */
#include "common/DataFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

struct DataFile {
    std::FILE* stream;
};

DataFile* OpenDataFile(const char* name, DataAccess access, bool create) {
    const char* mode = "rb";
    if (access == DataAccess::Write) {
        mode = create ? "wb" : "r+b";
        // A read-only file is replaced all the same.
        if (create && GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
    }
    std::FILE* f = GameFileOpen(name, mode);
    if (!f) return nullptr;
    struct stat st;
    // Some platforms let a folder be opened like a file, so anything but a regular file is
    // refused.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return new DataFile{f};
}

void CloseDataFile(DataFile* file) {
    if (!file) return;
    std::fclose(file->stream);
    delete file;
}

std::uint64_t DataFileSize(DataFile* file) {
    if (!file) return 0;
    // Bytes still in the stream's buffer are missing from the size fstat reports, hence the flush.
    std::fflush(file->stream);
    struct stat st;
    if (fstat(fileno(file->stream), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool SeekDataFileEnd(DataFile* file) { return file && std::fseek(file->stream, 0, SEEK_END) == 0; }

std::uint8_t* ReadDataBlock(DataFile* file, std::size_t count, std::uint8_t* buffer) {
    if (!file) return nullptr;
    // Never allocate more than the file can still give.
    long pos = std::ftell(file->stream);
    std::uint64_t size = DataFileSize(file);
    // With size 100 and pos 90, 10 bytes remain and a count of 11 is refused. The min keeps the
    // subtraction from wrapping when pos lies past the end.
    if (pos < 0 || count > size - std::min<std::uint64_t>(size, static_cast<std::uint64_t>(pos))) return nullptr;
    // A count of 0 still asks for one byte, so a null result means failure.
    std::uint8_t* out = buffer ? buffer : static_cast<std::uint8_t*>(std::malloc(count ? count : 1));
    if (!out) return nullptr;
    if (std::fread(out, 1, count, file->stream) != count) {
        if (!buffer) std::free(out);
        return nullptr;
    }
    return out;
}

bool WriteDataBlock(DataFile* file, std::size_t count, const void* buffer) {
    if (!file || (count && !buffer)) return false;
    if (count == 0) return true;
    return std::fwrite(buffer, 1, count, file->stream) == count && std::fflush(file->stream) == 0;
}

std::uint8_t ReadDataByte(DataFile* file) {
    if (!file) return 0;
    int c = std::fgetc(file->stream);
    return c == EOF ? 0 : static_cast<std::uint8_t>(c);
}

bool DeleteDataFile(const char* name) { return DeleteFileA(name) != FALSE; }

bool CreateDataFolder(const char* name) {
    if (CreateDirectoryA(name, nullptr)) return true;
    // Creation also fails when the name exists already; that counts as success only if it is a
    // folder.
    DWORD attr = GetFileAttributesA(name);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}
