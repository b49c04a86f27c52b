/*
 * Builds an archive in memory from a list of entries and writes it out whole or cut short. The
 * layout is a 152-byte header, then the directory, then the stored bytes in directory order.
 * Overrides change only the numbers written, not where the data really goes. Helpers make
 * compressible and incompressible contents and read or write files on the host.
 */
#include "pak_writer.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/byteorder.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

}  // namespace

// The reference lets a test override fields of the new entry, but it points into a vector: use it
// before the next Add, which may move the entries.
PakWriter::Entry& PakWriter::Add(const std::string& name, const std::string& data, bool compress) {
    Entry e;
    e.name = name;
    e.unpacked = static_cast<std::uint32_t>(data.size());
    e.stored = data;
    if (compress) {
        uLongf length = compressBound(data.size());
        std::string packed(length, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                  reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_DEFAULT_COMPRESSION);
        // compressBound gave only an upper limit; compress2 has set length to the real size, so
        // the rest is cut off.
        packed.resize(length);
        e.stored = packed;
        e.compressed = 1;
    }
    entries.push_back(e);
    return entries.back();
}

std::string PakWriter::Bytes() const {
    std::vector<Entry> dir = entries;
    // Sorts the copy, leaving entries as added. Being stable, it keeps names that differ only in
    // case in the order they were added.
    if (sorted)
        std::stable_sort(dir.begin(), dir.end(),
                         [](const Entry& a, const Entry& b) { return Lower(a.name) < Lower(b.name); });
    std::string header(152, '\0');
    std::copy(signature.begin(), signature.begin() + std::min<std::size_t>(signature.size(), 16), header.begin());
    header[16] = 1;
    std::string count_bytes;
    plat::AppendU32(count_bytes, count.value_or(static_cast<std::uint32_t>(dir.size())));
    header.replace(148, 4, count_bytes);

    std::size_t dirSize = 0;
    // Per entry: the name, its zero, three 32-bit numbers and a flag byte. A lone "A.TXT" takes 5
    // + 1 + 13 = 19, so its data starts at 171.
    for (const Entry& e : dir) dirSize += e.name.size() + 1 + 13;
    std::string directory, data;
    std::uint32_t at = static_cast<std::uint32_t>(152 + dirSize);
    for (const Entry& e : dir) {
        directory += e.name;
        directory.push_back('\0');
        plat::AppendU32(directory, e.offset.value_or(at));
        plat::AppendU32(directory, e.unpacked);
        plat::AppendU32(directory, e.storedSize.value_or(static_cast<std::uint32_t>(e.stored.size())));
        directory.push_back(static_cast<char>(e.compressed));
        data += e.stored;
        // Advances by the real size even when storedSize is overridden, so later offsets stay
        // right.
        at += static_cast<std::uint32_t>(e.stored.size());
    }
    return header + directory + data;
}

void PakWriter::Write(const std::filesystem::path& path, std::optional<std::size_t> cut) const {
    std::string bytes = Bytes();
    // The min keeps a cut beyond the end from padding the archive with zeros.
    if (cut) bytes.resize(std::min(*cut, bytes.size()));
    WriteHostFile(path, bytes);
}

std::string TextBytes(std::size_t size, unsigned seed) {
    std::string out;
    unsigned n = seed;
    while (out.size() < size) out += "line " + std::to_string(n++ % 97) + " of a text file\r\n";
    out.resize(size);
    return out;
}

std::string NoiseBytes(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    // The 1 makes seed 0 start from 1; from 0 the shifts below would give only zeros.
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

void WriteHostFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
