/*
 * Keeps the disk side of an update: it computes the checksums that decide whether a file is
 * current, vets and maps listed names, and holds a partial download in one resume file.
 * CreateResumeFile writes the header, AppendResumeData adds blocks behind it, and ReadResumeFile
 * recovers the header and derives how much data is held. The resume functions share no state in
 * memory; each opens the file anew, so a download can go on after a restart.
 */
#include "WQBLibrary/UpdateFiles.h"

#include <cctype>
#include <vector>

#include "common/ByteReader.h"
#include "common/DataFile.h"
#include "platform/byteorder.h"

void FileChecksum::add(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        partial_ |= static_cast<std::uint32_t>(p[i]) << (8 * partialBytes_);
        if (++partialBytes_ == 4) {
            // For bytes 01 02 03 04 05 the first word gives 0 ^ 0x04030201; the lone 05 is left
            // for value(), which adds it as word 1: 0x04030206.
            sum_ = (words_ & 1) ? sum_ + partial_ : sum_ ^ partial_;
            ++words_;
            partial_ = 0;
            partialBytes_ = 0;
        }
    }
}

// Folds in an unfinished word without storing it, so more bytes may still be added afterwards.
std::uint32_t FileChecksum::value() const {
    if (partialBytes_ == 0) return sum_;
    return (words_ & 1) ? sum_ + partial_ : sum_ ^ partial_;
}

std::uint32_t BlockChecksum(const std::uint8_t* p, std::size_t n) {
    FileChecksum sum;
    sum.add(p, n);
    return sum.value();
}

bool ComputeFileChecksum(const char* name, std::uint64_t& size, std::uint32_t& checksum) {
    DataFilePtr f(OpenDataFile(name, DataAccess::Read, false));
    if (!f) return false;
    size = DataFileSize(f.get());
    FileChecksum sum;
    std::vector<std::uint8_t> chunk(1 << 16);
    for (std::uint64_t left = size; left > 0;) {
        std::size_t n = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
        if (!ReadDataBlock(f.get(), n, chunk.data())) return false;
        sum.add(chunk.data(), n);
        left -= n;
    }
    checksum = sum.value();
    return true;
}

bool CheckUpdateName(std::string_view name, std::string& out) {
    out.clear();
    if (name.empty()) return false;
    std::string s(name);
    for (char& c : s) {
        if (c == '/') c = '\\';
        if (static_cast<unsigned char>(c) < 32 || c == ':') return false;
    }
    if (s[0] == '\\') return false;
    std::size_t start = 0;
    // Whole parts are compared, so "a..b" passes while "data\..\x" is refused.
    while (start <= s.size()) {
        std::size_t end = s.find('\\', start);
        if (end == std::string::npos) end = s.size();
        std::string_view part(s.data() + start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    out = std::move(s);
    return true;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string LocalNameOf(std::string_view listed, std::uint32_t a, std::uint32_t d) {
    constexpr std::string_view ext = ".qpk";
    // With a = 300 and d = 1000, "maps.dat.qpk" updates "maps.dat"; with equal sizes the name is
    // kept. A bare ".qpk" is kept too, as cutting it would leave nothing.
    if (a != d && listed.size() > ext.size() && SameName(listed.substr(listed.size() - ext.size()), ext))
        return std::string(listed.substr(0, listed.size() - ext.size()));
    return std::string(listed);
}

std::string_view BaseNameOf(std::string_view name) {
    std::size_t cut = name.find_last_of("\\/");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool CreateResumeFile(const ResumeHeader& h) {
    DataFilePtr f(OpenDataFile(kResumeFileName, DataAccess::Write, true));
    if (!f) return false;
    ByteWriter w;
    w.u32(h.a);
    w.u32(h.b);
    w.u32(h.c);
    w.u32(h.d);
    w.text(h.name);
    return WriteDataBlock(f.get(), w.data().size(), w.data().data());
}

bool AppendResumeData(const std::uint8_t* p, std::size_t n) {
    DataFilePtr f(OpenDataFile(kResumeFileName, DataAccess::Write, false));
    return f && SeekDataFileEnd(f.get()) && WriteDataBlock(f.get(), n, p);
}

bool ReadResumeFile(ResumeHeader& h, std::uint64_t& dataSize) {
    DataFilePtr f(OpenDataFile(kResumeFileName, DataAccess::Read, false));
    if (!f) return false;
    std::uint64_t size = DataFileSize(f.get());
    std::uint8_t values[16];
    if (!ReadDataBlock(f.get(), sizeof values, values)) return false;
    // The same order as CreateResumeFile writes.
    h.a = plat::LoadU32(values);
    h.b = plat::LoadU32(values + 4);
    h.c = plat::LoadU32(values + 8);
    h.d = plat::LoadU32(values + 12);
    // The name ends at its NUL; a file that ends first, or a name longer than
    // any path, is corrupt.
    constexpr std::size_t kMaxName = 1024;
    h.name.clear();
    for (std::uint64_t at = sizeof values;; ++at) {
        if (at >= size || h.name.size() > kMaxName) return false;
        char c = static_cast<char>(ReadDataByte(f.get()));
        if (c == 0) break;
        h.name.push_back(c);
    }
    // Cannot go below zero, because the NUL was found inside the file. A 522-byte file named
    // "a.dat" has a header of 16 + 5 + 1 = 22 bytes and so holds 500.
    dataSize = size - ResumeHeaderSize(h);
    return !h.name.empty() && dataSize <= h.a;
}

void DeleteResumeFile() { DeleteDataFile(kResumeFileName); }

void CreateNameFolders(const std::string& name) {
    // Parents come first: "a\b\c.dat" creates "a", then "a\b".
    for (std::size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
        if (at > 0) CreateDataFolder(name.substr(0, at).c_str());
}

bool DeleteGameFile(const char* name) { return DeleteDataFile(name); }
