// PCX images into 32-bit pixel buffers and image blocks, numbered frame series,
// and the engine's palette records with their IDP files.
//
// Every PCX header field is checked before it sizes anything: a hostile file
// gets a logged refusal, never a huge allocation or an endless decode.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Orvane/Ident.h"
#include "Orvane/Login.h"
#include "Orvane/PackedFile.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "platform/byteorder.h"
#include "platform/files.h"

// Turns PCX files into 32-bit pixels and from there into blocks or DirectDraw surfaces, and loads,
// saves and edits 256-entry palettes. A load opens the file, fills the shared PcxHeader, checks
// the geometry and then decodes runs through a callback that places each byte. LoadImageBlock
// takes the picture size from PcxHeader after LoadPCX returns, so no other PCX may be opened
// between the two. The block loaders build on LoadImageBlock and differ in who owns the record and
// whether numbered frames are tried.
PCXHEADER PcxHeader;

static_assert(sizeof(PCXHEADER) == 128, "the PCX header record is 128 bytes");

namespace {

// Far above any picture of the game; a few header bytes must not claim gigabytes.
constexpr int kMaxPcxSide = 8192;
// At 4 bytes a pixel this limits a picture to 64 MiB. 8192 x 2048 just passes, while 8192 x 4096
// is refused although both sides are within kMaxPcxSide.
constexpr long kMaxPcxPixels = 4096L * 4096L;
constexpr char kMarker[6] = {'T', 'A', 'L', 'M', 'O', '\0'};

// Overwrites the shared PcxHeader from a buffer of at least 128 bytes. It runs before the checks
// in OpenPcx, so a refused file also replaces the previous header.
void ReadHeaderFields(const BYTE* raw) {
    auto i16 = [&](int at) { return plat::LoadI16(raw + at); };
    PcxHeader.manufacturer = raw[0];
    PcxHeader.version = raw[1];
    PcxHeader.encoding = raw[2];
    PcxHeader.bitsPerPixel = raw[3];
    PcxHeader.xmin = i16(4);
    PcxHeader.ymin = i16(6);
    PcxHeader.xmax = i16(8);
    PcxHeader.ymax = i16(10);
    std::memcpy(PcxHeader.unused, raw + 12, sizeof PcxHeader.unused);
    PcxHeader.planes = raw[65];
    PcxHeader.bytesPerLine = i16(66);
    std::memcpy(PcxHeader.filler, raw + 68, sizeof PcxHeader.filler);
}

// Opens a PCX file and reads its header; null (logged) when it is not one.
PFSTREAM* OpenPcx(const char* fileName) {
    PFSTREAM* stream = SearchPath.OpenFile(fileName, "rb");
    if (!stream) {
        LogPrintf("\nError opening file or it don't exist");
        return nullptr;
    }
    // Zeroed so that a short file leaves zeros, not stack contents, in the header fields.
    BYTE raw[128] = {};
    const size_t got = PFRead(raw, 1, sizeof raw, stream);
    ReadHeaderFields(raw);
    // A manufacturer byte of 10 is the PCX signature.
    if (got < sizeof raw || PcxHeader.manufacturer != 10) {
        LogPrintf("\nError, File is not a PCX");
        PFClose(stream);
        return nullptr;
    }
    return stream;
}

// The image size and line length, checked; false (logged) when unusable.
bool PcxGeometry(int* width, int* height, int* bytesPerLine) {
    *width = PcxHeader.xmax - PcxHeader.xmin + 1;
    *height = PcxHeader.ymax - PcxHeader.ymin + 1;
    *bytesPerLine = PcxHeader.bytesPerLine;
    // The corner coordinates are inclusive: xmin 0 and xmax 319 give a width of 320. The side
    // limits are tested before the product, which keeps it at 67,108,864 or less. A line shorter
    // than the width could not supply all its columns.
    if (*width <= 0 || *height <= 0 || *width > kMaxPcxSide || *height > kMaxPcxSide ||
        static_cast<long>(*width) * *height > kMaxPcxPixels || *bytesPerLine < *width) {
        LogPrintf("\nError, PCX size %dx%d with %d bytes per line", *width, *height, *bytesPerLine);
        return false;
    }
    return true;
}

// Run-length decoder over a stream: runs carry across planes and lines. At the
// end of the data every further byte reads as 0xFF (a count of 63 of 0xFF), so
// a short file decodes to its full size.
class RleReader {
public:
    // The stream is borrowed and must already stand at the first byte of picture data; the caller
    // closes it.
    explicit RleReader(PFSTREAM* s) : stream_(s) {}
    // The next decoded byte; runs of 0 are skipped.
    int Next() {
        // A loop, because the byte 0xC0 announces a run of length 0: its value byte is consumed
        // and the next code is read.
        while (left_ == 0) {
            const int c = PFGetc(stream_);
            if (c < 0) {
                ended_ = true;
                return 0xFF;
            }
            // The top two bits mark a run and the low six hold its length, so C3 41 yields 0x41
            // three times. A literal of 0xC0 or more has to be stored as a run of one, such as C1
            // F0.
            if (c >= 0xC0) {
                left_ = c & 0x3F;
                const int v = PFGetc(stream_);
                if (v < 0) {
                    ended_ = true;
                    return 0xFF;
                }
                value_ = v;
            } else {
                return c;
            }
        }
        --left_;
        return value_;
    }
    bool Ended() const { return ended_; }

private:
    PFSTREAM* stream_;
    // Repeats of value_ still to be handed out; at 0 the next call reads a new code from the
    // stream.
    int left_ = 0;
    int value_ = 0;
    bool ended_ = false;
};

// Decodes scan lines of `planes` planes; store(row, x, plane, byte) receives the
// bytes inside the width. After the end of the data the rest is 0xFF, written
// without walking the padding bytes of every line.
template <class Store>
void DecodePcx(PFSTREAM* stream, int width, int height, int bytesPerLine, int planes, Store store) {
    RleReader rle(stream);
    for (int row = 0; row < height; ++row) {
        for (int p = 0; p < planes; ++p) {
            // Walks the stored line length, not the width, to stay in step with the file. With
            // width 5 and 6 bytes per line, the sixth byte is decoded and dropped, and the next
            // plane starts in the right place.
            for (int x = 0; x < bytesPerLine; ++x) {
                // Tested before each read, so the reader is not asked again once the data has run
                // out.
                if (rle.Ended()) {
                    // Three fills finish the picture: the rest of this plane's line, the planes
                    // left on this row, then the rows below.
                    for (int fx = x; fx < width; ++fx) store(row, fx, p, 0xFF);
                    for (int fp = p + 1; fp < planes; ++fp)
                        for (int fx = 0; fx < width; ++fx) store(row, fx, fp, 0xFF);
                    for (int fr = row + 1; fr < height; ++fr)
                        for (int fp = 0; fp < planes; ++fp)
                            for (int fx = 0; fx < width; ++fx) store(fr, fx, fp, 0xFF);
                    return;
                }
                const int v = rle.Next();
                if (x < width) store(row, x, p, v);
            }
        }
    }
}

// Returns a zeroed buffer of width * height pixels followed by the six marker bytes, or null. The
// caller releases it with std::free. The marker lies past the last pixel, so it does not count as
// picture data.
DWORD* AllocImage(int width, int height) {
    const size_t pixels = static_cast<size_t>(width) * height;
    auto* buffer = static_cast<DWORD*>(std::calloc(1, pixels * 4 + sizeof kMarker));
    if (buffer) std::memcpy(reinterpret_cast<BYTE*>(buffer) + pixels * 4, kMarker, sizeof kMarker);
    return buffer;
}

// Reduces a 32-bit image to tw x th by the engine's error-term stepping.
DWORD* ReduceImage(const DWORD* src, int w, int h, int tw, int th) {
    DWORD* out = AllocImage(tw, th);
    if (!out) return nullptr;
    // Adding th + 1 per source row and emitting whenever the sum reaches h yields at least th
    // rows. With h = 8 and th = 4 the sum first reaches 8 at rows 1, 3, 4 and 6, and these are the
    // rows used.
    int ey = 0, outRow = 0;
    for (int y = 0; y < h && outRow < th; ++y) {
        ey += th + 1;
        if (ey < h) continue;
        ey -= h;
        // Averaging is horizontal only: the sums start afresh on each chosen row, and skipped rows
        // add nothing. With w = 8 and tw = 4, the output columns come from pixels 0-1, 2-3, 4 and
        // 5-6.
        DWORD sum[4] = {};
        int count = 0, ex = 0, outCol = 0;
        for (int x = 0; x < w && outCol < tw; ++x) {
            const DWORD p = src[static_cast<size_t>(y) * w + x];
            // The four bytes are summed apart, so no channel carries into its neighbour.
            for (int b = 0; b < 4; ++b) sum[b] += (p >> (8 * b)) & 0xFF;
            ++count;
            ex += tw + 1;
            if (ex < w) continue;
            ex -= w;
            DWORD v = 0;
            for (int b = 0; b < 4; ++b) v |= (sum[b] / static_cast<DWORD>(count)) << (8 * b);
            out[static_cast<size_t>(outRow) * tw + outCol++] = v;
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
            count = 0;
        }
        ++outRow;
    }
    return out;
}

// The 3D devices of this platform take textures of any shape (no square-only caps).
bool SquareTexturesOnly() { return false; }

// Opens a PCX file for decoding and checks its geometry; null (logged) when unusable.
PFSTREAM* OpenPcxImage(const char* fileName, int* width, int* height, int* bytesPerLine) {
    if (!fileName) return nullptr;
    PFSTREAM* stream = OpenPcx(fileName);
    // The stream is open by now, so a bad geometry has to close it before null is returned.
    if (stream && !PcxGeometry(width, height, bytesPerLine)) {
        PFClose(stream);
        return nullptr;
    }
    return stream;
}

}  // namespace

// Returns a buffer the caller must release with std::free, or null. PcxHeader stays filled for the
// caller to read the picture size.
DWORD* LoadPCX(const char* fileName) {
    LogPrintf("\nvoid * LoadPCX (STRING FileName)");
    LogPrintf("\nLoading PCX file %s", fileName ? fileName : "");
    int width = 0, height = 0, bytesPerLine = 0;
    PFSTREAM* stream = OpenPcxImage(fileName, &width, &height, &bytesPerLine);
    if (!stream) return nullptr;
    DWORD* image = nullptr;
    if (PcxHeader.planes == 3) {
        LogPrintf("\nBPP: RGB 24 (8:8:8) 16.8Mc");
        image = AllocImage(width, height);
        if (!image) {
            LogPrintf("\nError, Inssuficient Memory");
            PFClose(stream);
            return nullptr;
        }
        auto* bytes = reinterpret_cast<BYTE*>(image);
        DecodePcx(stream, width, height, bytesPerLine, 3, [&](int row, int x, int plane, int v) {
            // Planes arrive as red, green, blue and go to byte offsets 2, 1 and 0, which makes
            // each pixel 0x00RRGGBB. The fourth byte keeps the zero from AllocImage.
            bytes[(static_cast<size_t>(row) * width + x) * 4 + (2 - plane)] = static_cast<BYTE>(v);
        });
    } else if (PcxHeader.planes == 1) {
        LogPrintf("\nBPP: RGB 8 Indexed 256c");
        // Read before the picture because the decode turns each index into its colour at once.
        BYTE palette[768];
        const std::uint32_t size = PFSize(stream);
        // The palette is the file's last 768 bytes; it must lie after the header.
        if (size < 128 + 768 || PFSeek(stream, static_cast<std::int32_t>(size - 768), SEEK_SET) != 0 ||
            PFRead(palette, 1, 768, stream) != 768) {
            LogPrintf("\nError, PCX palette missing");
            PFClose(stream);
            return nullptr;
        }
        // Reading the palette moved the stream to its end; the picture data starts right after the
        // 128-byte header.
        PFSeek(stream, 128, SEEK_SET);
        // From here the shared header describes the true-colour result, not the indexed file.
        PcxHeader.planes = 3;
        image = AllocImage(width, height);
        if (!image) {
            LogPrintf("\nError, Inssuficient Memory");
            PFClose(stream);
            return nullptr;
        }
        // An index is one byte, so 3 * v + 2 is at most 767 and stays inside the palette. Where
        // the file ends early, the 0xFF fill shows as palette entry 255.
        DecodePcx(stream, width, height, bytesPerLine, 1, [&](int row, int x, int, int v) {
            image[static_cast<size_t>(row) * width + x] =
                (static_cast<DWORD>(palette[3 * v]) << 16) | (static_cast<DWORD>(palette[3 * v + 1]) << 8) | palette[3 * v + 2];
        });
    } else {
        LogPrintf("\nError, %d Colour planes", static_cast<int>(static_cast<signed char>(PcxHeader.planes)));
        PFClose(stream);
        return nullptr;
    }
    LogPrintf("\nPCX loaded!!");
    PFClose(stream);
    return image;
}

// Returns 1 when the block holds the picture and 0 otherwise. The name is replaced before the file
// is read, so a failed load still changes it.
int LoadImageBlock(const char* fileName, BLOCK* block, DWORD flags, int bitDepth) {
    if (!block || !fileName) return 0;
    StrFree(&block->name);
    // Only the part after the last backslash becomes the name; a path that ends in a backslash
    // supplies none.
    const char* slash = std::strrchr(fileName, '\\');
    const char* part = slash ? slash + 1 : fileName;
    if (*part) block->name = StrDup(part);
    DWORD* pixels = LoadPCX(fileName);
    if (!pixels) return 0;
    // Must follow LoadPCX directly, since the next PCX opened overwrites these fields.
    int w = PcxHeader.xmax - PcxHeader.xmin + 1, h = PcxHeader.ymax - PcxHeader.ymin + 1;
    if (flags & BF_TEXTURE) {
        int tw = w, th = h;
        if (SquareTexturesOnly() && w != h) tw = th = w < h ? w : h;
        // Both sides are reduced or neither, and neither may reach 0: with a shift of 2, 64 x 32
        // becomes 16 x 8, while 64 x 2 keeps its size.
        if (TextureShift != 0 && (tw >> TextureShift) != 0 && (th >> TextureShift) != 0) {
            tw >>= TextureShift;
            th >>= TextureShift;
        }
        if (tw != w || th != h) {
            DWORD* reduced = ReduceImage(pixels, w, h, tw, th);
            // The full-size buffer is finished with whether or not the reduction worked.
            std::free(pixels);
            if (!reduced) {
                LogPrintf("\nError, Inssuficient Memory");
                return 0;
            }
            pixels = reduced;
            w = tw;
            h = th;
        }
    }
    // bitDepth goes in by address and is read again below, so the palette test sees whatever New
    // leaves there.
    if (!block->New(w, h, &bitDepth, flags)) {
        std::free(pixels);
        LogPrintf("\nError, Inssuficient Memory");
        return 0;
    }
    // Without mipmaps the pixels go into block->copy and Restore follows. With them,
    // FillTextureLevels writes straight into the levels of block->surface.
    if (!(flags & BF_MIPMAP)) {
        if (bitDepth <= 8) block->CreateDefaultPalette();
        ConvertToSurface(block->copy, pixels, w, h);
        block->Restore();
        if (flags & BF_ALPHA) SoftenBlockAlphaEdges(block);
    } else {
        FillTextureLevels(block, pixels);
    }
    std::free(pixels);
    return 1;
}

// Works only for records made with new. If references remain after Delete, the records themselves
// are kept.
void FreeBlock(BLOCK* block) {
    if (!block) return;
    // Delete clears the links, so the records are gathered first.
    std::vector<BLOCK*> chain;
    for (BLOCK* b = block; b; b = b->next) chain.push_back(b);
    block->Delete();
    if (block->refs != 0) return;
    for (BLOCK* b : chain) delete b;
}

BLOCK* LoadBlock(const char* fileName, DWORD flags) {
    auto* block = new BLOCK();
    if (!LoadImageBlock(fileName, block, flags, 0)) {
        FreeBlock(block);
        return nullptr;
    }
    return block;
}

int LoadAniPCX(const char* fileName, BLOCK* block, DWORD flags) {
    LogPrintf("\nidBOOLEAN LoadAniPCX (STRING FileName, BLOCK *D, int ID)");
    if (LoadImageBlock(fileName, block, flags, 0)) return 1;
    // At most 239 characters, ten digits, the extension and the terminator make 254, which fits
    // the frame buffer.
    if (!fileName || !block || std::strlen(fileName) >= 240) return 0;
    const char* dot = std::strrchr(fileName, '.');
    if (!dot) return 0;
    const int stem = static_cast<int>(dot - fileName);
    BLOCK* target = block;
    bool firstLoaded = false;
    for (int k = 1;; ++k) {
        char frame[256];
        std::snprintf(frame, sizeof frame, "%.*s%d.PCX", stem, fileName, k);
        if (!LoadImageBlock(frame, target, flags, 0)) break;
        if (k == 1) {
            firstLoaded = true;
        } else {
            // Frame 1 lives in the caller's block; later frames are separate records handed to it
            // and not freed here.
            block->AppendFrame(target);
        }
        target = new BLOCK();
    }
    // The record that received no frame.
    if (target != block) FreeBlock(target);
    return firstLoaded ? 1 : 0;
}

BLOCK* LoadAniBlock(const char* fileName, DWORD flags) {
    auto* block = new BLOCK();
    if (!LoadAniPCX(fileName, block, flags)) {
        FreeBlock(block);
        return nullptr;
    }
    return block;
}

// Accepts a PCX extension in either case; a null name or one without a dot returns false before
// the block is touched.
int BLOCK::Load(const char* fileName, DWORD flags) {
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    if (!dot || !StrEqualNoCase(dot + 1, "PCX")) return 0;
    return LoadImageBlock(fileName, this, flags, 0) == 1;
}

// Decodes a three-plane PCX into a new 24-bit system-memory surface that the caller must release.
// A one-plane file returns null.
IDirectDrawSurface7* SFCLoadPCX(const char* fileName) {
    LogPrintf("\nIDirectDrawSurface7 *SFCLoadPCX (STRING FileName)");
    LogPrintf("\nLoading PCX file %s", fileName ? fileName : "");
    int width = 0, height = 0, bytesPerLine = 0;
    PFSTREAM* stream = OpenPcxImage(fileName, &width, &height, &bytesPerLine);
    if (!stream) return nullptr;
    IDirectDrawSurface7* surface = nullptr;
    if (PcxHeader.planes == 3) {
        LogPrintf("\nBPP: RGB 24 (8:8:8) 16.8Mc");
        int depth = 24;
        if (!CreateSurface7(&surface, width, height, &depth, BF_SYSTEMMEMORY)) {
            LogPrintf("\nCreada la surface de %d x %d", width, height);
            PFClose(stream);
            return nullptr;
        }
        DDSURFACEDESC2 desc{};
        auto* base = static_cast<BYTE*>(SFCLock(surface, &desc));
        if (!base) {
            LogPrintf("\nError, locking surface");
            surface->Release();
            PFClose(stream);
            return nullptr;
        }
        DecodePcx(stream, width, height, bytesPerLine, 3, [&](int row, int x, int plane, int v) {
            // Rows step by lPitch, which may exceed width * 3; each pixel is three bytes with blue
            // first.
            base[static_cast<size_t>(row) * desc.lPitch + static_cast<size_t>(x) * 3 + (2 - plane)] = static_cast<BYTE>(v);
        });
        SFCUnlock(surface);
    } else if (PcxHeader.planes != 1) {
        LogPrintf("\nError, %d Colour planes", static_cast<int>(static_cast<signed char>(PcxHeader.planes)));
    }
    PFClose(stream);
    return surface;
}

// The buffer must have room for 128 bytes. True means the file opened; a shorter file fills only
// the start of the buffer.
bool ReadImageHeader(const char* fileName, void* buffer) {
    PFSTREAM* stream = fileName ? SearchPath.OpenFile(fileName, "rb") : nullptr;
    if (!stream) return false;
    PFRead(buffer, 1, 128, stream);
    PFClose(stream);
    return true;
}

// ---- Palettes ------------------------------------------------------------------------

int PALETTE::Load(const char* fileName) {
    PFSTREAM* stream = fileName ? SearchPath.OpenFile(fileName, "rb") : nullptr;
    if (!stream) return 0;
    BYTE header[7] = {};
    PFRead(header, 1, sizeof header, stream);
    // The entry count sits after the three letters, low byte first: the bytes 0, 1, 0, 0 that Save
    // writes read as 256.
    const DWORD n = plat::LoadU32(header + 3);
    // Bounded at 256 whatever the count says; a file that ends early leaves the remaining entries
    // as they were.
    for (DWORD i = 0; i < n && i < 256; ++i) {
        BYTE e[4];
        if (PFRead(e, 1, 4, stream) != 4) break;
        // The file order is red, green, blue, flags, while the record in memory starts with flags.
        entries[i] = Entry{e[3], e[0], e[1], e[2]};
    }
    PFClose(stream);
    return 1;
}

void PALETTE::Save(const char* fileName) {
    FILE* f = fileName ? GameFileOpen(fileName, "wb") : nullptr;
    if (!f) return;
    BYTE out[7 + 4 * 256] = {'I', 'D', 'P', 0, 1, 0, 0};
    for (int i = 0; i < 256; ++i) {
        out[7 + 4 * i] = entries[i].red;
        out[8 + 4 * i] = entries[i].green;
        out[9 + 4 * i] = entries[i].blue;
        out[10 + 4 * i] = entries[i].flags;
    }
    std::fwrite(out, 1, sizeof out, f);
    std::fclose(f);
}

// Reads up to 768 bytes from the stream's current position and leaves it open. A short read stops
// at once; flags are not touched.
void PALETTE::ReadRGB(FILE* stream) {
    for (Entry& e : entries) {
        BYTE rgb[3] = {};
        if (std::fread(rgb, 1, 3, stream) != 3) return;
        e.red = rgb[0];
        e.green = rgb[1];
        e.blue = rgb[2];
    }
}

void PALETTE::ReadRGB6(FILE* stream) {
    for (Entry& e : entries) {
        BYTE rgb[3] = {};
        if (std::fread(rgb, 1, 3, stream) != 3) return;
        // Drops the low two bits to reach the 0 to 63 range: 255 becomes 63 and 200 becomes 50.
        e.red = rgb[0] >> 2;
        e.green = rgb[1] >> 2;
        e.blue = rgb[2] >> 2;
    }
}

namespace {

bool ValidRange(int first, int last) { return first >= 0 && last <= 255 && first <= last; }

}  // namespace

// Shifts the inclusive range by one entry and wraps the end round. With A, B, C in the range,
// direction 1 gives C, A, B and other values give B, C, A.
void PALETTE::Rotate(int first, int last, BYTE direction) {
    if (!ValidRange(first, last)) return;
    if (direction == 1) {
        const Entry saved = entries[last];
        // The source and target overlap, so memmove is required; when first equals last it moves
        // nothing.
        std::memmove(&entries[first + 1], &entries[first], sizeof(Entry) * static_cast<size_t>(last - first));
        entries[first] = saved;
    } else {
        const Entry saved = entries[first];
        std::memmove(&entries[first], &entries[first + 1], sizeof(Entry) * static_cast<size_t>(last - first));
        entries[last] = saved;
    }
}

// Floods the range with one end entry: direction 1 copies the first upwards, other values copy the
// last downwards. Each step reads the entry just written, so the loop direction matters.
void PALETTE::Spread(int first, int last, BYTE direction) {
    if (!ValidRange(first, last)) return;
    if (direction == 1)
        for (int i = first + 1; i <= last; ++i) entries[i] = entries[i - 1];
    else
        for (int i = last - 1; i >= first; --i) entries[i] = entries[i + 1];
}

// Blends red, green and blue between two entries given in either order. Red 0 at entry 10 and 100
// at entry 14 gives 25, 50, 75 and 100 for entries 11 to 14. The upper entry is rewritten too, and
// fractions are cut off.
void PALETTE::Gradient(int a, int b) {
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    if (lo == hi || lo < 0 || hi > 255) return;
    BYTE Entry::* const channels[3] = {&Entry::red, &Entry::green, &Entry::blue};
    for (BYTE Entry::* c : channels) {
        const float step = static_cast<float>(entries[hi].*c - entries[lo].*c) / static_cast<float>(hi - lo);
        float value = entries[lo].*c;
        for (int i = lo + 1; i <= hi; ++i) {
            value += step;
            entries[i].*c = static_cast<BYTE>(static_cast<int>(value));
        }
    }
}

void PALETTE::CopyTo(PALETTE* other) {
    if (other) *other = *this;
}

// Ranks entries by how close their length, sqrt(r² + g² + b²), is to the target's. Pure red and
// pure blue of equal strength therefore tie, and the strict comparison keeps the lower index.
int PALETTE::FindNearest(int r, int g, int b) {
    const double target = std::sqrt(static_cast<double>(r * r + g * g + b * b));
    int best = 0;
    double bestDiff = 1e30;
    for (int i = 0; i < 256; ++i) {
        const Entry& e = entries[i];
        const double length = std::sqrt(static_cast<double>(e.red * e.red + e.green * e.green + e.blue * e.blue));
        const double diff = std::fabs(length - target);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = i;
        }
    }
    return best;
}
