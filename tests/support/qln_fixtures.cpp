/*
 * Makes model and animation files that a loader must refuse, each with a label naming its defect.
 * One good model is serialized, then variants come either from changing the model and writing it
 * again or from editing the bytes, where FindQlnChunk supplies the offsets. Byte edits reach
 * defects in lengths, order and truncation that hold for the finished file. QlnFolder puts files
 * into an archive and adds it to PackSet for as long as it lives.
 */
#include "qln_fixtures.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "Orvane/MultiPackFile.h"
#include "pak_writer.h"
#include "platform/byteorder.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInfinity = std::numeric_limits<float>::infinity();

// Chunks whose children follow their own fields: the walk enters them.
bool Container(std::uint16_t id) {
    // Any other chunk is stepped over by its length, so one that holds children but is not listed
    // here would hide them from the search.
    return id == qln::kMaterialList || id == qln::kMaterial || id == qln::kObject || id == qln::kAnimation;
}

// Length of the own fields of an object chunk at body (version 4.20 files).
std::size_t ObjectFields(const std::string& b, std::size_t body) {
    std::size_t at = b.find('\0', body) + 1;  // name
    at = b.find('\0', at) + 1;                // parent
    // Two zero-ended strings and 48 fixed bytes. With the name "A" and an empty parent that is 2 +
    // 1 + 48 = 51.
    return at - body + 12 + 24 + 4 + 8;
}

std::size_t MaterialFields(const std::string& b, std::size_t body) {
    // Four bytes, a zero-ended string and 24 more bytes: with the string "M" it is 4 + 2 + 24 =
    // 30.
    return b.find('\0', body + 4) + 1 - body + 16 + 8;
}

// Malformed variants of one good file.
struct Variants {
    // bytes is written from good, so good must stay declared before it; members are initialised in
    // the order of declaration.
    explicit Variants(qln::Model model) : good(std::move(model)), bytes(qln::Write(good)) {}
    // The file with the u32 at field bytes into the nth chunk id replaced.
    void Patched(const char* what, std::uint16_t id, int nth, std::size_t field, std::uint32_t value) {
        // field counts from the chunk's id: 2 is its length and 6 the first of its own fields. The
        // chunk must exist, as a failed search is not checked.
        std::string b = bytes;
        PatchU32(b, FindQlnChunk(b, id, nth) + field, value);
        out.push_back({what, b});
    }
    // The file of the model after change.
    template <class F>
    void Changed(const char* what, F change) {
        qln::Model m = good;
        change(m);
        out.push_back({what, qln::Write(m)});
    }
    // The file with a copy of the first chunk id inserted before the first
    // chunk before; the chunk grow (when not 0) encloses the copy and takes its
    // length in.
    void Copied(const char* what, std::uint16_t id, std::uint16_t before, std::uint16_t grow = 0) {
        std::string b = bytes;
        const std::size_t at = FindQlnChunk(b, id);
        // A chunk's length includes its 6-byte header, so this takes the chunk whole.
        const std::string copy = b.substr(at, plat::LoadU32(b.data() + at + 2));
        b.insert(FindQlnChunk(b, before), copy);
        if (grow) {
            // Searched again after the insertion, which may have moved the parent. Without the
            // longer length the copy would push the parent's last bytes outside it, a second
            // defect beside the intended one.
            const std::size_t parent = FindQlnChunk(b, grow);
            PatchU32(b, parent + 2, plat::LoadU32(b.data() + parent + 2) + static_cast<std::uint32_t>(copy.size()));
        }
        out.push_back({what, b});
    }
    // The file cut at each offset.
    void Cuts(std::initializer_list<std::size_t> offsets) {
        for (std::size_t cut : offsets) out.push_back({"ends early at " + std::to_string(cut), bytes.substr(0, cut)});
    }
    const qln::Model good;
    const std::string bytes;
    std::vector<QlnHostile> out;
};

}  // namespace

QlnFolder::QlnFolder(const std::vector<std::pair<std::string, std::string>>& packed) {
    PakWriter pak;
    // Always present, so the archive has an entry even when packed is empty. It is stored plain,
    // while the files below are compressed.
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

// Walks the chunks in file order, with nth counting from 0, and returns the offset of the id or
// npos. Containers are entered by skipping only their own fields, so children simply come next and
// no parent's end need be tracked. It expects well-formed bytes: a length of 0 would keep it on
// the spot.
std::size_t FindQlnChunk(const std::string& b, std::uint16_t id, int nth) {
    std::size_t at = 0;
    while (at + 6 <= b.size()) {
        const std::uint16_t here = plat::LoadU16(b.data() + at);
        // nth goes down only on a matching id, because the second test runs only when the first
        // holds.
        if (here == id && nth-- == 0) return at;
        const std::size_t body = at + 6;
        if (!Container(here)) {
            at += plat::LoadU32(b.data() + at + 2);
        } else if (here == qln::kObject) {
            at = body + ObjectFields(b, body);
        } else if (here == qln::kMaterial) {
            at = body + MaterialFields(b, body);
        } else if (here == qln::kMaterialList) {
            at = body + 4;
        } else {
            // Left over is the animation chunk, whose children start right after its header.
            at = body;
        }
    }
    return std::string::npos;
}

// Overwrites in place; four bytes must exist at offset.
void PatchU32(std::string& b, std::size_t offset, std::uint32_t value) { plat::StoreU32(b.data() + offset, value); }

std::vector<QlnHostile> HostileAnimations() {
    Variants v(qln::TurningAnimation(2, 10));
    const std::string& bytes = v.bytes;
    // Cut inside the header, an object, a key list and just before the end chunk.
    v.Cuts({10, FindQlnChunk(bytes, qln::kObject, 1) + 9, FindQlnChunk(bytes, qln::kKeys, 1) + 40, bytes.size() - 6});
    // 3 is less than the 6 bytes of the header itself, so a reader that subtracts the header gets
    // a negative size.
    v.Patched("chunk length below its header", qln::kObject, 1, 2, 3);
    // Ten keys of 28 bytes and the 10 bytes before them make 290; the value is 12 more.
    v.Patched("key chunk running past its parent", qln::kKeys, 0, 2, 10 * 28 + 10 + 12);
    // Added to an offset of 16 or more in 32 bits, this length wraps round to a small number and
    // could pass a naive end check.
    v.Patched("object running past the file", qln::kObject, 0, 2, 0xFFFFFFF0u);
    // The field holds the last key's index rather than the count, so 10 means eleven keys.
    v.Patched("eleven keys for ten frames", qln::kKeys, 0, 6, 10);
    // By the same rule the count is 0xFFFFFFFF + 1, which is 0 in 32 bits.
    v.Patched("key count wrapping to zero", qln::kKeys, 1, 6, 0xFFFFFFFFu);
    v.Changed("more tracks than promised", [](qln::Model& m) { m.animatedObjects = 1; });
    // Both numbers are raised: 0x100000 frames for 65535 objects is a product far beyond 32 bits.
    v.Changed("more frames than the file holds", [](qln::Model& m) { m.lastFrame = 0xFFFFF; m.animatedObjects = 0xFFFF; });
    v.Changed("frame count wrapping to zero", [](qln::Model& m) { m.lastFrame = 0xFFFFFFFFu; });
    v.Changed("object name longer than its buffer", [](qln::Model& m) { m.objects[1].name.assign(2048, 'N'); });
    v.Changed("no end chunk", [](qln::Model& m) { m.endChunk = false; });
    v.Copied("second header", qln::kHeader, qln::kObject);
    v.Copied("keys without a track", qln::kKeys, qln::kObject);  // before the first track
    v.Changed("key rotation not a number", [](qln::Model& m) { m.objects[1].keys[3].rotation.w = kNaN; });
    v.Changed("key translation infinite", [](qln::Model& m) { m.objects[0].keys[9].translation.z = -kInfinity; });
    return v.out;
}

// A good model with much to break: a skinned strip with keys, a plain triangle with its own
// transform, and a dummy tied to a bone. HostileModels addresses these parts by index, so their
// order matters.
qln::Model AnimatedStrip() {
    qln::Model m = qln::SkinnedStrip(2);
    for (int f = 0; f < 3; ++f)
        m.objects[0].keys.push_back({{}, {static_cast<float>(f), 0, 0}});
    qln::Object extra;
    extra.name = "EXTRA";
    extra.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    extra.polygons.push_back({{0, 1, 2}, 0, {}});
    extra.transform = qln::Transform{};
    // Copied after the loop so that EXTRA gets all three keys, at x = 0, 1 and 2.
    extra.keys = m.objects[0].keys;
    m.objects.push_back(extra);
    m.dummies.push_back({"HAND", "BONE1", {0, 2, 0}, {}});
    return m;
}

std::vector<QlnHostile> HostileModels() {
    Variants v(AnimatedStrip());
    const std::string& bytes = v.bytes;
    v.Cuts({20, FindQlnChunk(bytes, qln::kObject) + 8, FindQlnChunk(bytes, qln::kPolygonList) + 50,
            FindQlnChunk(bytes, qln::kVertexGroups) + 30, bytes.size() - 6});
    // The first polygon's corners start 4 bytes into the list's fields.
    v.Patched("polygon corner past the vertex count", qln::kPolygonList, 0, 6 + 4 + 4, 12);
    // Offset 10 is the first corner, after the header's 6 bytes and the list's 4; the patch before
    // it hits the second corner at 14.
    v.Patched("polygon corner of -1", qln::kPolygonList, 0, 6 + 4, 0xFFFFFFFFu);
    v.Patched("chunk length below its header", qln::kVertexList, 0, 2, 5);
    v.Patched("vertex list running past its object", qln::kVertexList, 0, 2, 0x10000);
    // Times an element size of 4 bytes this is exactly 2^32, which is 0 in 32 bits, so a size
    // check done after multiplying would miss it.
    v.Patched("huge vertex group count", qln::kVertexGroups, 0, 6, 0x40000000u);
    v.Patched("eleven keys for three frames", qln::kKeys, 0, 6, 10);
    v.Patched("key count wrapping to zero", qln::kKeys, 1, 6, 0xFFFFFFFFu);
    // Changes only the declared count; the vertex list itself stays as it was.
    v.Changed("more vertices than declared", [](qln::Model& m) { m.objects[0].vertexCount = 4; });
    v.Changed("more polygons than declared", [](qln::Model& m) { m.objects[0].faceCount = 2; });
    v.Changed("more vertex normals than vertices",
          [](qln::Model& m) { m.objects[0].vertexNormals.assign(m.objects[0].vertices.size() + 1, {0, 1, 0}); });
    v.Changed("more face normals than faces",
          [](qln::Model& m) { m.objects[0].faceNormals.assign(m.objects[0].polygons.size() + 1, {0, 1, 0}); });
    v.Changed("more colours than vertices",
          [](qln::Model& m) { m.objects[0].colours.assign(m.objects[0].vertices.size() + 1, {1, 2, 3}); });
    // 65536 is the first count that 16 bits cannot hold; it would be cut to 0.
    v.Changed("mesh over 65535 vertices", [](qln::Model& m) { m.objects[1].vertices.resize(65536); });
    v.Changed("more faces than the file holds", [](qln::Model& m) { m.objects[1].faceCount = 0x7FFFFFFF; });
    v.Changed("more tracks than promised", [](qln::Model& m) { m.animatedObjects = 1; });
    v.Changed("more frames than the file holds", [](qln::Model& m) { m.lastFrame = 0xFFFFF; });
    v.Changed("object name longer than its buffer", [](qln::Model& m) { m.objects[0].name.assign(2048, 'N'); });
    v.Changed("group name longer than its buffer", [](qln::Model& m) { m.groups[1].parent.assign(1024, 'P'); });
    v.Changed("dummy name longer than its buffer", [](qln::Model& m) { m.dummies[0].name.assign(4000, 'D'); });
    // The sum is 0x80000010, negative as a signed 32-bit number, so a signed comparison with the
    // vertex count would let it pass.
    v.Changed("vertex group range wrapping", [](qln::Model& m) { m.groups[1].first = 0x7FFFFFF0u; m.groups[1].count = 0x20; });
    v.Changed("no end chunk", [](qln::Model& m) { m.endChunk = false; });
    v.Changed("camera name longer than its buffer", [](qln::Model& m) { m.cameras.push_back({std::string(1024, 'C'), "", {}, 0, 1, {}}); });
    // The lights are well formed and the missing end chunk is the only defect, so loading fails
    // late, with lights already read.
    v.Changed("failure after a light", [](qln::Model& m) {
        m.lights.push_back({"SUN", "", {}, {1, 1, 1, 1}, 2, 1, 0, 0, {}});
        m.lights.push_back({"LAMP", "", {}, {1, 1, 1, 1}, 0, 1, 1, 50, {}});
        m.endChunk = false;
    });
    v.Changed("failure after a camera", [](qln::Model& m) {
        m.cameras.push_back({"CAM", "", {}, 0, 1, {}});
        m.endChunk = false;
    });
    v.Changed("vertex not a number", [](qln::Model& m) { m.objects[0].vertices[1].y = kNaN; });
    v.Changed("texture coordinate infinite", [](qln::Model& m) { m.objects[1].polygons[0].uv[2][1] = kInfinity; });
    v.Changed("light colour not a number", [](qln::Model& m) {
        m.lights.push_back({"SUN", "", {}, {1, kNaN, 1, 1}, 2, 1, 0, 0, {}});
    });
    v.Copied("second header", qln::kHeader, qln::kObject);
    // The copy goes inside the first object, whose length grows with it, leaving the duplicate
    // list as the only thing wrong.
    v.Copied("second polygon list", qln::kPolygonList, qln::kTransform, qln::kObject);
    v.Copied("keys without a track", qln::kKeys, qln::kObject);
    {
        std::string b = bytes;
        // The length 12 is passed because the literal contains zeros, and the split before D stops
        // the hex escape from swallowing it. The chunk's length field, 0x0C, covers all twelve
        // bytes, so only its place is wrong.
        b.insert(0, std::string("\x00\x50\x0C\x00\x00\x00" "D\0\0" "\0\0\0", 12));
        v.out.push_back({"chunk before the header", b});
    }
    return v.out;
}
