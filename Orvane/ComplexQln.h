#pragma once
// The QLN file readers: chunked model and animation files.

#include <cstdint>

#include "Orvane/Chunk.h"
#include "Orvane/Vector.h"

struct ANIMATION;
struct PFSTREAM;

// Reads an animation file into a new record (engine allocator) named with the
// file's title; null when the file does not open, is not a QLN file, holds no
// animation or is malformed. The caller owns the record (ANIMATION::Free, then
// MemDelete) and computes its limits.
ANIMATION* ReadQLNAnimation(const char* fileName);

// Chunk-by-chunk reading of a QLN stream, shared by the model and animation
// readers. Chunks are read one after the other; a chunk whose fields were read
// stays open as the parent of the chunks that follow inside it, so a nested
// chunk running past its parent ends the walk. Every field read is bounded by
// its chunk; a read past it marks the stream bad.
class QlnStream {
public:
    explicit QlnStream(PFSTREAM* stream) : stream_(stream) {}

    // The next chunk's id inside the innermost open chunk; 0 on a bad header or
    // at the end of the stream.
    std::uint16_t Next(CHUNK* chunk);
    // Makes chunk the current one: its fields are read next, bounded by its end.
    void Enter(const CHUNK& chunk);
    // Moves past the rest of the current chunk and everything nested in it.
    void Skip(const CHUNK& chunk);

    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    // A finite float; NaN or an infinity marks the stream bad and gives 0.
    float F32();
    VECTOR Vec();
    // A quaternion stored w first, in the engine's form (x, y, z, -w).
    QUATERNION Rot();
    // A NUL-ended text into a buffer of size bytes; one that does not fit or
    // runs past the chunk marks the stream bad and leaves "" in the buffer.
    void Str(char* buffer, std::size_t size);
    void Bytes(std::uint8_t* out, std::size_t n);

    bool Bad() const { return bad_; }
    // Marks the stream bad with a log line.
    void Fail(const char* why);

private:
    bool Take(void* out, std::size_t n);

    PFSTREAM* stream_;
    std::uint32_t limit_ = 0;  // end of the chunk whose fields are read
    static constexpr int kMaxDepth = 16;
    std::uint32_t open_[kMaxDepth] = {};  // ends of the open chunks
    int depth_ = 0;
    bool bad_ = false;
};

// A transform block: pair A into the model, pair B relative to the parent.
struct QlnTransform {
    QUATERNION rotationA;
    VECTOR translationA;
    QUATERNION rotationB;
    VECTOR translationB;

    void Read(QlnStream& in);
    // QuatToMatrix of a rotation with a translation row.
    static MATRIX Matrix(const QUATERNION& rotation, const VECTOR& translation);
};

struct WORLD;
class COMPLEX;

// LoadQLNAnimation: reads an animation file and appends the record to the
// world's animation list, which owns it; null on failure.
ANIMATION* LoadQLNAnimation(WORLD* world, const char* fileName);

// Load flags of the model reader.
constexpr std::uint32_t QLN_NOANIMATION = 0x0001;
constexpr std::uint32_t QLN_NOLIGHTS = 0x001E;  // any of these bits: no lights
constexpr std::uint32_t QLN_NOCAMERAS = 0x0040;
constexpr std::uint32_t QLN_NOMATERIALS = 0x0080;
constexpr std::uint32_t QLN_OMNIPRELIT = 0x0100;
constexpr std::uint32_t QLN_DIRECTIONALPRELIT = 0x0200;
constexpr std::uint32_t QLN_TEXTUREOPTION2 = 0x0800;
constexpr std::uint32_t QLN_SEAMPASS = 0x1000;
constexpr std::uint32_t QLN_BAKE = 0x2000;
constexpr std::uint32_t QLN_NOSEAMPASS = 0x4000;
constexpr std::uint32_t QLN_SKINNED = 0x8000;
constexpr std::uint32_t QLN_RECENTRE = 0x10000;

// File material number -> slot in the material library, kept between loads.
constexpr int kMaterialNumbers = 1024;
extern std::int32_t MaterialNumberTable[kMaterialNumbers];

// Reads a model file into a complex: meshes, dummies, the animation (appended
// to the complex's world) and the vertex groups left pending for a skinned
// load. 1 when the file was read to its end chunk; 0 on failure, after which
// the caller destroys the complex.
int ReadQLNModel(COMPLEX* complex, const char* fileName, std::uint32_t flags);
// Set when the last ReadQLNModel failed because the material library had no
// free slot for one of its materials (the file itself was there).
extern bool QlnMaterialLibraryFull;
