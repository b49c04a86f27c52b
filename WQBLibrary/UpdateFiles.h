#pragma once
// The file side of updates: checksums of installed files, the names a server
// may use, and the resume file "_upddat.wqb" that holds a download in progress.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr const char* kResumeFileName = "_upddat.wqb";
constexpr const char* kSpecialUpdateName = "_updmod.exe";
constexpr const char* kLauncherName = "Vornhal.exe";

// Checksum of a file's bytes: little-endian u32 words (the last padded with
// zeros), combined from 0 by XOR for even words and addition for odd words.
// Fed in pieces of any size.
class FileChecksum {
public:
    void add(const std::uint8_t* p, std::size_t n);
    std::uint32_t value() const;

private:
    std::uint32_t sum_ = 0;
    std::uint64_t words_ = 0;   // whole words combined so far
    std::uint32_t partial_ = 0; // bytes of the word being filled
    unsigned partialBytes_ = 0;
};

// Checksum of a whole block.
std::uint32_t BlockChecksum(const std::uint8_t* p, std::size_t n);
// Size and checksum of a game file; false when it cannot be read.
bool ComputeFileChecksum(const char* name, std::uint64_t& size, std::uint32_t& checksum);

// A name given by a server, made safe for the game folder: slashes become
// backslashes; empty names, absolute names, drive letters and ".." parts are
// refused (false).
bool CheckUpdateName(std::string_view name, std::string& out);

// Case-blind comparison of two names.
bool SameName(std::string_view a, std::string_view b);

// The local file a list entry updates: its name without a final ".qpk" when
// the sent size a differs from the installed size d.
std::string LocalNameOf(std::string_view listed, std::uint32_t a, std::uint32_t d);

// The part of a name after its last backslash or slash.
std::string_view BaseNameOf(std::string_view name);

// Header of the resume file: the list values and the name, then the data.
struct ResumeHeader {
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    std::string name;
};

// Bytes before the data: 16 bytes of values and the name with its NUL.
inline std::uint64_t ResumeHeaderSize(const ResumeHeader& h) { return 16 + h.name.size() + 1; }

// Creates the resume file anew with its header; false on a write failure.
bool CreateResumeFile(const ResumeHeader& h);
// Appends received bytes to the resume file; false on failure.
bool AppendResumeData(const std::uint8_t* p, std::size_t n);
// Reads the header and the size of the data held. False when the file is
// missing, or corrupt (short header, no name, data beyond the stated size a).
bool ReadResumeFile(ResumeHeader& h, std::uint64_t& dataSize);
// Deletes the resume file.
void DeleteResumeFile();

// Creates the folders of a backslash name (each prefix before a backslash).
void CreateNameFolders(const std::string& name);
// Deletes a game file; false when it does not exist or cannot be deleted.
bool DeleteGameFile(const char* name);
