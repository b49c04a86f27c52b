// The QLN model and animation readers.

#include "Orvane/ComplexQln.h"

#include <cstring>
#include <new>
#include <string>

#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/PackedFile.h"
#include "Orvane/Ident.h"
#include "Orvane/String.h"

namespace {

constexpr int kNameSize = 1024;        // names read into working buffers, NUL included
constexpr int kObjectNameSize = 2048;  // object and dummy names
constexpr std::uint32_t kKeyBytes = 28;

// Logs the tag and version part of a header shared by both readers; 0 for a
// tag that is neither "QLN" nor "HSC".
int ReadTag(QlnStream& in) {
    char tag[kNameSize];
    in.Str(tag, sizeof tag);
    return !in.Bad() && (std::strcmp(tag, "QLN") == 0 || std::strcmp(tag, "HSC") == 0);
}

// The two warning lines of an old version: what is supported (or nothing), then
// a line of stars under it.
void LogObsolete(const char* supported, int stars) {
    const std::string line18(18, '*'), line12(12, '*');
    LogPrintf("\n\n%s VERSION OBSOLETA:%s %s", line18.c_str(), supported, line12.c_str());
    LogPrintf("\n%s %s %s", line18.c_str(), std::string(static_cast<std::size_t>(stars), '*').c_str(), line12.c_str());
}

}  // namespace

// ---- Stream ----------------------------------------------------------------------

std::uint16_t QlnStream::Next(CHUNK* chunk) {
    if (bad_) return 0;
    const std::uint32_t at = PFTell(stream_);
    while (depth_ > 0 && at >= open_[depth_ - 1]) --depth_;
    CHUNK parent{};
    if (depth_ > 0) {
        parent.end = open_[depth_ - 1];
        parent.start = 0;
        parent.length = parent.end;
    }
    const std::uint16_t id = ReadChunkHeaderIn(chunk, depth_ > 0 ? &parent : nullptr, stream_);
    limit_ = chunk->end;
    return id;
}

void QlnStream::Enter(const CHUNK& chunk) {
    if (depth_ == kMaxDepth) {
        Fail("chunks nested too deep");
        return;
    }
    open_[depth_++] = chunk.end;
    limit_ = chunk.end;
}

void QlnStream::Skip(const CHUNK& chunk) {
    SkipChunk(&chunk, stream_);
    while (depth_ > 0 && chunk.end >= open_[depth_ - 1]) --depth_;
}

void QlnStream::Fail(const char* why) {
    if (!bad_) LogPrintf("\nQLN --> %s at %u", why, PFTell(stream_));
    bad_ = true;
}

bool QlnStream::Take(void* out, std::size_t n) {
    if (bad_) return false;
    const std::uint32_t at = PFTell(stream_);
    if (at > limit_ || limit_ - at < n || PFRead(out, 1, n, stream_) != n) {
        Fail("field runs past its chunk");
        return false;
    }
    return true;
}

std::uint32_t QlnStream::U32() {
    std::uint8_t b[4] = {};
    if (!Take(b, 4)) return 0;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

float QlnStream::F32() {
    const std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

VECTOR QlnStream::Vec() {
    const float x = F32(), y = F32(), z = F32();
    return {x, y, z};
}

QUATERNION QlnStream::Rot() {
    const float w = F32(), x = F32(), y = F32(), z = F32();
    return {x, y, z, -w};
}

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
    if (!Take(out, n)) std::memset(out, 0, n);
}

void QlnTransform::Read(QlnStream& in) {
    rotationA = in.Rot();
    translationA = in.Vec();
    rotationB = in.Rot();
    translationB = in.Vec();
}

MATRIX QlnTransform::Matrix(const QUATERNION& rotation, const VECTOR& translation) {
    MATRIX m;
    m = rotation;
    m.SetTranslation(translation);
    return m;
}

// ---- Animation files -------------------------------------------------------------

namespace {

enum class NodeKind { None, Object, Dummy, Camera, Light };

// What an animation read keeps between chunks.
struct AnimationRead {
    QlnStream& in;
    const char* title;
    ANIMATION* record = nullptr;
    bool headerSeen = false;
    std::uint32_t version = 0;
    int frames = 0, tracks = 0;
    int trackIndex = -1;
    NodeKind kind = NodeKind::None;
    char* currentName = nullptr;
    VECTOR min{0, 0, 0}, max{0, 0, 0};
    AnimTrack* parentTrack = nullptr;
    MATRIX worldMatrix, localMatrix;
    std::uint32_t fileSize = 0;

    AnimationRead(QlnStream& stream, const char* fileTitle) : in(stream), title(fileTitle) {}
    ~AnimationRead() { StrFree(&currentName); }

    void Header(const CHUNK& c);
    void Object();
    void Transform();
    void Animation(const CHUNK& c);
    void Keys(const CHUNK& c);
};

void AnimationRead::Header(const CHUNK& c) {
    if (headerSeen) return in.Fail("second header");
    headerSeen = true;
    in.Enter(c);
    if (!ReadTag(in)) return in.Fail("not a QLN file");
    version = in.U32();
    const std::uint32_t lastFrame = in.U32();
    LogPrintf("\nHeader found:");
    LogPrintf("\n\tVersion: %f", version * 0.01);
    LogPrintf("\nFPS: %d", static_cast<int>(in.U32()));
    for (int i = 0; i < 7; ++i) in.U32();
    const std::uint32_t animated = version >= 110 ? in.U32() : 0;
    if (in.Bad()) return;
    LogPrintf("\n\tAnimated objects: %d", static_cast<int>(animated));
    LogPrintf("\n\tAnimation frames: %d", static_cast<int>(lastFrame + 1));
    if (version < 400) LogObsolete(" SOLO SOPORTADA VERSION 4.0 Y SUPERIORES", 57);
    // Every key of the promised tracks takes file bytes, so a header promising
    // more than the file could hold is refused before anything is allocated.
    const std::uint64_t keys = static_cast<std::uint64_t>(animated) * (static_cast<std::uint64_t>(lastFrame) + 1);
    if (animated == 0 || lastFrame + 1 == 0) return;
    if (animated > 0x10000 || lastFrame >= 0x100000 || keys * kKeyBytes > fileSize)
        return in.Fail("animation larger than the file");
    frames = static_cast<int>(lastFrame + 1);
    tracks = static_cast<int>(animated);
    record = MemNew<ANIMATION>(__FILE__, __LINE__);
    if (!record || !record->Create(title, frames, tracks)) return in.Fail("animation record not created");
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
    parentTrack = parent[0] && record ? FindAnimationRecord(record, parent) : nullptr;
    if (version >= 310) {
        min = in.Vec();
        max = in.Vec();
    }
    if (version >= 420) in.U32();
    in.U32();
    in.U32();
}

void AnimationRead::Transform() {
    LogPrintf("\n\tTransform Matrix to world");
    QlnTransform t;
    t.Read(in);
    if (in.Bad() || kind != NodeKind::Object) return;
    worldMatrix = QlnTransform::Matrix(t.rotationA, t.translationA);
    localMatrix = QlnTransform::Matrix(t.rotationB, t.translationB);
    LogPrintf("\n\tRotation key (%.3f %.3f %.3f (%.3f)) ", t.rotationB.x, t.rotationB.y, t.rotationB.z, -t.rotationB.w);
    LogPrintf("\n\tTranslation key (%.3f %.3f %.3f) ", t.translationB.x, t.translationB.y, t.translationB.z);
}

void AnimationRead::Animation(const CHUNK& c) {
    LogPrintf("\nList of Keys of ");
    ++trackIndex;
    if (!record || version < 110 || kind != NodeKind::Object) return in.Skip(c);
    if (trackIndex >= record->trackCount) return in.Fail("more tracks than the header promised");
    in.Enter(c);
    LogPrintf("object: %s", currentName ? currentName : "");
    AnimTrack& track = record->tracks[trackIndex];
    StrFree(&track.name);
    track.name = StrDup(currentName ? currentName : "");
    track.parent = parentTrack;
    track.worldMatrix = worldMatrix;
    track.localMatrix = localMatrix;
    track.min = min;
    track.max = max;
}

void AnimationRead::Keys(const CHUNK& c) {
    if (!record) return in.Skip(c);
    in.Enter(c);
    const std::uint64_t count = static_cast<std::uint64_t>(in.U32()) + 1;
    if (in.Bad()) return;
    if (trackIndex < 0 || trackIndex >= record->trackCount) return in.Fail("keys without a track");
    if (count > static_cast<std::uint64_t>(record->frameCount)) return in.Fail("more keys than frames");
    LogPrintf("\n\tRotations list (%d) ", static_cast<int>(count));
    AnimTrack& track = record->tracks[trackIndex];
    for (std::uint64_t k = 0; k < count && !in.Bad(); ++k) {
        track.keys[k].rotation = in.Rot();
        track.keys[k].translation = in.Vec();
    }
    track.length = track.keys[0].translation.Length();
}

void DestroyRecord(ANIMATION*& record) {
    if (!record) return;
    record->Free();
    MemDelete(record);
    record = nullptr;
}

}  // namespace

ANIMATION* ReadQLNAnimation(const char* fileName) {
    LogPrintf("\n\nLoading .QLN 3D animation: %s", fileName ? fileName : "");
    PFSTREAM* stream = fileName ? SearchPath.OpenFile(fileName, "rb") : nullptr;
    if (!stream) {
        LogPrintf("\n\nError file open %s", fileName ? fileName : "");
        return nullptr;
    }
    char* title = StrFileTitle(fileName);
    QlnStream in(stream);
    AnimationRead read(in, title);
    read.fileSize = PFSize(stream);
    bool ended = false;
    while (!ended && !in.Bad()) {
        CHUNK c;
        switch (in.Next(&c)) {
            case 0: in.Fail("file ends before its end chunk"); break;
            case 0xCABE: read.Header(c); break;
            case 0x2000: in.Enter(c); read.Object(); break;
            case 0x2500: in.Enter(c); read.Transform(); in.Skip(c); break;
            case 0xF000: read.Animation(c); break;
            case 0xF100: read.Keys(c); break;
            case 0x3000: read.kind = NodeKind::Light; in.Skip(c); break;
            case 0x4000: read.kind = NodeKind::Camera; in.Skip(c); break;
            case 0x5000: read.kind = NodeKind::Dummy; in.Skip(c); break;
            case 0x00FF: ended = true; break;
            default: in.Skip(c); break;
        }
    }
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
    if (record->trackCount > 0 && record->tracks[0].keys) {
        const VECTOR rest = record->tracks[0].keys[0].translation;
        const float length = rest.Length();
        record->restLength = length == 0.0f ? 1.0f : length;
        record->restLengthInverse = 1.0f / record->restLength;
        record->restVector = rest;
    }
    LogPrintf("\n# -- .QLN 3D animation loaded -- #\n");
    return record;
}
