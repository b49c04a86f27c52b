/*
 * Plays the serving side of an update download: it keeps list entries beside the bytes to send for
 * each, and turns a request into reply packets. entries_ and sent_ are parallel and grow together
 * in AddRaw, so an index found by name in one picks the bytes in the other. Answering changes
 * nothing, and a resumed download is just a request with a larger offset.
 */
#include "update_fileset.h"

#include <algorithm>
#include <cstdint>

#include "WQBLibrary/Quopak.h"
#include "WQBLibrary/UpdateFiles.h"

void UpdateFileSet::AddPlain(const std::string& listed, const std::vector<std::uint8_t>& content) {
    auto n = static_cast<std::uint32_t>(content.size());
    AddRaw({listed, n, 0, BlockChecksum(content.data(), content.size()), n}, content);
}

void UpdateFileSet::AddQuopak(const std::string& listed, const std::string& storedName,
                              const std::vector<std::uint8_t>& content) {
    std::vector<std::uint8_t> container = BuildQuopak(storedName, content.data(), content.size());
    // The first size counts the container's bytes as sent; the checksum and the last size describe
    // the content inside it.
    AddRaw({listed, static_cast<std::uint32_t>(container.size()), 1, BlockChecksum(content.data(), content.size()),
            static_cast<std::uint32_t>(content.size())},
           container);
}

void UpdateFileSet::AddRaw(const FileListEntry& entry, const std::vector<std::uint8_t>& sent) {
    entries_.push_back(entry);
    sent_.push_back(sent);
}

std::vector<UpdatePacket> UpdateFileSet::Answer(const std::uint8_t* request, std::size_t size, std::size_t chunk,
                                                std::size_t cutAfter) const {
    std::uint32_t offset = 0;
    FileListEntry asked;
    if (!ParseFileRequest(request, size, offset, asked)) return {};
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const FileListEntry& e = entries_[i];
        if (!SameName(e.name, asked.name)) continue;
        const std::vector<std::uint8_t>& bytes = sent_[i];
        // An offset equal to the size is allowed and yields an empty end packet.
        if (offset > bytes.size()) break;
        std::vector<UpdatePacket> out;
        out.push_back({PKT_FILEHEADER, BuildFileHeader({e.a, e.b, e.c, e.d, offset, e.name})});
        std::size_t at = offset, sentNow = 0;
        for (;;) {
            // chunk must be at least 1, or the loop never advances.
            std::size_t n = std::min(chunk, bytes.size() - at);
            bool last = at + n == bytes.size();
            // With 10 bytes, chunk 4 and cutAfter 6, a packet of 4 and one of 2 go out, without an
            // end packet.
            if (sentNow + n > cutAfter) {
                n = cutAfter - sentNow;
                if (n) out.push_back({PKT_FILEDATA, BuildFileData(bytes.data() + at, static_cast<std::uint32_t>(n))});
                return out;
            }
            out.push_back({last ? PKT_FILEEND : PKT_FILEDATA,
                           BuildFileData(bytes.data() + at, static_cast<std::uint32_t>(n))});
            at += n;
            sentNow += n;
            if (last) return out;
        }
    }
    return {{PKT_FILENOTAVAILABLE, {}}};
}
