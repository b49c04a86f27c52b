/*
 * Turns a Model into the bytes of a QLN file and builds small sample models by program. Write
 * sends the model's parts through the Write... helpers in a fixed order, and these append to one
 * shared Out buffer, which nests chunks and fills in their lengths. Version, animationOnly and the
 * optional fields of the model decide which fields and chunks appear. The builders at the end
 * return plain Model values and write nothing themselves; those with solid boxes share AddBox.
 */
#include "tools/qln/QlnWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/byteorder.h"

namespace qln {

namespace {

// Little-endian fields and nested chunks whose lengths are filled on close.
class Out {
public:
    // Remembers where the chunk starts and leaves a zero length after the id. Offsets are kept
    // rather than pointers because the buffer may move as it grows.
    void Begin(std::uint16_t id) {
        open_.push_back(bytes_.size());
        U16(id);
        U32(0);
    }
    void End() {
        // Closes the innermost open chunk, so each Begin needs its End in reverse order, and an
        // End without a Begin would read an empty stack. The length sits 2 bytes in, after the id,
        // and counts the 6 header bytes and nested chunks: a chunk without content gets 6.
        const std::size_t start = open_.back();
        open_.pop_back();
        const auto length = static_cast<std::uint32_t>(bytes_.size() - start);
        plat::StoreU32(bytes_.data() + start + 2, length);
    }
    void U8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) { plat::AppendU16(bytes_, v); }
    void U32(std::uint32_t v) { plat::AppendU32(bytes_, v); }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v) { plat::AppendF32(bytes_, v); }
    // Strings carry no length, just a closing zero, so a name must not contain a zero byte. An
    // empty name is that one byte.
    void Str(const std::string& s) {
        bytes_ += s;
        U8(0);
    }
    void Vec(const Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    // Stored w first, with w negated.
    void Rot(const Quat& q) {
        // Quat holds x, y, z, w, so no rotation, {0, 0, 0, 1}, goes out as -1, 0, 0, 0. As q and
        // -q turn alike, negating w alone stores the inverse rotation; a reader has to undo the
        // sign.
        F32(-q.w);
        F32(q.x);
        F32(q.y);
        F32(q.z);
    }
    void Xform(const Transform& t) {
        Rot(t.rotationA);
        Vec(t.translationA);
        Rot(t.rotationB);
        Vec(t.translationB);
    }
    void Vectors(std::uint16_t id, const std::vector<Vec3>& list) {
        Begin(id);
        U32(static_cast<std::uint32_t>(list.size()));
        for (const Vec3& v : list) Vec(v);
        End();
    }
    // Moves the buffer out, so this is the last call on an Out; a chunk still open would keep its
    // length of 0.
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
    std::vector<std::size_t> open_;
};

std::uint32_t Size(std::size_t n) { return static_cast<std::uint32_t>(n); }

// Totals come from the objects' lists, not from the vertexCount and faceCount overrides, which
// affect the object chunks alone. The longest key list sets the last frame.
void WriteHeader(Out& out, const Model& m) {
    std::uint32_t keys = 0, animated = 0, vertices = 0, faces = 0;
    for (const Object& o : m.objects) {
        keys = std::max(keys, Size(o.keys.size()));
        animated += o.keys.empty() ? 0 : 1;
        vertices += Size(o.vertices.size());
        faces += Size(o.polygons.size());
    }
    out.Begin(kHeader);
    out.Str(m.tag);
    out.U32(m.version);
    // The last frame is an index: 10 keys give 9. The test for zero keeps the unsigned keys - 1
    // from wrapping to 4294967295 in a model without keys.
    out.U32(m.lastFrame.value_or(keys ? keys - 1 : 0));
    out.U32(m.fps);
    for (std::uint32_t count : {Size(m.lights.size()), Size(m.cameras.size()), Size(m.objects.size()),
                                Size(m.dummies.size()), vertices, faces, Size(m.materials.size())})
        out.U32(count);
    if (m.version >= 110) out.U32(m.animatedObjects.value_or(animated));
    out.End();
}

void WriteMaterials(Out& out, const Model& m) {
    out.Begin(kMaterialList);
    out.U32(Size(m.materials.size()));
    for (const Material& mat : m.materials) {
        out.Begin(kMaterial);
        out.I32(mat.number);
        out.Str(mat.name);
        for (float c : mat.diffuse) out.F32(c);
        out.U32(0);
        // The flag announces the texture chunk nested in the material, so the two must depend on
        // the same test.
        out.U32(mat.texture ? 1 : 0);
        if (mat.texture) {
            out.Begin(kTexture);
            out.Str(*mat.texture);
            out.U32(0);
            out.End();
        }
        out.End();
    }
    out.End();
}

void WriteObject(Out& out, const Model& m, const Object& o) {
    out.Begin(kObject);
    out.Str(o.name);
    out.Str(o.parent);
    out.Vec(o.pivot);
    // These fields have no id of their own, so a reader can tell their presence just from the
    // version in the header. The tests here must agree with that number.
    if (m.version >= 310) {
        out.Vec(o.min);
        out.Vec(o.max);
    }
    if (m.version >= 420) out.U32(0);
    // An override changes the count stated here, while the list chunks below still write their
    // real sizes. Both counts are written for an animation too, although its lists are left out.
    out.U32(o.vertexCount.value_or(Size(o.vertices.size())));
    out.U32(o.faceCount.value_or(Size(o.polygons.size())));
    if (!m.animationOnly) {
        out.Vectors(kVertexList, o.vertices);
        out.Begin(kPolygonList);
        out.U32(Size(o.polygons.size()));
        for (const Polygon& p : o.polygons) {
            // A polygon takes 40 bytes: three corner indices, the material number and three pairs
            // of texture coordinates.
            for (std::uint32_t c : p.corner) out.U32(c);
            out.I32(p.material);
            for (const auto& uv : p.uv) {
                out.F32(uv[0]);
                out.F32(uv[1]);
            }
        }
        out.End();
        if (!o.vertexNormals.empty()) out.Vectors(kVertexNormals, o.vertexNormals);
        if (!o.faceNormals.empty()) out.Vectors(kFaceNormals, o.faceNormals);
    }
    if (o.transform) {
        out.Begin(kTransform);
        out.Xform(*o.transform);
        out.End();
    }
    if (!m.animationOnly && !o.colours.empty()) {
        out.Begin(kVertexColours);
        out.U32(Size(o.colours.size()));
        for (const auto& c : o.colours)
            for (std::uint8_t b : c) out.U8(b);
        out.End();
    }
    if (!o.keys.empty()) {
        out.Begin(kAnimation);
        out.Begin(kKeys);
        // Stores the index of the last key, not the number of keys: 10 keys give 9, followed by
        // all 10. The enclosing test for an empty list keeps the subtraction from wrapping.
        out.U32(Size(o.keys.size() - 1));
        for (const Key& k : o.keys) {
            out.Rot(k.rotation);
            out.Vec(k.translation);
        }
        out.End();
        out.End();
    }
    out.End();
}

// All groups share one chunk behind a count, unlike lights, cameras and dummies, which get a chunk
// each. first and count name a run of the object's vertices.
void WriteGroups(Out& out, const Model& m) {
    out.Begin(kVertexGroups);
    out.U32(Size(m.groups.size()));
    for (const VertexGroup& g : m.groups) {
        out.Str(g.name);
        out.Str(g.parent);
        out.U32(g.first);
        out.U32(g.count);
        out.Xform(g.transform);
    }
    out.End();
}

void WriteLight(Out& out, const Light& l) {
    out.Begin(kLight);
    out.Str(l.name);
    out.Str(l.target);
    out.Vec(l.position);
    for (float c : l.colour) out.F32(c);
    out.U32(l.type);
    out.U32(l.status);
    // The tail depends on the type: 0 adds two radii, 1 a target position, and other values end
    // after the status.
    if (l.type == 0) {
        out.F32(l.radiusA);
        out.F32(l.radiusB);
    } else if (l.type == 1) {
        out.Vec(l.targetPosition);
    }
    out.End();
}

void WriteCamera(Out& out, const Camera& c) {
    out.Begin(kCamera);
    out.Str(c.name);
    out.Str(c.target);
    out.Vec(c.position);
    out.F32(c.roll);
    out.F32(c.fov);
    out.Vec(c.targetPosition);
    out.End();
}

void WriteDummy(Out& out, const Model& m, const Dummy& d) {
    out.Begin(kDummy);
    out.Str(d.name);
    out.Str(d.parent);
    out.Vec(d.position);
    if (m.version >= 400) out.Xform(d.transform);
    out.End();
}

// A quaternion holds the sine and cosine of half the angle, hence the division by 2.
Quat AboutY(float angle) { return {0, std::sin(angle / 2), 0, std::cos(angle / 2)}; }

// A box between lo and hi: 8 vertices and 12 faces of one material.
void AddBox(Object& o, Vec3 lo, Vec3 hi, std::int32_t material) {
    // Indices start after the vertices already present, so several boxes can share one object. In
    // a corner's number bit 0 picks x, bit 1 y and bit 2 z from hi: corner 5 is (hi.x, lo.y,
    // hi.z).
    const auto base = Size(o.vertices.size());
    for (int i = 0; i < 8; ++i)
        o.vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    // The corners of each side run so that the right-hand rule gives a normal pointing out of the
    // box. Reordering them would turn faces inwards; both triangles of a side start at its first
    // corner.
    static const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                              {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        o.polygons.push_back({{base + q[0], base + q[1], base + q[2]}, material, {{{0, 0}, {1, 0}, {1, 1}}}});
        o.polygons.push_back({{base + q[0], base + q[2], base + q[3]}, material, {{{0, 0}, {1, 1}, {0, 1}}}});
    }
    // Widens the bounds the object already has, so its starting values stay part of the result.
    o.min = {std::min(o.min.x, lo.x), std::min(o.min.y, lo.y), std::min(o.min.z, lo.z)};
    o.max = {std::max(o.max.x, hi.x), std::max(o.max.y, hi.y), std::max(o.max.z, hi.z)};
}

}  // namespace

// Top-level chunks follow one another unnested: header, materials, objects, groups, lights,
// cameras, dummies and the optional end chunk. An animation drops its materials even if the model
// has some.
std::string Write(const Model& m) {
    Out out;
    WriteHeader(out, m);
    if (!m.animationOnly && !m.materials.empty()) WriteMaterials(out, m);
    for (const Object& o : m.objects) WriteObject(out, m, o);
    if (!m.groups.empty()) WriteGroups(out, m);
    for (const Light& l : m.lights) WriteLight(out, l);
    for (const Camera& c : m.cameras) WriteCamera(out, c);
    for (const Dummy& d : m.dummies) WriteDummy(out, m, d);
    if (m.endChunk) {
        out.Begin(kEnd);
        out.End();
    }
    return out.Take();
}

// Replaces an existing file. Missing folders are not created, so a path below one gives false.
bool WriteFile(const Model& model, const std::string& path) {
    const std::string bytes = Write(model);
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

Dummy DummyAt(const std::string& name, float x, float y, float z) {
    Dummy d;
    d.name = name;
    d.position = {x, y, z};
    // The place is stored in both translations as well, since files from version 400 on carry the
    // transform beside the position.
    d.transform.translationA = d.transform.translationB = {x, y, z};
    return d;
}

Model TexturedCube(const std::string& texture) {
    Model m;
    Material mat{0, "CUBE", {1, 1, 1, 1}, {}};
    // With an empty name the optional stays unset, so the material is written with flag 0 and no
    // texture chunk.
    if (!texture.empty()) mat.texture = texture;
    m.materials.push_back(mat);
    Object o;
    o.name = "CUBE";
    AddBox(o, {-1, -1, -1}, {1, 1, 1}, 0);
    o.transform = Transform{};
    m.objects.push_back(o);
    return m;
}

Model ParentAndChild() {
    Model m;
    m.materials.push_back({0, "PLAIN", {1, 1, 1, 1}, {}});
    Object base, top;
    base.name = "BASE";
    AddBox(base, {-2, 0, -2}, {2, 1, 2}, 0);
    base.transform = Transform{{}, {0, 0, 0}, {}, {0, 0, 0}};
    top.name = "TOP";
    top.parent = "BASE";
    AddBox(top, {-1, 1, -1}, {1, 2, 1}, 0);
    top.transform = Transform{{}, {0, 1, 0}, {}, {0, 1, 0}};
    m.objects.push_back(base);
    m.objects.push_back(top);
    return m;
}

// Builds a square tube with a chain of bones. Three segments make 4 rings, 16 vertices and 24
// faces, and the groups take vertices 0-7, 8-11 and 12-15, so each vertex belongs to exactly one
// bone.
Model SkinnedStrip(int segments) {
    Model m;
    m.materials.push_back({0, "SKIN", {1, 1, 1, 1}, {}});
    Object o;
    o.name = "BODY";
    // Ring j stands at y = j; group i owns ring i + 1 (group 0 also ring 0). A
    // bone's vertices are stored in its own frame: bone i stands at y = i, so
    // the rings of bones after the first lie at y = 1 in the file.
    for (int j = 0; j <= segments; ++j)
        for (int k = 0; k < 4; ++k)
            o.vertices.push_back({k & 1 ? 0.5f : -0.5f, j > 1 ? 1.0f : static_cast<float>(j), k & 2 ? 0.5f : -0.5f});
    for (int j = 0; j < segments; ++j) {
        // Bit 0 of a ring's corner picks x and bit 1 z, so counting 0 to 3 zigzags; the pairs go
        // round the edge as 0, 1, 3, 2. Adding 4 reaches the same corner one ring up.
        static const int sides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
        for (const auto& s : sides) {
            const auto a = Size(4 * j + s[0]), b = Size(4 * j + s[1]);
            o.polygons.push_back({{a, b, b + 4}, 0, {}});
            o.polygons.push_back({{a, b + 4, a + 4}, 0, {}});
        }
    }
    // The bounds describe the assembled strip, up to y = segments, although the stored y values do
    // not pass 1.
    o.min = {-0.5f, 0, -0.5f};
    o.max = {0.5f, static_cast<float>(segments), 0.5f};
    o.transform = Transform{};
    m.objects.push_back(o);
    for (int i = 0; i < segments; ++i) {
        VertexGroup g;
        g.name = "BONE" + std::to_string(i);
        if (i) g.parent = "BONE" + std::to_string(i - 1);
        g.first = i ? Size(4 * (i + 1)) : 0;
        g.count = i ? 4 : 8;
        // Bone 0 stands at the origin, each child one unit above its parent.
        g.transform.translationB = {0, i ? 1.0f : 0.0f, 0};
        m.groups.push_back(g);
    }
    return m;
}

Model ManyMaterials(int count) {
    Model m;
    // A mesh draws at most 16 materials: the panels fill meshes of 16.
    constexpr int kPerMesh = 16;
    for (int i = 0; i < count; ++i) {
        // Starts a new object at 0, 16, 32 and so on. With count 20, PANELS0 takes materials 0-15
        // and PANELS1 16-19, with x from 16 to 20. Vertex indices restart in each object while
        // material numbers run on.
        if (i % kPerMesh == 0) {
            Object o;
            o.name = "PANELS" + std::to_string(i / kPerMesh);
            o.transform = Transform{};
            m.objects.push_back(o);
        }
        Object& o = m.objects.back();
        const std::string n = "MAT" + std::to_string(i);
        m.materials.push_back({i, n, {1, 1, 1, 1}, "TEXTURES\\" + n + ".TGA"});
        const auto b = Size(o.vertices.size());
        const float x = static_cast<float>(i);
        o.vertices.insert(o.vertices.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
        o.polygons.push_back({{b, b + 1, b + 2}, i, {{{0, 0}, {1, 0}, {1, 1}}}});
        o.polygons.push_back({{b, b + 2, b + 3}, i, {{{0, 0}, {1, 1}, {0, 1}}}});
        o.min = {static_cast<float>(i / kPerMesh * kPerMesh), 0, 0};
        o.max = {x + 1, 1, 0};
    }
    return m;
}

// Builds a sphere of rings + 1 rows of sides vertices; 8 rings of 12 give 108 vertices and 192
// faces. rings must be at least 1, as phi is divided by it. The vertices of the first and last row
// meet at the poles, so one triangle of each pair there has no area.
Model Blob(const std::string& name, int rings, int sides, float radius) {
    Model m;
    m.materials.push_back({0, name, {1, 1, 1, 1}, {}});
    Object o;
    o.name = name;
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r) {
        const float phi = pi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s < sides; ++s) {
            const float theta = 2 * pi * static_cast<float>(s) / static_cast<float>(sides);
            o.vertices.push_back({radius * std::sin(phi) * std::cos(theta), radius * std::cos(phi),
                                  radius * std::sin(phi) * std::sin(theta)});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            // The remainder joins the last side back to the first; c and d are the same two
            // columns one row further on.
            const auto a = Size(r * sides + s), b = Size(r * sides + (s + 1) % sides);
            const auto c = a + Size(sides), d = b + Size(sides);
            o.polygons.push_back({{a, b, d}, 0, {}});
            o.polygons.push_back({{a, d, c}, 0, {}});
        }
    o.min = {-radius, -radius, -radius};
    o.max = {radius, radius, radius};
    o.transform = Transform{};
    m.objects.push_back(o);
    return m;
}

Model BoxMan(float height) {
    Model m;
    m.materials.push_back({0, "BOXMAN", {1, 1, 1, 1}, {}});
    Object o;
    o.name = "BOXMAN";
    // Inverted bounds make the first AddBox set them outright; the others then widen them.
    o.min = {1e9f, 1e9f, 1e9f};
    o.max = {-1e9f, -1e9f, -1e9f};
    const float u = height / 8;  // a head is an eighth of the height
    AddBox(o, {-u, 0, -u / 2}, {-u / 4, 4 * u, u / 2}, 0);        // left leg
    AddBox(o, {u / 4, 0, -u / 2}, {u, 4 * u, u / 2}, 0);          // right leg
    AddBox(o, {-1.25f * u, 4 * u, -u / 2}, {1.25f * u, 7 * u, u / 2}, 0);  // body
    AddBox(o, {-2 * u, 4.5f * u, -u / 3}, {-1.25f * u, 7 * u, u / 3}, 0);  // arms
    AddBox(o, {1.25f * u, 4.5f * u, -u / 3}, {2 * u, 7 * u, u / 3}, 0);
    AddBox(o, {-u / 2, 7 * u, -u / 2}, {u / 2, 8 * u, u / 2}, 0);  // head
    o.transform = Transform{};
    m.objects.push_back(o);
    return m;
}

Model Room(float size) {
    Model m;
    m.materials = {{0, "FLOOR", {1, 1, 1, 1}, {}}, {1, "WALL", {1, 1, 1, 1}, {}}, {2, "PILLAR", {1, 1, 1, 1}, {}}};
    const float h = size / 2, wall = 4, thick = 0.5f;
    Object floor, walls, pillars;
    floor.name = "FLOOR";
    AddBox(floor, {-h, -thick, -h}, {h, 0, h}, 0);
    walls.name = "WALLS";
    AddBox(walls, {-h, 0, -h}, {h, wall, -h + thick}, 1);
    AddBox(walls, {-h, 0, h - thick}, {h, wall, h}, 1);
    AddBox(walls, {-h, 0, -h}, {-h + thick, wall, h}, 1);
    AddBox(walls, {h - thick, 0, -h}, {h, wall, h}, 1);
    pillars.name = "PILLARS";
    // Pillars stand 10 apart, starting 10 in from the edge: size 40 gives -10, 0 and 10 on both
    // axes, so nine. At size 10 or less there are none, and PILLARS is still added without faces.
    for (float x = -h + 10; x < h; x += 10)
        for (float z = -h + 10; z < h; z += 10) AddBox(pillars, {x - 0.5f, 0, z - 0.5f}, {x + 0.5f, wall, z + 0.5f}, 2);
    // push_back copies the object, so the boxes and the transform have to be in place before it.
    for (Object* o : {&floor, &walls, &pillars}) {
        o->transform = Transform{};
        m.objects.push_back(*o);
    }
    return m;
}

// Names, parents and the one-unit step between bones match the groups of SkinnedStrip, so the keys
// fit that model when bones equals its segments.
Model BendAnimation(int bones, int frames) {
    Model m;
    m.animationOnly = true;
    for (int i = 0; i < bones; ++i) {
        Object o;
        o.name = "BONE" + std::to_string(i);
        if (i) o.parent = "BONE" + std::to_string(i - 1);
        o.transform = Transform{};
        for (int f = 0; f < frames; ++f) {
            // One sine period over the frames: of 8, frame 2 bends by the full 0.2 radians and
            // frame 6 by -0.2. Frame 8 would equal frame 0 and is left out, so a loop repeats no
            // key. Bone 0 stays still.
            const float angle = i ? 0.2f * std::sin(6.2831853f * static_cast<float>(f) / static_cast<float>(frames)) : 0.0f;
            o.keys.push_back({{0, 0, std::sin(angle / 2), std::cos(angle / 2)}, {0, i ? 1.0f : 0.0f, 0}});
        }
        m.objects.push_back(o);
    }
    return m;
}

Model TurningAnimation(int tracks, int frames) {
    Model m;
    m.animationOnly = true;
    for (int i = 0; i < tracks; ++i) {
        Object o;
        o.name = "TRACK" + std::to_string(i);
        if (i) o.parent = "TRACK" + std::to_string(i - 1);
        o.max = {1, 1, 1};
        // The optional must hold a Transform before the next line reaches into it.
        o.transform = Transform{};
        o.transform->translationB = {0, static_cast<float>(i), 0};
        for (int f = 0; f < frames; ++f)
            o.keys.push_back({AboutY(0.1f * static_cast<float>((i + 1) * f)),
                              {static_cast<float>(f), static_cast<float>(i), 0}});
        m.objects.push_back(o);
    }
    return m;
}

}  // namespace qln
