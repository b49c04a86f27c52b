// The QLN model and animation readers.

#include "Orvane/ComplexQln.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <iterator>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Lights.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/PackedFile.h"
#include "Orvane/Ident.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "platform/byteorder.h"

namespace {

// Reads chunked QLN files into two results: an animation record, or a model filled with meshes,
// materials, lights, cameras and optional tracks. Both readers loop on QlnStream::Next, pick a
// handler by chunk id and keep what later chunks need in a per-read struct, so chunk order
// matters: an object comes before its lists, transform and tracks, and a parent before its
// children. The stream remembers its first failure, after which reads yield zeros and the loop
// stops. Clean-up or finishing then runs once, after the loop. Material numbers and vertex groups
// pass through globals that a model read resets at its start.
constexpr int kNameSize = 1024;        // names read into working buffers, NUL included
constexpr int kObjectNameSize = 2048;  // object and dummy names
// A key is a rotation of four floats and a translation of three, so 7 * 4 = 28 bytes.
constexpr std::uint32_t kKeyBytes = 28;

// The two warning lines of an old version: what is supported (or nothing), then
// a line of stars under it.
void LogObsolete(const char* supported, int stars) {
    const std::string line18(18, '*'), line12(12, '*');
    LogPrintf("\n\n%s VERSION OBSOLETA:%s %s", line18.c_str(), supported, line12.c_str());
    // The star count matches the text above it: "VERSION OBSOLETA:" has 17 characters and the
    // supported text 40, hence the 57 passed for those messages.
    LogPrintf("\n%s %s %s", line18.c_str(), std::string(static_cast<std::size_t>(stars), '*').c_str(), line12.c_str());
}

}  // namespace

// ---- Stream ----------------------------------------------------------------------

std::uint16_t QlnStream::Next(CHUNK* chunk) {
    if (bad_) return 0;
    // Enclosing chunks that end at or before the read position are finished and leave the stack.
    // This is how a chunk that was entered gets closed, with no matching call from the readers.
    const std::uint32_t at = PFTell(stream_);
    while (depth_ > 0 && at >= open_[depth_ - 1]) --depth_;
    // The stack keeps just the end of an enclosing chunk, so the parent is described as running
    // from 0 to that end. At depth 0 there is no parent to hold the new chunk to.
    CHUNK parent{};
    if (depth_ > 0) {
        parent.end = open_[depth_ - 1];
        parent.start = 0;
        parent.length = parent.end;
    }
    const std::uint16_t id = ReadChunkHeaderIn(chunk, depth_ > 0 ? &parent : nullptr, stream_);
    // Fields read next are checked against this chunk even if the caller does not enter it.
    limit_ = chunk->end;
    return id;
}

// Opens a chunk so that its fields, and the chunks nested after them, can be read. A handler has
// to consume the fields in full or call Skip, because Next takes whatever follows as a chunk
// header.
void QlnStream::Enter(const CHUNK& chunk) {
    if (depth_ == kMaxDepth) {
        Fail("chunks nested too deep");
        return;
    }
    open_[depth_++] = chunk.end;
    limit_ = chunk.end;
}

// Works on a chunk that was entered as well as on one that was not. An entered chunk has its own
// end on the stack, so the loop pops it, together with inner chunks left open and outer ones that
// end at the same byte.
void QlnStream::Skip(const CHUNK& chunk) {
    SkipChunk(&chunk, stream_);
    while (depth_ > 0 && chunk.end >= open_[depth_ - 1]) --depth_;
}

// Logs the first failure and no later one, since those are mostly its consequences. The mark is
// not cleared again, so callers can read a run of fields and test Bad once at the end.
void QlnStream::Fail(const char* why) {
    if (!bad_) LogPrintf("\nQLN --> %s at %u", why, PFTell(stream_));
    bad_ = true;
}

// Base of the field readers: it delivers n bytes or marks the stream bad.
bool QlnStream::Take(void* out, std::size_t n) {
    if (bad_) return false;
    const std::uint32_t at = PFTell(stream_);
    // Testing at > limit_ first keeps the unsigned subtraction from wrapping. With at = 100 and
    // limit_ = 103, a 4-byte field fails because 3 < 4; with limit_ = 104 it passes.
    if (at > limit_ || limit_ - at < n || PFRead(out, 1, n, stream_) != n) {
        Fail("field runs past its chunk");
        return false;
    }
    return true;
}

std::uint32_t QlnStream::U32() {
    std::uint8_t b[4] = {};
    if (!Take(b, 4)) return 0;
    return plat::LoadU32(b);
}

// Infinities and NaN in the file fail the read here, so the vectors, rotations and colours built
// on this hold finite numbers. A failed read gives bits of zero, which is 0.0f.
float QlnStream::F32() {
    const std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) {
        Fail("number not finite");
        return 0.0f;
    }
    return f;
}

VECTOR QlnStream::Vec() {
    // Separate declarators are evaluated left to right, which keeps the reads in file order. As
    // arguments of one function call their order would be unspecified.
    const float x = F32(), y = F32(), z = F32();
    return {x, y, z};
}

// The file stores w first, and w is negated on the way in. For a unit quaternion that is the
// inverse rotation: (w 0.707, x 0.707), a turn of 90 degrees about x, becomes x 0.707, w -0.707, a
// turn of -90 degrees.
QUATERNION QlnStream::Rot() {
    const float w = F32(), x = F32(), y = F32(), z = F32();
    return {x, y, z, -w};
}

// Copies up to and including the NUL. The size counts that NUL, so a 1024-byte buffer takes names
// of up to 1023 characters. A failed or overlong name leaves an empty string, so the buffer is
// terminated on each way out.
void QlnStream::Str(char* buffer, std::size_t size) {
    buffer[0] = 0;
    for (std::size_t i = 0; i < size; ++i) {
        char c;
        if (!Take(&c, 1)) {
            buffer[0] = 0;
            return;
        }
        buffer[i] = c;
        if (c == 0) return;
    }
    buffer[0] = 0;
    Fail("name longer than its buffer");
}

void QlnStream::Bytes(std::uint8_t* out, std::size_t n) {
    // A read that fails part way may have written some bytes; clearing them gives the caller
    // zeros, as the other field readers do.
    if (!Take(out, n)) std::memset(out, 0, n);
}

// Two rotation and translation pairs, 2 * 28 = 56 bytes. The readers build world matrices from
// pair A and local matrices from pair B.
void QlnTransform::Read(QlnStream& in) {
    rotationA = in.Rot();
    translationA = in.Vec();
    rotationB = in.Rot();
    translationB = in.Vec();
}

MATRIX QlnTransform::Matrix(const QUATERNION& rotation, const VECTOR& translation) {
    MATRIX m;
    QuatToMatrix(rotation.x, rotation.y, rotation.z, rotation.w, m);
    m.SetTranslation(translation);
    return m;
}

// ---- Parts shared by the two readers ------------------------------------------

namespace {

// Tells which sort of node the latest node chunk opened. Transform and animation chunks carry no
// such mark, so their handlers consult this to keep a dummy's or light's data off the last object.
enum class NodeKind { None, Object, Dummy, Camera, Light };

struct HeaderFields {
    std::uint32_t version = 0;
    // Index of the last frame, so the number of frames is one more.
    std::uint32_t lastFrame = 0;
    std::uint32_t animated = 0;  // tracks of the animation
};

// Reads a header chunk's fields after its tag check and logs them (the seven
// counts only with logCounts); false for a tag that is neither "QLN" nor "HSC"
// or a header cut short.
bool ReadHeader(QlnStream& in, bool logCounts, HeaderFields& h) {
    char tag[kNameSize];
    in.Str(tag, sizeof tag);
    if (in.Bad()) return false;
    if (std::strcmp(tag, "QLN") != 0 && std::strcmp(tag, "HSC") != 0) {
        in.Fail("not a QLN file");
        return false;
    }
    h.version = in.U32();
    h.lastFrame = in.U32();
    LogPrintf("\nHeader found:");
    // The version is stored in hundredths: 420 is logged as 4.20, and the comparisons elsewhere
    // use the same scale.
    LogPrintf("\n\tVersion: %f", h.version * 0.01);
    LogPrintf("\nFPS: %d", static_cast<int>(in.U32()));
    static const char* const kCounts[7] = {"\nLights: %d",   "\nCameras: %d", "\nObjects: %d",  "\nHelpers: %d",
                                           "\nVertexes: %d", "\nFaces: %d",   "\nMaterials: %d"};
    for (const char* format : kCounts) {
        // The counts are read even when they are not logged, because the track count behind them
        // is found by position.
        const auto n = static_cast<int>(in.U32());
        if (logCounts) LogPrintf(format, n);
    }
    // Headers below version 1.10 have no track count; zero makes CreateRecord create nothing.
    h.animated = h.version >= 110 ? in.U32() : 0;
    if (in.Bad()) return false;
    LogPrintf("\n\tAnimated objects: %d", static_cast<int>(h.animated));
    LogPrintf("\n\tAnimation frames: %d", static_cast<int>(h.lastFrame + 1));
    return true;
}

// Creates the record a header asks for (none when it has no tracks or no
// frames). Every key of the promised tracks takes file bytes, so a header
// promising more than the file could hold is refused before anything is
// allocated. False on failure, with the stream marked bad.
bool CreateRecord(QlnStream& in, const HeaderFields& h, const char* name, std::uint32_t fileSize,
                  ANIMATION*& record) {
    // Computed in 64 bits so that a last frame of 0xFFFFFFFF gives 2^32 rather than wrapping to 0.
    // The next line treats that value as "no frames".
    const std::uint64_t frames = static_cast<std::uint64_t>(h.lastFrame) + 1;
    if (h.animated == 0 || frames > 0xFFFFFFFFu) return true;
    // The first two limits keep the product well inside 64 bits. For 10 tracks of 101 frames the
    // keys alone need 10 * 101 * 28 = 28280 bytes, so a file of 20000 bytes is refused.
    if (h.animated > 0x10000 || frames > 0x100000 || h.animated * frames * kKeyBytes > fileSize) {
        in.Fail("animation larger than the file");
        return false;
    }
    record = MemNew<ANIMATION>(__FILE__, __LINE__);
    // When Create fails, the record stays in the caller's pointer, and the reader's failure path
    // passes it to DestroyRecord.
    if (!record || !record->Create(name, static_cast<int>(frames), static_cast<int>(h.animated))) {
        in.Fail("animation record not created");
        return false;
    }
    return true;
}

// Releases the contents before the record itself and clears the caller's pointer, so a second call
// does nothing.
void DestroyRecord(ANIMATION*& record) {
    if (!record) return;
    record->Free();
    MemDelete(record);
    record = nullptr;
}

// Fills the track of an animation chunk; false when the file has more
// animation chunks than the header promised tracks.
bool StartTrack(QlnStream& in, ANIMATION* record, int trackIndex, const char* name, AnimTrack* parent,
                const MATRIX& world, const MATRIX& local, const VECTOR& min, const VECTOR& max) {
    // Track indexes start at 0: with three promised tracks, a fourth animation chunk arrives with
    // index 3 and is refused.
    if (trackIndex >= record->trackCount) {
        in.Fail("more tracks than the header promised");
        return false;
    }
    AnimTrack& track = record->tracks[trackIndex];
    // The track owns its name, so the previous one is released before the copy replaces it.
    StrFree(&track.name);
    track.name = StrDup(name ? name : "");
    track.parent = parent;
    track.worldMatrix = world;
    track.localMatrix = local;
    track.min = min;
    track.max = max;
    return true;
}

// Reads a key chunk into the track filled last; skipped without a record.
void ReadKeys(QlnStream& in, const CHUNK& c, ANIMATION* record, int trackIndex) {
    if (!record) return in.Skip(c);
    in.Enter(c);
    // The file stores the index of the last key, so 100 means 101 keys. The 64-bit sum keeps
    // 0xFFFFFFFF from wrapping to 0, and the frame check below then rejects it.
    const std::uint64_t count = static_cast<std::uint64_t>(in.U32()) + 1;
    if (in.Bad()) return;
    // The index is the one set by the last animation chunk, so keys that come before such a chunk
    // have no track to go to.
    if (trackIndex < 0 || trackIndex >= record->trackCount) return in.Fail("keys without a track");
    // Fewer keys than frames are accepted; more would run past the track's key array.
    if (count > static_cast<std::uint64_t>(record->frameCount)) return in.Fail("more keys than frames");
    LogPrintf("\n\tRotations list (%d) ", static_cast<int>(count));
    AnimTrack& track = record->tracks[trackIndex];
    for (std::uint64_t k = 0; k < count && !in.Bad(); ++k) {
        track.keys[k].rotation = in.Rot();
        track.keys[k].translation = in.Vec();
    }
    // The count is at least 1, so the first key has been handled by now; its distance from the
    // parent becomes the track's length.
    track.length = track.keys[0].translation.Length();
}

void LogTransformKeys(const QlnTransform& t) {
    // Prints -w to undo the sign change made by Rot, so the log shows the value stored in the
    // file.
    LogPrintf("\n\tRotation key (%.3f %.3f %.3f (%.3f)) ", t.rotationB.x, t.rotationB.y, t.rotationB.z, -t.rotationB.w);
    LogPrintf("\n\tTranslation key (%.3f %.3f %.3f) ", t.translationB.x, t.translationB.y, t.translationB.z);
}

// The stream of a file on the search path; logs and gives null when it does not open.
PFSTREAM* OpenQln(const char* fileName) {
    // A null file name is treated like a file that does not open.
    PFSTREAM* stream = fileName ? SearchPath.OpenFile(fileName, "rb") : nullptr;
    if (!stream) LogPrintf("\n\nError file open %s", fileName ? fileName : "");
    return stream;
}

}  // namespace

// ---- Animation files -------------------------------------------------------------

namespace {

// What an animation read keeps between chunks.
struct AnimationRead {
    QlnStream& in;
    const char* title;
    std::uint32_t fileSize;
    // Not released by the destructor: ReadQLNAnimation either returns the record to its caller or
    // destroys it.
    ANIMATION* record = nullptr;
    bool headerSeen = false;
    std::uint32_t version = 0;
    // Starts at -1 because the animation handler increments it before use, giving the first chunk
    // index 0.
    int trackIndex = -1;
    NodeKind kind = NodeKind::None;
    // Owned copy of the last object's name, kept because the animation chunk that needs it comes
    // later.
    char* currentName = nullptr;
    VECTOR min{0, 0, 0}, max{0, 0, 0};
    AnimTrack* parentTrack = nullptr;
    MATRIX worldMatrix, localMatrix;

    AnimationRead(QlnStream& stream, const char* fileTitle, std::uint32_t size)
        : in(stream), title(fileTitle), fileSize(size) {}
    ~AnimationRead() { StrFree(&currentName); }

    void Header();
    void Object();
    void Transform();
    void Animation(const CHUNK& c);
};

void AnimationRead::Header() {
    // A second header would create another record over the first one and lose it.
    if (headerSeen) return in.Fail("second header");
    headerSeen = true;
    HeaderFields h;
    if (!ReadHeader(in, false, h)) return;
    version = h.version;
    // Old versions get a warning here and are still read, while the model reader refuses those
    // below 3.10.
    if (version < 400) LogObsolete(" SOLO SOPORTADA VERSION 4.0 Y SUPERIORES", 57);
    // The result can be ignored: a failure has marked the stream bad, which ends the chunk loop.
    CreateRecord(in, h, title, fileSize, record);
}

void AnimationRead::Object() {
    kind = NodeKind::Object;
    char name[kObjectNameSize], parent[kObjectNameSize];
    in.Str(name, sizeof name);
    in.Str(parent, sizeof parent);
    const VECTOR pivot = in.Vec();
    if (in.Bad()) return;
    StrFree(&currentName);
    currentName = StrDup(name);
    LogPrintf("\n\tObject found: %s", name);
    LogPrintf("\n\tParent Object: %s", parent);
    LogPrintf("\n\t\tPivot: %f %f %f", pivot.x, pivot.y, pivot.z);
    // The parent is looked up among the tracks filled so far, so it must come earlier in the file.
    // Without a match, or without a record, the track is treated as having no parent.
    parentTrack = parent[0] && record ? FindAnimationRecord(record, parent) : nullptr;
    if (version >= 310) {
        min = in.Vec();
        max = in.Vec();
    }
    // Version 4.20 added a field here. It and the vertex and face counts after it are not needed
    // for an animation, but must be consumed so that the next chunk header is found.
    if (version >= 420) in.U32();
    in.U32();
    in.U32();
}

// Remembers the matrices for the animation chunk that follows. Transforms of other node kinds are
// read and dropped, leaving the last object's matrices in place.
void AnimationRead::Transform() {
    LogPrintf("\n\tTransform Matrix to world");
    QlnTransform t;
    t.Read(in);
    if (in.Bad()) return;
    if (kind == NodeKind::Object) {
        worldMatrix = QlnTransform::Matrix(t.rotationA, t.translationA);
        localMatrix = QlnTransform::Matrix(t.rotationB, t.translationB);
        LogTransformKeys(t);
    }
    PrintMatrix43(&localMatrix);
}

void AnimationRead::Animation(const CHUNK& c) {
    LogPrintf("\nList of Keys of ");
    // Counted before the checks, so a skipped chunk uses up an index too and the numbering follows
    // the animation chunks in the file.
    ++trackIndex;
    if (!record || version < 110 || kind != NodeKind::Object) return in.Skip(c);
    // No fields are read from this chunk: entering it lets the loop find the key chunks nested in
    // it, whereas Skip above passes over them as well.
    in.Enter(c);
    LogPrintf("object: %s", currentName ? currentName : "");
    StartTrack(in, record, trackIndex, currentName, parentTrack, worldMatrix, localMatrix, min, max);
}

}  // namespace

// Returns a record that the caller owns, or null when the file does not open, is malformed or
// holds no animation.
ANIMATION* ReadQLNAnimation(const char* fileName) {
    LogPrintf("\n\nLoading .QLN 3D animation: %s", fileName ? fileName : "");
    PFSTREAM* stream = OpenQln(fileName);
    if (!stream) return nullptr;
    char* title = StrFileTitle(fileName);
    QlnStream in(stream);
    AnimationRead read(in, title, PFSize(stream));
    bool ended = false;
    while (!ended && !in.Bad()) {
        CHUNK c;
        switch (in.Next(&c)) {
            case 0: in.Fail("file ends before its end chunk"); break;
            case 0xCABE: in.Enter(c); read.Header(); break;
            case 0x2000: in.Enter(c); read.Object(); break;
            // The closing Skip drops whatever the chunk holds beyond the transform.
            case 0x2500: in.Enter(c); read.Transform(); in.Skip(c); break;
            case 0xF000: read.Animation(c); break;
            case 0xF100: ReadKeys(in, c, read.record, read.trackIndex); break;
            // These nodes are passed over, but their kind is noted so that a transform or
            // animation chunk after them is not taken for the last object's.
            case 0x3000: read.kind = NodeKind::Light; in.Skip(c); break;
            case 0x4000: read.kind = NodeKind::Camera; in.Skip(c); break;
            case 0x5000: read.kind = NodeKind::Dummy; in.Skip(c); break;
            case 0x00FF: ended = true; break;
            default: in.Skip(c); break;
        }
    }
    // The title was needed for creating the record in Header, so it can go once the loop is done.
    StrFree(&title);
    PFClose(stream);
    ANIMATION* record = read.record;
    if (in.Bad()) {
        DestroyRecord(record);
        return nullptr;
    }
    if (!record) {
        LogPrintf("\nWARNING:  ********* ANIMATION WITHOUT CONTENT *********");
        return nullptr;
    }
    // Needs the finished tracks, so it runs after the loop and after failed reads have returned.
    ComputeAnimationLimits(record, 0);
    if (record->trackCount > 0 && record->tracks[0].keys) {
        const VECTOR rest = record->tracks[0].keys[0].translation;
        const float length = rest.Length();
        // A first key at the origin would make the inverse a division by zero, so length 0 counts
        // as 1. A length of 4 gives an inverse of 0.25.
        record->restLength = length == 0.0f ? 1.0f : length;
        record->restLengthInverse = 1.0f / record->restLength;
        record->restVector = rest;
    }
    LogPrintf("\n# -- .QLN 3D animation loaded -- #\n");
    return record;
}

// Without a world there would be no owner for the record, so the file is not even opened.
ANIMATION* LoadQLNAnimation(WORLD* world, const char* fileName) {
    if (!world) return nullptr;
    ANIMATION* record = ReadQLNAnimation(fileName);
    if (record) world->AddAnimation(record);
    return record;
}

// ---- Model files -----------------------------------------------------------------

std::int32_t MaterialNumberTable[kMaterialNumbers];

namespace {

constexpr std::uint32_t kMaxMeshVertices = 65535;
// Three corners and a material number are 16 bytes, and three texture coordinate pairs are 24,
// together 40.
constexpr std::uint32_t kPolygonBytes = 40;
constexpr std::uint32_t kGroupBytes = 2 + 8 + 56;  // two empty names, range, transform

// What a model read keeps between chunks.
struct ModelRead {
    COMPLEX* complex;
    std::uint32_t flags;
    QlnStream& in;
    std::uint32_t fileSize;
    bool headerSeen = false;
    std::uint32_t version = 0;
    NodeKind kind = NodeKind::None;
    OBJECT* current = nullptr;
    // Decides who owns current: until its polygon list is complete the object belongs to this
    // struct, afterwards to the complex.
    bool currentAdded = false;
    ANIMATION* record = nullptr;
    int trackIndex = -1;
    bool faceNormals = false;
    MATLIB* library = nullptr;
    // Number from the latest material chunk. Texture chunks store their slot under it, and it is
    // the upper bound for looking up and sweeping numbers.
    std::int32_t lastMaterialNumber = 0;
    bool alpha = false;
    std::bitset<kMaterialNumbers> numbersSet;  // table entries this load wrote
    CAMERA* previousCamera = nullptr;
    // What this load added to the world, taken back when it fails.
    std::vector<CAMERA*> cameras;
    std::vector<LIGHT*> lights;

    ModelRead(COMPLEX* c, std::uint32_t f, QlnStream& stream, std::uint32_t size)
        : complex(c), flags(f), in(stream), fileSize(size) {
        // The complex's own world comes first, then the active one, then the default library.
        if (complex->world && complex->world->materialLibrary) library = complex->world->materialLibrary;
        else if (ActiveWorld && ActiveWorld->materialLibrary) library = ActiveWorld->materialLibrary;
        else library = DefaultMatLibPtr;
        // Noted before any chunk is read, so that a failed load can put the world's current camera
        // back.
        if (complex->world) previousCamera = complex->world->currentCamera;
    }

    // An object whose polygon list never came belongs to nobody: it is freed.
    void DropUnadded() {
        if (current && !currentAdded) MemDelete(current);
        current = nullptr;
        currentAdded = false;
    }

    void Header();
    void Material();
    void Texture();
    // Inserts a new material named name into the library; its slot, or -1.
    int InsertMaterial(const char* name, bool load);
    void SetNumber(std::int32_t number, int slot);
    void SweepMaterials();
    void Camera();
    void Light(const CHUNK& c);
    // Takes this load's cameras and lights back out of the world.
    void RemoveAdded();
    void Object();
    void VertexList();
    void PolygonList();
    void VectorList(bool faces);
    void Colours();
    void Transform();
    void Groups(const CHUNK& c);
    void Dummy();
    void Animation(const CHUNK& c);
    void Finish();
};

void ModelRead::Header() {
    if (headerSeen) return in.Fail("second header");
    headerSeen = true;
    HeaderFields h;
    if (!ReadHeader(in, true, h)) return;
    version = h.version;
    // Below 3.10 the load stops; from 3.10 up to 3.99 it goes on with a warning.
    if (version < 310) {
        LogObsolete(" SOLO SOPORTADA VERSION 3.1 Y SUPERIORES", 57);
        return in.Fail("version below 3.10");
    }
    if (version < 400) LogObsolete("", 20);
    // With no record, the animation and key chunks later in the file are skipped.
    if (flags & QLN_NOANIMATION) return;
    // The unsigned sum wraps to 0 for 0xFFFFFFFF, the same "no frames" case that CreateRecord lets
    // through without a record.
    if (!complex->world && h.animated && h.lastFrame + 1) {
        LogPrintf("\nQLN --> no world for the animation of %s", complex->name ? complex->name : "");
        return;
    }
    // The world cannot be null when a record was made: without a world, a header with tracks and
    // frames has returned above, and other headers create none.
    if (CreateRecord(in, h, complex->name, fileSize, record) && record) complex->world->AddAnimation(record);
}

void ModelRead::SetNumber(std::int32_t number, int slot) {
    // Numbers outside the table are ignored here, and MaterialSlot answers 0 for them.
    if (number < 0 || number >= kMaterialNumbers) return;
    MaterialNumberTable[number] = slot;
    // The mark separates entries written by this load from the zeros the table was filled with, so
    // the sweep does not touch slot 0 by mistake.
    numbersSet.set(static_cast<std::size_t>(number));
}

int ModelRead::InsertMaterial(const char* name, bool load) {
    MATERIAL* m = MemNew<MATERIAL>(__FILE__, __LINE__);
    if (!m) return -1;
    SmartPtr<MATERIAL> handle(m);
    m->name = StrDup(name);
    // The option bits add up: the texture flag gives 2 and an alpha material 4, so both together
    // pass 6.
    if (load) m->Load(name, ((flags & QLN_TEXTUREOPTION2) ? 2u : 0u) | (alpha ? 4u : 0u));
    // The slot is the one the library gives, wherever its ring placed it.
    const int slot = library->Insert(handle);
    // Lets the caller of ReadQLNModel tell a full library from other failures.
    if (slot < 0) QlnMaterialLibraryFull = true;
    return slot;
}

void ModelRead::Material() {
    const std::int32_t number = in.I32();
    char name[kNameSize];
    in.Str(name, sizeof name);
    float diffuse[4];
    for (float& d : diffuse) d = in.F32();
    in.U32();
    const std::uint32_t textures = in.U32();
    if (in.Bad()) return;
    StrUpper(name);
    // Set before the texture chunks are read, since they carry no material number of their own.
    lastMaterialNumber = number;
    LogPrintf("\n\tMaterial found: %s", name);
    LogPrintf("\n\tdiffuse color: %.3f, %.3f, %.3f, %.3f ", diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
    // A leading '@' in the material name asks for alpha; the flag is kept for the textures that
    // follow.
    alpha = name[0] == '@';
    if (alpha) LogPrintf(" with alpha-channel in textures");
    // With textures announced, the material is left to Texture, which names it after the image
    // file. Here one is created just for materials that have none.
    if (textures != 0) return;
    LogPrintf("\n\tMaterial without texture creating it");
    const int slot = InsertMaterial(name, false);
    if (slot < 0) return in.Fail("material not created");
    SetNumber(number, slot);
}

void ModelRead::Texture() {
    char path[kNameSize];
    in.Str(path, sizeof path);
    in.U32();
    if (in.Bad()) return;
    LogPrintf("\n\t\tTexture found: %s", path);
    char* file = StrFileName(path);
    StrCutExtension(file);
    // The key is the file name without path and extension, so a material already in the library
    // under that name is shared instead of loaded again.
    int slot = library->Find(file);
    if (slot < 0) {
        LogPrintf("\n\t\tEl material %s no esta en la libreria.", file);
        LogPrintf("\n\t\tCreating material");
        slot = InsertMaterial(file, true);
        if (slot < 0) return in.Fail("material not created");
        LogPrintf("\n\t\tCreating material number %d", slot);
    } else {
        LogPrintf("\n\t\tEl material %s esta en la libreria", file);
        LogPrintf("\n\t\tSetting material number %d", slot);
    }
    SetNumber(lastMaterialNumber, slot);
}

// Materials this load put in the table that no mesh took up leave the library.
void ModelRead::SweepMaterials() {
    for (std::int32_t n = 0; n <= lastMaterialNumber && n < kMaterialNumbers; ++n) {
        if (!numbersSet.test(static_cast<std::size_t>(n))) continue;
        const std::int32_t slot = MaterialNumberTable[n];
        // A table entry is used as an array index below, so it is checked against the library's
        // size first.
        if (slot < 0 || slot >= MATLIB::kSlots) continue;
        // This copy holds a reference for the length of the loop body. With the library's own that
        // makes 2, so a count of exactly 2 means nothing else uses the material.
        const SmartPtr<MATERIAL> held = library->slots[slot];
        if (!held.Get()) {
            LogPrintf("\n\nWARNING: REFERENCE TO MATERIAL NULL");
        } else if (held.Count() == 2) {
            library->Remove(slot);
        }
    }
}

void ModelRead::Camera() {
    char name[kNameSize], target[kNameSize];
    in.Str(name, sizeof name);
    in.Str(target, sizeof target);
    const VECTOR position = in.Vec();
    const float roll = in.F32(), fov = in.F32();
    const VECTOR look = in.Vec();
    if (in.Bad()) return;
    StrUpper(name);
    LogPrintf("\n\tCamera found: %s", name);
    // Without a world the camera is read and logged but not created.
    if (!complex->world) return;
    CAMERA* c = complex->world->NewCamera(position, look);
    if (!c) return in.Fail("camera not created");
    // Recorded straight after creation, so a failure in a later chunk can still take it out.
    cameras.push_back(c);
    c->name = strdup(name);  // the camera frees its name with free()
    c->roll = roll;
    // 0.15915494 is 1 / (2 * pi), so this turns radians into degrees: 1.5708 gives 90. The focal
    // update below needs the new value, while roll stays in radians.
    c->fov = fov * 0.15915494f * 360.0f;
    c->UpdateFocal();
    LogPrintf("\n\t\tCamera: X: %f Y: %f Z: %f", position.x, position.y, position.z);
    LogPrintf("\n\t\tTarget: X: %f Y: %f Z: %f", look.x, look.y, look.z);
    LogPrintf("\n\t\tFOV (deg): %f ROLL (deg): %f", c->fov, roll * 0.15915494f * 360.0f);
}

void ModelRead::Light(const CHUNK& c) {
    char name[kNameSize], target[kNameSize];
    in.Str(name, sizeof name);
    in.Str(target, sizeof target);
    const VECTOR position = in.Vec();
    float colour[4];
    for (float& k : colour) k = in.F32();
    const std::uint32_t type = in.U32(), status = in.U32();
    if (in.Bad()) return;
    StrUpper(name);
    ::LIGHT* light = nullptr;
    if (type == 0) {
        LogPrintf("\n\tID LIGHT: OMNI");
        // Two radii follow the common fields for this type alone. The first is just logged; the
        // second sets the light's radius.
        const float radiusA = in.F32(), radiusB = in.F32();
        if (in.Bad()) return;
        light = MemNew<POINTLIGHT>(__FILE__, __LINE__);
        if (!light) return in.Fail("light not created");
        if (!(flags & QLN_OMNIPRELIT)) light->flags |= LF_PRECALC;
        LogPrintf("\n\tRadio ( %f ) ( %f )", radiusA, radiusB);
        light->SetRadius(radiusB);
    } else if (type == 2) {
        LogPrintf("\n\tID LIGHT: DIRECTIONAL");
        light = MemNew<::LIGHT>(__FILE__, __LINE__);
        if (!light) return in.Fail("light not created");
        if (!(flags & QLN_DIRECTIONALPRELIT)) light->flags |= LF_PRECALC;
    } else {
        if (type == 1) LogPrintf("\n\tID LIGHT: TARGET SPOT");
        if (type == 3) LogPrintf("\n\tID LIGHT: FREE SPOT");
        // Spot lights and unknown types create nothing; the rest of their chunk is passed over.
        return in.Skip(c);
    }
    light->name = StrDup(name);
    light->SetPosition(position.x, position.y, position.z);
    // Scaled by 255, so a file value of 0.5 becomes 127.5.
    light->SetColor(colour[0] * 255.0f, colour[1] * 255.0f, colour[2] * 255.0f, 0.0f);
    if (status == 0) light->flags &= static_cast<std::uint8_t>(~LF_ON);
    LogPrintf("\n\tLuz Encontrada: %s", name);
    LogPrintf("\n\tStatus: %d", static_cast<int>(status));
    LogPrintf("\n\t\tPos: X: %f Y: %f Z: %f", position.x, position.y, position.z);
    LogPrintf("\n\t\tColor: X: %f Y: %f Z: %f", light->r, light->g, light->b);
    // Until it is linked to a world the light belongs to this method, which therefore deletes it
    // when there is none.
    if (!complex->world) {
        MemDelete(light);
        return in.Skip(c);
    }
    complex->world->LinkLight(light);
    lights.push_back(light);
    in.Skip(c);
}

void ModelRead::RemoveAdded() {
    WORLD* world = complex->world;
    if (!world) return;
    for (CAMERA* c : cameras) {
        // Unlinked first, so the world does not keep a pointer to freed memory; the lights below
        // follow the same order.
        world->RemoveCamera(c);
        MemDelete(c);
    }
    // Restored just when this load added cameras, so otherwise the current choice is left alone.
    if (!cameras.empty()) world->currentCamera = previousCamera;
    for (::LIGHT* l : lights) {
        world->RemoveLight(l);
        MemDelete(l);
    }
}

// Starts a new mesh: it checks the declared sizes, allocates the arrays and leaves the object in
// current for the list chunks to fill.
void ModelRead::Object() {
    // An earlier object that got no polygon list would be lost when current is replaced below.
    DropUnadded();
    kind = NodeKind::Object;
    char name[kObjectNameSize], parent[kObjectNameSize];
    in.Str(name, sizeof name);
    in.Str(parent, sizeof parent);
    const VECTOR pivot = in.Vec();
    const VECTOR min = in.Vec(), max = in.Vec();
    if (version >= 420) in.U32();
    const std::uint32_t vertices = in.U32(), faces = in.U32();
    if (in.Bad()) return;
    LogPrintf("\n\tObject found: %s", name);
    LogPrintf("\n\tParent Object: %s", parent);
    LogPrintf("\n\t\tPivot: %f %f %f", pivot.x, pivot.y, pivot.z);
    LogPrintf("\n\t\tVertex: %d", static_cast<int>(vertices));
    LogPrintf("\n\t\tFaces: %d", static_cast<int>(faces));
    // The declared sizes are allocated at once: they must fit 16-bit indexes and
    // the lists the file can hold.
    if (vertices > kMaxMeshVertices) return in.Fail("mesh over 65535 vertices");
    // Both products are taken in 64 bits so that large counts cannot wrap. A vertex takes 12 bytes
    // and a face 40, so 1000 faces need a file of at least 40000 bytes.
    if (static_cast<std::uint64_t>(faces) * kPolygonBytes > fileSize || vertices * 12ull > fileSize)
        return in.Fail("mesh larger than the file");
    OBJECT* o = MemNew<OBJECT>(__FILE__, __LINE__);
    if (!o) return in.Fail("object not created");
    o->name = StrDup(name);
    o->pivot = pivot;
    o->SetLimits(min, max);
    if (parent[0]) {
        // The search covers objects already added to the complex, so a parent must come earlier
        // with its polygon list read. If it is missing, the object stays a root and the load
        // continues.
        OBJECT* p = complex->FindObject(parent);
        if (!p) {
            LogPrintf("\nWARNING:: Possible error: Parent object %s not found", parent);
        } else {
            o->parent = p;
            // Computed after the parent is linked, because the depth depends on it.
            o->depth = o->GetDepth();
        }
    }
    // Set before the allocation, so that DropUnadded frees the object if Alloc fails.
    current = o;
    if (!o->Alloc(static_cast<int>(vertices), static_cast<int>(faces))) return in.Fail("object arrays not allocated");
}

void ModelRead::VertexList() {
    LogPrintf("\n\tLista de vertices");
    const std::uint32_t n = in.U32();
    if (in.Bad()) return;
    // Checks against the room left, so several lists may share the declared size. With 100
    // declared and 60 present, a list of 41 is refused. The loop has already made sure that
    // current is not null.
    if (n > static_cast<std::uint32_t>(current->vertexCapacity - current->vertexCount))
        return in.Fail("more vertices than the object declared");
    for (std::uint32_t i = 0; i < n && !in.Bad(); ++i) {
        const VECTOR v = in.Vec();
        current->AddVertex(v.x, v.y, v.z);
    }
}

// The library slot of a file's material number: 0 for a number the table does
// not hold or that no material chunk up to here reached.
std::int32_t MaterialSlot(std::int32_t number, std::int32_t lastNumber) {
    if (number < 0 || number > lastNumber || number >= kMaterialNumbers) return 0;
    return MaterialNumberTable[number];
}

void ModelRead::PolygonList() {
    LogPrintf("\n\tLista de poligonos");
    // The first list hands the object to the complex; a second one would add the same object
    // again.
    if (currentAdded) return in.Fail("second polygon list of an object");
    const std::uint32_t n = in.U32();
    if (in.Bad()) return;
    if (n > static_cast<std::uint32_t>(current->faceCapacity - current->faceCount))
        return in.Fail("more polygons than the object declared");
    for (std::uint32_t i = 0; i < n && !in.Bad(); ++i) {
        std::uint32_t corner[3];
        for (std::uint32_t& c : corner) c = in.U32();
        const std::int32_t number = in.I32();
        float uv[3][2];
        for (auto& pair : uv) pair[0] = in.F32(), pair[1] = in.F32();
        if (in.Bad()) return;
        const std::uint32_t vertices = static_cast<std::uint32_t>(current->vertexCount);
        // Corners are checked against the vertices read so far, not the declared number, so the
        // vertex list has to come first.
        if (corner[0] >= vertices || corner[1] >= vertices || corner[2] >= vertices)
            return in.Fail("polygon corner past the vertex count");
        MeshFace* f = current->AddFace(static_cast<int>(corner[0]), static_cast<int>(corner[1]), static_cast<int>(corner[2]));
        if (!f) return in.Fail("polygon not added");
        f->material = static_cast<std::uint8_t>(MaterialSlot(number, lastMaterialNumber));
        f->flag = 0;
        std::memcpy(f->uv, uv, sizeof uv);
    }
    // Reached after the whole list was read. Earlier returns leave the object with this struct, to
    // be freed by DropUnadded.
    complex->AddObject(current);
    currentAdded = true;
}

void ModelRead::VectorList(bool faces) {
    LogPrintf(faces ? "\n\tLista de normales de caras" : "\n\tLista de normales de vertices");
    const std::uint32_t n = in.U32();
    if (in.Bad()) return;
    // The limit is what has been read, not what was declared, so normals must follow the list they
    // belong to.
    if (n > static_cast<std::uint32_t>(faces ? current->faceCount : current->vertexCount))
        return in.Fail("more normals than the object holds");
    // Tells Finish that face normals came from the file, so that it need only work out the plane
    // distances.
    if (faces) faceNormals = true;
    for (std::uint32_t i = 0; i < n && !in.Bad(); ++i) {
        const VECTOR v = in.Vec();
        if (faces) {
            current->faces[i].plane[0] = v.x, current->faces[i].plane[1] = v.y, current->faces[i].plane[2] = v.z;
        } else {
            current->vertices[i].normal = v;
        }
    }
}

void ModelRead::Colours() {
    LogPrintf("\n\tLista de colores de vertices");
    const std::uint32_t n = in.U32();
    if (in.Bad()) return;
    if (n > static_cast<std::uint32_t>(current->vertexCount)) return in.Fail("more colours than the object holds");
    for (std::uint32_t i = 0; i < n && !in.Bad(); ++i) in.Bytes(current->vertices[i].base, 3);
}

void ModelRead::Transform() {
    LogPrintf("\n\tTransform Matrix to world");
    QlnTransform t;
    t.Read(in);
    // The loop does not require an object for this chunk, so the check is made here, after the
    // fields have been consumed.
    if (in.Bad() || kind != NodeKind::Object || !current) return;
    OBJECT& o = *current;
    o.loadWorldMatrix = QlnTransform::Matrix(t.rotationA, t.translationA);
    o.baseRotation = t.rotationB;
    o.localMatrix = QlnTransform::Matrix(t.rotationB, t.translationB);
    o.loadWorldTranslation = t.translationA;
    o.pivotParent = t.translationB;
    LogTransformKeys(t);
    if (version < 400) {
        LogPrintf("\n***** Version obsoleta, recalculando pivotparent!!!!!!! *****");
        if (!o.parent) {
            o.pivotParent = o.pivot;
            LogPrintf("\n\tPivotParent NO CALC: %.3f\t%.3f\t%.3f\t", o.pivotParent.x, o.pivotParent.y, o.pivotParent.z);
        } else {
            // The pivot offset is multiplied by the rows of the parent's world matrix, the
            // transpose of what Finish uses for normals. For a pure rotation that is the inverse,
            // so the offset ends up in the parent's frame. With no rotation, pivots (1,0,0) and
            // (3,0,0) give (2,0,0). The parent's transform must have been read before.
            const VECTOR d = o.pivot - o.parent->pivot;
            const auto& m = o.parent->loadWorldMatrix.m;
            o.pivotParent = {d.x * m[0][0] + d.y * m[0][1] + d.z * m[0][2], d.x * m[1][0] + d.y * m[1][1] + d.z * m[1][2],
                             d.x * m[2][0] + d.y * m[2][1] + d.z * m[2][2]};
            LogPrintf("\n\tPivotParent CALC: %.3f\t%.3f\t%.3f\t", o.pivotParent.x, o.pivotParent.y, o.pivotParent.z);
        }
    }
    PrintMatrix43(&o.localMatrix);
}

void ModelRead::Groups(const CHUNK& c) {
    // Drops the groups of an earlier chunk, which the assignment below would otherwise lose.
    FreePendingVertexGroups();
    const std::uint32_t n = in.U32();
    if (in.Bad()) return;
    LogPrintf("\n[Physique] Creating %d VertexGroups", static_cast<int>(n));
    // A group takes at least 66 bytes: two NULs, 8 for the range and 56 for the transform. Ten
    // groups therefore need a chunk of 660 bytes or more, checked before the array is allocated.
    if (static_cast<std::uint64_t>(n) * kGroupBytes > c.length) return in.Fail("more vertex groups than the chunk holds");
    VertexGroup* groups = NewVertexGroups(static_cast<int>(n));
    if (!groups) return in.Fail("vertex groups not allocated");
    // Published before being filled, so the failure path in ReadQLNModel can free a half-read
    // array.
    PendingVertexGroups = groups;
    PendingVertexGroupCount = static_cast<std::int32_t>(n);
    for (int i = 0; i < PendingVertexGroupCount && !in.Bad(); ++i) {
        char name[kNameSize], parent[kNameSize];
        in.Str(name, sizeof name);
        in.Str(parent, sizeof parent);
        StrUpper(name);
        StrUpper(parent);
        VertexGroup& g = groups[i];
        LogPrintf("\n[Physique] Creating VertexGroup %s", name);
        if (parent[0]) LogPrintf(" with parent %s", parent);
        else LogPrintf(" without parent");
        g.name = StrDup(name);
        g.index = i;
        // The search is given the i groups filled so far, so a group's parent has to precede it in
        // the file.
        g.parent = FindVertexGroupByName(parent, groups, i);
        const std::uint32_t first = in.U32(), count = in.U32();
        // Keeps the end within a signed 32-bit number. Checking first beforehand stops the
        // subtraction from wrapping: 0x7FFFFFF0 leaves room for 15 vertices, so a count of 32 is
        // refused.
        if (first > 0x7FFFFFFFu || count > 0x7FFFFFFFu - first) return in.Fail("vertex group range out of bounds");
        g.firstVertex = static_cast<std::int32_t>(first);
        g.vertexCount = static_cast<std::int32_t>(count);
        // One past the group's last vertex.
        g.endVertex = g.firstVertex + g.vertexCount;
        LogPrintf("\n[Physique] StartVert: %d Vertexes: %d", g.firstVertex, g.vertexCount);
        QlnTransform t;
        t.Read(in);
        g.restRotation = t.rotationB;
        g.restMatrix = QlnTransform::Matrix(t.rotationB, t.translationB);
    }
}

void ModelRead::Dummy() {
    // The last object is still in current, so this mark is what keeps the dummy's transform or
    // animation chunks from changing it.
    kind = NodeKind::Dummy;
    char name[kObjectNameSize], parent[kObjectNameSize];
    in.Str(name, sizeof name);
    in.Str(parent, sizeof parent);
    const VECTOR position = in.Vec();
    // From 4.00 a transform follows; it is read into a temporary to get past it.
    if (version >= 400) QlnTransform().Read(in);
    if (in.Bad()) return;
    DUMMY* d = MemNew<DUMMY>(__FILE__, __LINE__);
    if (!d) return in.Fail("dummy not created");
    d->world = ActiveWorld;
    d->name = StrDup(name);
    d->position = position;
    LogPrintf("\n\tDummy found: %s", name);
    LogPrintf("\n\t\tPivot or Pos: %f %f %f", position.x, position.y, position.z);
    complex->AddDummy(d);
}

void ModelRead::Animation(const CHUNK& c) {
    LogPrintf("\nANIMATION OF A OBJECT FOUND");
    // Advances for skipped chunks too, as in the animation reader.
    ++trackIndex;
    if (!record || kind != NodeKind::Object || !current) return in.Skip(c);
    in.Enter(c);
    const OBJECT& o = *current;
    AnimTrack* parent = o.parent ? FindAnimationRecord(record, o.parent->name) : nullptr;
    // Takes matrices and limits from the object as they stand, so its transform chunk must already
    // have been read.
    StartTrack(in, record, trackIndex, o.name, parent, o.loadWorldMatrix, o.localMatrix, o.min, o.max);
}

// Work that needs the whole file: it runs once, after a read without errors. Baking comes before
// the limits and face planes, which depend on the final positions, and the meshes are completed
// after both.
void ModelRead::Finish() {
    if (record) {
        AnimState& s = *complex->animState;
        s.animation = s.target = record;
        s.first = 0;
        // The play range covers the whole record: 101 frames run from 0 to 100.
        s.last = record->frameCount - 1;
        s.current = 0.0f;
        s.frameA = s.frameB = 0;
        s.repeat = 0;
        s.timeStamp = 0;
        s.fraction = 0.0f;
    }
    complex->ReportTransparency();
    // Replaces the pivots read from the file, which by now have served their purpose in
    // recalculating pivotParent for old versions.
    for (OBJECT* o = complex->objects; o; o = o->next) o->pivot = VectorScale(o->localCentre, -1.0f);
    const bool bake = flags & QLN_BAKE;
    if (!bake) {
        complex->ComputeLimits(flags & QLN_RECENTRE);
    } else {
        for (OBJECT* o = complex->objects; o; o = o->next) {
            const auto& m = o->loadWorldMatrix.m;
            for (int i = 0; i < o->vertexCount; ++i) {
                MeshVertex& v = o->vertices[i];
                // Baking moves the vertices into world space. Positions take the full matrix, but
                // normals are directions and take just its 3x3 part, without the translation.
                v.position = v.position * o->loadWorldMatrix;
                const VECTOR n = v.normal;
                v.normal = {n.x * m[0][0] + n.y * m[1][0] + n.z * m[2][0], n.x * m[0][1] + n.y * m[1][1] + n.z * m[2][1],
                            n.x * m[0][2] + n.y * m[1][2] + n.z * m[2][2]};
            }
        }
        complex->RecomputeLimits();
    }
    // When both flags are given, the one that forbids the pass wins.
    if ((flags & QLN_SEAMPASS) && !(flags & QLN_NOSEAMPASS)) complex->VertexSeamPass(0.75f, 0.75f, 0.75f);
    if (complex->objects) {
        complex->rootVector = complex->objects->localMatrix.Translation();
        const float length = complex->rootVector.Length();
        // A root at the origin counts as length 1, so the inverse below does not divide by zero.
        complex->rootLength = length == 0.0f ? 1.0f : length;
        complex->rootLengthInverse = 1.0f / complex->rootLength;
    }
    for (OBJECT* o = complex->objects; o; o = o->next)
        for (int i = 0; i < o->faceCount; ++i) {
            MeshFace& f = o->faces[i];
            // Baked vertices no longer match normals read from the file, so the planes are then
            // rebuilt from the corners, as they are when the file had no face normals.
            if (bake || !faceNormals) {
                PlaneFrom3Points(f.corner[0]->position, f.corner[1]->position, f.corner[2]->position, f.plane[0],
                                 f.plane[1], f.plane[2], f.plane[3]);
            } else {
                const VECTOR& p = f.corner[0]->position;
                // Solves normal * p + d = 0 for a point on the face: normal (0,1,0) and a corner
                // at y = 5 give d = -5.
                f.plane[3] = -(f.plane[0] * p.x + f.plane[1] * p.y + f.plane[2] * p.z);
            }
        }
    if (record) ComputeAnimationLimits(record, flags & QLN_RECENTRE);
    // The bits combine: a skinned model of version 3.10 passes 4 + 3 = 7.
    const unsigned options = ((flags & QLN_SKINNED) ? 4u : 0u) | (version <= 320 ? 3u : 0u);
    for (OBJECT* o = complex->objects; o; o = o->next) CStaticObj::Done(*o, options);
    // Comes last because it removes materials held by nothing but the library, so the meshes must
    // be finished by then.
    if (!(flags & QLN_NOMATERIALS)) SweepMaterials();
}

}  // namespace

// Cleared at the start of a model read and set by InsertMaterial when the library gives no slot.
bool QlnMaterialLibraryFull = false;

// Returns 1 when the model was read to its end chunk and finished, and 0 for a null complex, a
// file that does not open or a malformed one.
int ReadQLNModel(COMPLEX* complex, const char* fileName, std::uint32_t flags) {
    if (!complex) return 0;
    QlnMaterialLibraryFull = false;
    LogPrintf("\n\nLoading .QLN 3D model %s", fileName ? fileName : "");
    // Entries no chunk of this file sets map to slot 0, not to an earlier load's slot.
    std::fill(std::begin(MaterialNumberTable), std::end(MaterialNumberTable), 0);
    FreePendingVertexGroups();
    // Done before ModelRead is built, because its constructor takes the material library and
    // current camera from this world.
    if (!complex->world) complex->world = ActiveWorld;
    PFSTREAM* stream = OpenQln(fileName);
    if (!stream) return 0;
    // An existing name is kept. It must be set before the header is read, since the animation
    // record is created under it.
    if (!complex->name) complex->name = StrFileTitle(fileName);
    QlnStream in(stream);
    ModelRead read(complex, flags, in, PFSize(stream));
    bool ended = false;
    while (!ended && !in.Bad()) {
        CHUNK c;
        const std::uint16_t id = in.Next(&c);
        // Handlers depend on the version from the header, so that chunk must come first. An id of
        // 0 goes on to the switch, which reports it with its own message.
        if (id && id != 0xCABE && !read.headerSeen) {
            in.Fail("chunk before the header");
            break;
        }
        // The lists of an object need one; before any they are skipped.
        const bool list = id == 0x2100 || id == 0x2200 || id == 0x2300 || id == 0x2400 || id == 0x2600;
        if (list && !read.current) {
            in.Skip(c);
            continue;
        }
        switch (id) {
            case 0: in.Fail("file ends before its end chunk"); break;
            case 0xCABE: in.Enter(c); read.Header(); break;
            case 0x2000: in.Enter(c); read.Object(); break;
            case 0x2100: in.Enter(c); read.VertexList(); break;
            case 0x2200: in.Enter(c); read.PolygonList(); break;
            case 0x2300: in.Enter(c); read.VectorList(false); break;
            case 0x2400: in.Enter(c); read.VectorList(true); break;
            case 0x2500: in.Enter(c); read.Transform(); break;
            case 0x2600: in.Enter(c); read.Colours(); break;
            case 0x2900: in.Enter(c); read.Groups(c); break;
            case 0x5000: in.Enter(c); read.Dummy(); break;
            case 0xF000: read.Animation(c); break;
            case 0xF100: ReadKeys(in, c, read.record, read.trackIndex); break;
            case 0x3000:
                if (flags & QLN_NOLIGHTS) {
                    // A skipped light or camera still ends the previous object's turn: with kind
                    // None, a following transform or animation chunk does not change that object.
                    read.kind = NodeKind::None;
                    in.Skip(c);
                    break;
                }
                read.kind = NodeKind::Light;
                in.Enter(c);
                read.Light(c);
                break;
            case 0x4000:
                if (flags & QLN_NOCAMERAS) {
                    read.kind = NodeKind::None;
                    in.Skip(c);
                    break;
                }
                read.kind = NodeKind::Camera;
                in.Enter(c);
                read.Camera();
                // Passes over what the camera chunk holds beyond the fields read; Light does this
                // for itself.
                in.Skip(c);
                break;
            case 0x1000:
            case 0x1100:
            case 0x1110:
                if (flags & QLN_NOMATERIALS) {
                    in.Skip(c);
                    break;
                }
                in.Enter(c);
                if (id == 0x1000) {
                    // The list chunk holds a count that is not needed. Once it is read, the loop
                    // finds the material chunks nested behind it.
                    in.U32();
                    LogPrintf("\nMATERIAL LIST: ");
                } else if (id == 0x1100) {
                    read.Material();
                } else {
                    read.Texture();
                }
                break;
            case 0x00FF: ended = true; break;
            default: in.Skip(c); break;
        }
    }
    PFClose(stream);
    // Runs for good and failed reads alike, as the last object of either may have had no polygon
    // list.
    read.DropUnadded();
    if (in.Bad()) {
        // A failed load leaves nothing of its own in the world.
        if (read.record && complex->world) {
            // The record is about to be freed, so the complex and the world must both let go of it
            // first.
            if (complex->animState->animation == read.record) complex->animState->animation = nullptr;
            complex->world->RemoveAnimation(read.record);
        }
        DestroyRecord(read.record);
        FreePendingVertexGroups();
        read.RemoveAdded();
        return 0;
    }
    // Reached just for a stream without failures, so Finish can rely on the counts and indexes
    // checked by the handlers.
    read.Finish();
    LogPrintf("\n# -- .QLN 3D model loaded -- #\n");
    return 1;
}
