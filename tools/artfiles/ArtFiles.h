#pragma once
// The files the art writers make for the sample game folder, and their
// writing below a staging folder.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace artfiles {

// A file of the sample folder: its game name (backslashes) and bytes.
struct ArtFile {
    std::string name;
    std::string bytes;
};

// Takes each file a writer makes: the pack it goes into, its game name and its
// bytes; false when it cannot keep it, which stops the writer.
using Sink = std::function<bool(const std::string& pack, const std::string& name, const std::string& bytes)>;

// Where WriteArtFile puts a file of that game name: below folder, the name's
// backslashes as folder separators.
std::filesystem::path ArtFilePath(const std::filesystem::path& folder, const std::string& name);
// Writes the bytes to ArtFilePath(folder, name), making the folders it needs;
// false when the file cannot be written.
bool WriteArtFile(const std::filesystem::path& folder, const std::string& name, const std::string& bytes);
// Writes every file below folder, stopping at the first that cannot be written
// with "PROGRAM: cannot write PATH" on standard error; false then.
bool WriteArtFiles(const char* program, const std::filesystem::path& folder, const std::vector<ArtFile>& files);

// The command line of a writer that hands its files to a sink, "PROGRAM STAGE":
// each file goes to STAGE/<pack>/<name>. The exit code: 0, 1 when a file could
// not be written, 2 for a wrong command line.
int RunSinkWriter(const char* program, int argc, char** argv, const std::function<bool(const Sink&)>& write);

}  // namespace artfiles
