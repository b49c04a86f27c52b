#pragma once
// Files and folders under game names. The game folder is the current directory;
// names use backslashes or slashes and any letter case, and are mapped to the
// disk case-blind. A name that would leave the game folder (and the Windows
// folder, see GetWindowsDirectoryA) is refused. Names are Windows-1252 bytes;
// on disk they are UTF-8.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/types.h"

// File attribute bits (GetFileAttributesA, SetFileAttributesA).
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Attribute bits of a _finddata_t record.
constexpr unsigned _A_NORMAL = 0x00;
constexpr unsigned _A_RDONLY = 0x01;
constexpr unsigned _A_HIDDEN = 0x02;
constexpr unsigned _A_SYSTEM = 0x04;
constexpr unsigned _A_SUBDIR = 0x10;
constexpr unsigned _A_ARCH = 0x20;

// One entry found by _findfirst / _findnext.
struct _finddata_t {
    unsigned attrib;          // _A_* bits
    std::int64_t time_create; // seconds since 1970 (the change time on this host)
    std::int64_t time_access; // seconds since 1970
    std::int64_t time_write;  // seconds since 1970
    std::uint32_t size;       // bytes (clamped to 0xFFFFFFFF)
    char name[MAX_PATH];      // the name on disk, Windows-1252
};

namespace plat {

// How ResolveGamePath treats the last part of the name.
enum class Resolve {
    Existing,  // every part must exist
    Create,    // every folder must exist; the last part may be new (kept as given)
};

// Maps a game name to a host path (case-blind, inside the game or Windows folder).
// False when the name is refused or (for Existing) not found.
bool ResolveGamePath(const char* name, std::string& out, Resolve how = Resolve::Existing);

// Drops the cached listings of hostPath and its folder after the program made,
// renamed or deleted it there (other changes are found by the folder stamps).
void NoteGamePathChanged(const std::string& hostPath);

}  // namespace plat

// fopen by game name; modes "w" and "a" create the file. Null when refused.
FILE* GameFileOpen(const char* name, const char* mode);

// Starts a wildcard search (Windows rules, case-blind); a handle or -1.
std::intptr_t _findfirst(const char* pattern, _finddata_t* found);
// Next entry of a search: 0, or -1 at the end.
int _findnext(std::intptr_t handle, _finddata_t* found);
// Ends a search: 0, or -1 for an unknown handle.
int _findclose(std::intptr_t handle);

// A Windows file time: 100-nanosecond steps since 1601-01-01 UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// One entry found by FindFirstFileA / FindNextFileA.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;  // FILE_ATTRIBUTE_* bits
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];      // the name on disk, Windows-1252
    char cAlternateFileName[14];   // always empty
};

// Starts a wildcard search (same rules as _findfirst); INVALID_HANDLE_VALUE when nothing matches.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* found);
// Next entry of a search; FALSE at the end.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);
// Ends a search from FindFirstFileA.
BOOL FindClose(HANDLE search);

// Deletes a file (not a folder).
BOOL DeleteFileA(LPCSTR name);
// Copies a file; with failIfExists an existing target is left alone and FALSE returned.
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
// Renames a file or folder; fails when the target exists.
BOOL MoveFileA(LPCSTR from, LPCSTR to);
// MoveFileExA flag: an existing target file is replaced in one step (a reader
// sees the old file or the new one, never neither).
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
// MoveFileExA flag: the call returns once the move is on the disk (the
// folders that changed are flushed), so a crash after it keeps the move.
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
// MoveFileA; with MOVEFILE_REPLACE_EXISTING a file (not a folder) may be the target.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
// FILE_ATTRIBUTE_* bits of a file or folder, or INVALID_FILE_ATTRIBUTES.
DWORD GetFileAttributesA(LPCSTR name);
// Sets the read-only bit (the others are accepted and ignored).
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes);
// Creates one folder (its parent must exist); the security argument is ignored.
BOOL CreateDirectoryA(LPCSTR name, void* security);
// Removes an empty folder.
BOOL RemoveDirectoryA(LPCSTR name);
// The game folder (host path): its length, or the size needed (with NUL) when too small.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// Changes the game folder.
BOOL SetCurrentDirectoryA(LPCSTR name);
// The Windows folder: its length, or the size needed (with NUL) when too small.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
// The user's login name; *size in: buffer size, out: length with NUL.
BOOL GetUserNameA(LPSTR buffer, DWORD* size);

// Memory figures; on a machine with more than 4 GB each is clamped to 0xFFFFFFFF.
struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;   // percent in use
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
// Fills the memory figures (free physical memory from /proc/meminfo).
void GlobalMemoryStatus(MEMORYSTATUS* status);

// Access, creation and seek constants of CreateFileA / SetFilePointer.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// Opens a file by game name; INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, void* security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
// Reads up to n bytes; *done gets the count (0 at the end of the file).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD n, DWORD* done, void* overlapped);
// Writes n bytes; *done gets the count written.
BOOL WriteFile(HANDLE file, LPCVOID data, DWORD n, DWORD* done, void* overlapped);
// Moves the file position; the new low 32 bits, or INVALID_SET_FILE_POINTER.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// The size's low 32 bits (high bits in *high when given), or INVALID_FILE_SIZE.
DWORD GetFileSize(HANDLE file, DWORD* high);
// Closes a handle (a file from CreateFileA, or another kernel object).
BOOL CloseHandle(HANDLE handle);

namespace plat {
// Closes a handle from CreateFileA; false when it is not one (used by CloseHandle).
bool CloseFileHandle(HANDLE handle);
}  // namespace plat
