#include "common/DataFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

struct DataFile {
    std::FILE* stream;
};

bool DataFileDiskPath(const char* name, std::string& out) {
    out.clear();
    if (!name || !*name) return false;
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path[0] == '/' || (path.size() >= 2 && path[1] == ':')) return false;
    // Refuse any ".." component; "." components are harmless.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    out = std::move(path);
    return true;
}

DataFile* OpenDataFile(const char* name, DataAccess access, bool create) {
    std::string path;
    if (!DataFileDiskPath(name, path)) return nullptr;
    const char* mode = "rb";
    if (access == DataAccess::Write) {
        mode = create ? "wb" : "r+b";
        struct stat st;
        if (create && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            chmod(path.c_str(), st.st_mode | S_IWUSR);  // a read-only file is replaced all the same
    }
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return nullptr;
    struct stat st;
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
    std::fflush(file->stream);
    struct stat st;
    if (fstat(fileno(file->stream), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool SeekDataFileEnd(DataFile* file) {
    return file && std::fseek(file->stream, 0, SEEK_END) == 0;
}

std::uint8_t* ReadDataBlock(DataFile* file, std::size_t count, std::uint8_t* buffer) {
    if (!file) return nullptr;
    // Never allocate more than the file can still give.
    long pos = std::ftell(file->stream);
    if (pos < 0 || count > DataFileSize(file) - std::min<std::uint64_t>(DataFileSize(file), pos))
        return nullptr;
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

bool DeleteDataFile(const char* name) {
    std::string path;
    return DataFileDiskPath(name, path) && unlink(path.c_str()) == 0;
}

bool CreateDataFolder(const char* name) {
    std::string path;
    if (!DataFileDiskPath(name, path)) return false;
    struct stat st;
    return mkdir(path.c_str(), 0777) == 0 || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}
