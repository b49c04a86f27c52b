#pragma once
// The files an update server offers, and its answers to file requests: used
// by the scripted update server and by tests that drive the client directly.

#include <cstdint>
#include <string>
#include <vector>

#include "WQBLibrary/LoginPackets.h"

struct UpdatePacket {
    std::uint32_t type;
    std::vector<std::uint8_t> payload;
};

class UpdateFileSet {
public:
    // A plain file sent as it is.
    void AddPlain(const std::string& listed, const std::vector<std::uint8_t>& content);
    // A file sent in a Quopak container under listed (normally ending ".qpk").
    void AddQuopak(const std::string& listed, const std::string& storedName, const std::vector<std::uint8_t>& content);
    // An entry with chosen values and the exact bytes sent for it.
    void AddRaw(const FileListEntry& entry, const std::vector<std::uint8_t>& sent);

    const std::vector<FileListEntry>& List() const { return entries_; }
    // Payload of the file list packet.
    std::vector<std::uint8_t> ListPayload() const { return BuildFileList(entries_); }

    // Answers a file request: the header, data packets of at most chunk bytes and
    // the last packet; "file not available" for an unknown name. With cutAfter,
    // stops once that many bytes of the file were sent in this answer (no end).
    std::vector<UpdatePacket> Answer(const std::uint8_t* request, std::size_t size, std::size_t chunk,
                                     std::size_t cutAfter = SIZE_MAX) const;

private:
    std::vector<FileListEntry> entries_;
    std::vector<std::vector<std::uint8_t>> sent_;
};
