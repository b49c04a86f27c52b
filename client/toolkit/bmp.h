#pragma once
// An image in memory for the character layers: 24-bit colour (the face and
// body bases, from 24-bit BMP files), two bytes a pixel (a palette index and an
// alpha, from raw "Tolvark" files) or four bytes a pixel (red, green, blue,
// alpha, from raw files). Images are shared by use counts; a released image
// frees its pixels unless the MantenerCapas setting keeps them, and can be
// loaded again from its name. Files are read through the pack set.
//
// Raw image file, little-endian: "Tolvark" and a NUL, u32 width, u32 height,
// then width x height pixels of four bytes (the fourth is the alpha), rows from
// the top.

#include <cstdint>

#include "platform/types.h"

struct BITMAP;
struct BLOCK;
struct IDirectDrawSurface7;

// Image formats.
constexpr std::int32_t kBmpEmpty = 0, kBmpRgb24 = 1, kBmpIndexAlpha = 2, kBmpRgba32 = 3;
// Largest side and pixel count a loader accepts (checked before anything is allocated).
constexpr std::uint32_t kBmpMaxSide = 8192;
constexpr std::uint64_t kBmpMaxPixels = 16u * 1024u * 1024u;
// Size of a raw image file's header.
constexpr std::uint32_t kRawHeaderSize = 16;

class bmp {
public:
    std::int32_t format = kBmpEmpty;
    char* name = nullptr;            // the file it was loaded from or named after (heap), or null
    void* extra = nullptr;           // a second heap buffer freed with the image (nothing sets it here)
    std::int32_t uses = 0;
    std::uint32_t releaseTime = 0;   // engine time of the allocation or the last release
    std::uint8_t* pixels = nullptr;  // width x height x BytesPerPixel, rows from the top
    std::int32_t width = 0, height = 0;

    bmp() = default;
    // Adopts a heap buffer (std::malloc); one use, time stamped.
    bmp(std::uint8_t* pixels, int width, int height, int format);
    ~bmp();
    bmp(const bmp&) = delete;
    bmp& operator=(const bmp&) = delete;

    // Bytes a pixel of a format (0 for another).
    static int BytesPerPixel(int format);

    // Sets size and format and allocates 3 (format 1) or 2 (format 2) bytes a
    // pixel, zeroed (other formats: no buffer); one use, time stamped. False when
    // the size is refused or memory is short (the image is then empty).
    bool Allocate(int width, int height, int format);
    // Replaces the pixel buffer (the old one freed) by a heap buffer it adopts.
    void Attach(std::uint8_t* pixels, int width, int height, int format);
    // Frees the pixels; format, uses, time and size become 0. The name stays.
    void Free();
    void AddRef() { ++uses; }
    // Drops a use; below one the count is 0, the time stamped and the pixels
    // freed unless MantenerCapas keeps them.
    void Release();
    // Names the image after a file (copied; null clears it).
    void SetName(const char* fileName);

    // A 24-bit BMP file into format 1 (rows top first, red-green-blue).
    bool LoadBMP(const char* fileName);
    // A raw image file into format 3; the buffer is reused for an equal size.
    bool LoadRaw32(const char* fileName);
    // A raw image file into format 2: of each pixel the first byte and the alpha.
    bool LoadRaw16(const char* fileName);
    // Crops to the rectangle of the pixels whose alpha is above 10 (formats 2 and
    // 3). False when no pixel is covered, for another format or without memory;
    // true with x and y unwritten when the whole image is covered.
    bool Trim(int* x, int* y);
    // Writes the image into a block's surface and all its mip levels (format 1).
    void BlitTo(BLOCK* block) const;
    // Writes format 1 as a 24-bit BMP, format 2 as a grey picture; false on failure.
    bool SaveBMP(const char* fileName) const;
    // Copies the pixels of other that are not pure white over this image at
    // (x, y); both must hold pixels and this one be format 1. Rows of other that
    // fall outside this image are cut.
    bool Overlay(const bmp* other, int x, int y);

private:
    bool Trim32(int* x, int* y);  // format 3: alpha in the fourth byte
    bool Trim16(int* x, int* y);  // format 2: alpha in the second byte
    bool TrimTo(int bytes, int alphaByte, int* x, int* y);
};

// The 16 header bytes of a raw image file: width and height; false for another
// magic or a refused size.
bool ReadRawHeader(const std::uint8_t* header, std::uint32_t* width, std::uint32_t* height);
// True when a size may be loaded: both sides 1..kBmpMaxSide and at most kBmpMaxPixels.
bool BmpSizeAccepted(std::uint64_t width, std::uint64_t height);

// A 24-bit image (red, green, blue) into a block's surface and its mip levels:
// each destination pixel the average of the source pixels it covers.
void BltBlock24(BLOCK* block, const std::uint8_t* rgb, int width, int height);
// A BMP file (game name) as a DIB section through the platform; null on failure.
HBITMAP LoadBitmapFile(const char* fileName);
// A rectangle of a loaded 8- or 24-bit DIB section (its BITMAP description)
// into a new top-down buffer (std::free): 8-bit pixels as they are, 24-bit
// ones as red, green, blue; null for another depth, a rectangle outside the
// bitmap or no memory.
std::uint8_t* CopyBitmapRect(const BITMAP* bitmap, int x, int y, int w, int h);
// The first 16384 pixels of a 5:6:5 surface as a 128 x 128 BMP file.
bool DumpSurfaceToBMP(IDirectDrawSurface7* surface, const char* fileName);
