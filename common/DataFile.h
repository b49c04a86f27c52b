#pragma once
// Block access to the files of the game folder, as the update code uses it.
// Names are game names (backslashes or slashes, any letter case), resolved by
// the platform inside the game folder.
// Every call takes a null handle safely and reports failure with 0 or null.

#include <cstddef>
#include <cstdint>
#include <memory>

struct DataFile;

enum class DataAccess { Read, Write };

// Opens a file: Write with create makes it anew (clearing a read-only
// attribute first), Write alone opens an existing file, Read opens an existing
// file. Returns null on failure.
DataFile* OpenDataFile(const char* name, DataAccess access, bool create);
// Closes a non-null handle.
void CloseDataFile(DataFile* file);
// Size of the file in bytes (0 for a null handle).
std::uint64_t DataFileSize(DataFile* file);
// Moves the file pointer to the end; true on success.
bool SeekDataFileEnd(DataFile* file);
// Reads exactly count bytes into buffer, or into a new std::malloc'd buffer
// when buffer is null. Returns the buffer, or null (freeing its own buffer)
// when fewer bytes remain.
std::uint8_t* ReadDataBlock(DataFile* file, std::size_t count, std::uint8_t* buffer);
// Writes count bytes; true when all were written.
bool WriteDataBlock(DataFile* file, std::size_t count, const void* buffer);
// One byte, or 0 at the end.
std::uint8_t ReadDataByte(DataFile* file);

// Deletes a file; true when it was deleted.
bool DeleteDataFile(const char* name);
// Creates a folder; true when it exists afterwards.
bool CreateDataFolder(const char* name);

struct DataFileCloser {
    void operator()(DataFile* f) const { CloseDataFile(f); }
};
// Owning handle for scoped use.
using DataFilePtr = std::unique_ptr<DataFile, DataFileCloser>;
