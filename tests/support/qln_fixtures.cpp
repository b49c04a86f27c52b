#include "qln_fixtures.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Orvane/MultiPackFile.h"
#include "pak_writer.h"

namespace {

std::uint32_t U32At(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

std::uint16_t IdAt(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

// Chunks whose children follow their own fields: the walk enters them.
bool Container(std::uint16_t id) {
    return id == qln::kMaterialList || id == qln::kMaterial || id == qln::kObject || id == qln::kAnimation;
}

// Length of the own fields of an object chunk at body (version 4.20 files).
std::size_t ObjectFields(const std::string& b, std::size_t body) {
    std::size_t at = b.find('\0', body) + 1;  // name
    at = b.find('\0', at) + 1;                // parent
    return at - body + 12 + 24 + 4 + 8;
}

std::size_t MaterialFields(const std::string& b, std::size_t body) {
    return b.find('\0', body + 4) + 1 - body + 16 + 8;
}

}  // namespace

QlnFolder::QlnFolder(const std::vector<std::pair<std::string, std::string>>& packed) {
    PakWriter pak;
    pak.Add("QLN\\README.TXT", "fixtures");
    for (const auto& [name, bytes] : packed) pak.Add(name, bytes, true);
    pak.Write(game() / "QLN.pak");
    PackSet.Add("QLN");
}

QlnFolder::~QlnFolder() { PackSet.Clear(); }

void WriteQln(const std::string& name, const qln::Model& model) {
    std::ofstream file(name, std::ios::binary);
    const std::string bytes = qln::Write(model);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::size_t FindQlnChunk(const std::string& b, std::uint16_t id, int nth) {
    std::size_t at = 0;
    while (at + 6 <= b.size()) {
        const std::uint16_t here = IdAt(b, at);
        if (here == id && nth-- == 0) return at;
        const std::size_t body = at + 6;
        if (!Container(here)) {
            at += U32At(b, at + 2);
        } else if (here == qln::kObject) {
            at = body + ObjectFields(b, body);
        } else if (here == qln::kMaterial) {
            at = body + MaterialFields(b, body);
        } else if (here == qln::kMaterialList) {
            at = body + 4;
        } else {
            at = body;
        }
    }
    return std::string::npos;
}

void PatchU32(std::string& b, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<char>(value >> (8 * i));
}

std::vector<QlnHostile> HostileAnimations() {
    const qln::Model good = qln::TurningAnimation(2, 10);
    const std::string bytes = qln::Write(good);
    std::vector<QlnHostile> out;
    auto patched = [&](const char* what, std::uint16_t id, int nth, std::size_t field, std::uint32_t value) {
        std::string b = bytes;
        PatchU32(b, FindQlnChunk(b, id, nth) + field, value);
        out.push_back({what, b});
    };
    auto model = [&](const char* what, auto change) {
        qln::Model m = good;
        change(m);
        out.push_back({what, qln::Write(m)});
    };
    // Cut inside the header, an object, a key list and just before the end chunk.
    for (std::size_t cut : {std::size_t{10}, FindQlnChunk(bytes, qln::kObject, 1) + 9,
                            FindQlnChunk(bytes, qln::kKeys, 1) + 40, bytes.size() - 6})
        out.push_back({"ends early at " + std::to_string(cut), bytes.substr(0, cut)});
    patched("chunk length below its header", qln::kObject, 1, 2, 3);
    patched("key chunk running past its parent", qln::kKeys, 0, 2, 10 * 28 + 10 + 12);
    patched("object running past the file", qln::kObject, 0, 2, 0xFFFFFFF0u);
    patched("eleven keys for ten frames", qln::kKeys, 0, 6, 10);
    patched("key count wrapping to zero", qln::kKeys, 1, 6, 0xFFFFFFFFu);
    model("more tracks than promised", [](qln::Model& m) { m.animatedObjects = 1; });
    model("more frames than the file holds", [](qln::Model& m) { m.lastFrame = 0xFFFFF; m.animatedObjects = 0xFFFF; });
    model("frame count wrapping to zero", [](qln::Model& m) { m.lastFrame = 0xFFFFFFFFu; });
    model("object name longer than its buffer", [](qln::Model& m) { m.objects[1].name.assign(2048, 'N'); });
    model("no end chunk", [](qln::Model& m) { m.endChunk = false; });
    {
        std::string b = bytes;
        const std::size_t header = FindQlnChunk(b, qln::kHeader);
        b.insert(FindQlnChunk(b, qln::kObject), b.substr(header, U32At(b, header + 2)));
        out.push_back({"second header", b});
    }
    {
        // A key list outside any animation chunk, before the first track.
        std::string b = bytes;
        const std::size_t keys = FindQlnChunk(b, qln::kKeys);
        b.insert(FindQlnChunk(b, qln::kObject), b.substr(keys, U32At(b, keys + 2)));
        out.push_back({"keys without a track", b});
    }
    return out;
}
