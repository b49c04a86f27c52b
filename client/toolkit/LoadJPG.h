#pragma once
// The toolkit's image loaders for the rooms' camera images: JPEG backgrounds
// into 16-bit blocks (through libjpeg, decoding from memory), and RLZ depth
// images (a 36-byte header and a zlib stream of 16-bit depth values) into
// z-buffer blocks. Files are read through the pack set; every loader logs and
// returns null on failure. Blocks are owned by the caller (BLOCK::Delete, then
// delete); byte and depth buffers are freed with std::free.

#include <cstddef>
#include <cstdint>

struct BLOCK;

// ---- JPEG -----------------------------------------------------------------------

// Largest width and height accepted for a JPEG image (checked before any buffer is
// allocated; backgrounds are 640 x 480).
constexpr int kJpegMaxSide = 4096;

// What a caller asks of JpegDecodeToBuffer and what it answers.
struct JpegOutput {
    std::uint32_t width = 0;   // caller sets 0; after a probe the width in pixels,
                               // after a decode one destination row's length in bytes
    std::uint32_t height = 0;  // after a probe or decode the height in rows
    std::uint32_t paletteGiven = 0;  // palette mode: palette is the colour map to use
    std::uint32_t trueColour = 1;    // 1: rows of red, green, blue; 0: one palette index a pixel
    std::uint8_t palette[256][4] = {};  // red, green, blue, 0
    std::uint8_t* destination = nullptr;  // null: probe only
    std::size_t capacity = 0;             // bytes at destination; a larger image fails the decode
};

// The decoder over libjpeg: one decode at a time, on the main thread. Errors inside
// libjpeg return through its error exit (a longjmp that unwinds only libjpeg's and
// this decoder's own frames) and fail the decode.
class JpegDecoder {
public:
    // Decodes the JPEG image at bytes into output->destination: top row first, each
    // row padded with zero bytes to a multiple of 4. 0 on success; 5 when the decode
    // ended in an error or libjpeg reported a warning (a truncated file among them),
    // or the image does not fit the capacity. With a null destination only the
    // size is probed (ProbeJpegSize) and 0 returned.
    int DecodeToBuffer(const std::uint8_t* bytes, std::size_t size, JpegOutput* output);
};

// -- The program: the decoder the loaders use, nothing to free --
extern JpegDecoder JpegDecoderInstance;

// JpegDecoderInstance.DecodeToBuffer.
int JpegDecodeToBuffer(const std::uint8_t* bytes, std::size_t size, JpegOutput* output);
// Scans the markers for the first start-of-frame and stores its width and height
// in output (left as they are when there is none within the bytes).
void ProbeJpegSize(const std::uint8_t* bytes, std::size_t size, JpegOutput* output);

// The whole file through the pack set (a loose file wins), or null; *size its length.
std::uint8_t* LoadJPGBytes(const char* name, std::uint32_t* size);
// Decodes JPEG bytes into a new 16-bit block (5:6:5 or 5:5:5 as the display is) in
// system memory with the colour key magenta; null on failure. The bytes stay the caller's.
BLOCK* DecodeJPGToSurface(const std::uint8_t* bytes, std::uint32_t size);
// LoadJPGBytes, then DecodeJPGToSurface.
BLOCK* LoadJPG(const char* name);

// ---- RLZ depth images ---------------------------------------------------------------

// The 36 bytes in front of an RLZ file's zlib stream, field by field.
struct RLZHeader {
    std::uint8_t magic[16] = {};     // "VKZRLZ" and a NUL; never checked
    std::int32_t width = 0;          // pixels, at least 1
    std::int32_t height = 0;         // rows, at least 1
    float scale = 1.0f;              // depth scale; carried, never applied
    std::uint8_t reserved[8] = {};
};
constexpr std::size_t kRLZHeaderSize = 36;
// Largest width and height accepted for a depth image (checked before allocation).
constexpr int kRLZMaxSide = 4096;

// Reads the header fields from 36 file bytes (little-endian).
RLZHeader ParseRLZHeader(const std::uint8_t* bytes);

// The compressed bytes behind the header (heap) and the header, or null; *size the
// stream's length. A file of 36 bytes or fewer fails.
std::uint8_t* LoadFileRLZ(const char* name, std::uint32_t* size, RLZHeader* header);
// The stream inflated into width x height depth values, row after row from the top
// (heap), or null. A stream that inflates to more or fewer bytes than the image
// needs fails: no value is left unset.
std::uint16_t* UncompressRLZData(const std::uint8_t* packed, std::uint32_t size, const RLZHeader* header);
// Kinds of surface of a depth block: the device's Z-buffer format, or a plain
// off-screen 16-bit surface.
constexpr int IDBLOCKZBUFFER = 64;
constexpr int IDBLOCKUNKNOWN = 0;
// -- The program: the kind every depth block is created with (the z-buffer
// system chooses it at start-up), nothing to free --
extern int ZBufferBlockKind;
// A z-buffer block of width x height holding the depth values, of the z-buffer
// system's block kind, in system memory; null on failure. scale is not used.
BLOCK* CreateZBufferBlock(const std::uint16_t* depth, int width, int height, float scale);
// UncompressRLZData, then CreateZBufferBlock; the packed bytes stay the caller's.
BLOCK* UnCompressRLZ(const std::uint8_t* packed, std::uint32_t size, const RLZHeader* header);
// LoadFileRLZ, then UnCompressRLZ.
BLOCK* LoadRLZ(const char* name);
