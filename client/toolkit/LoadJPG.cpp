// JPEG backgrounds through libjpeg (a memory source, a row-writing output and an
// error manager whose exit is a longjmp) and RLZ depth images through zlib, both
// into BLOCKs; every size from a file is checked before anything is allocated.

#include "client/toolkit/LoadJPG.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "client/toolkit/Tolvark2D.h"
#include "platform/byteorder.h"
#include "platform/inflate.h"

// Turns two kinds of image file into BLOCKs. A JPEG is read whole, its size probed from the
// markers, decoded into padded RGB rows and packed to 16-bit pixels in a locked block. A depth
// image is read as a header and a stream, inflated, and copied row by row. A running decode keeps
// its input in Reader and its output in OutputRecord and OutputCursor, so two decodes must not
// overlap. A failed read, decode or allocation frees what was taken so far and comes back as null
// or a non-zero code.
JpegDecoder JpegDecoderInstance;
// Passed to BLOCK::New as flags at each creation, so a change affects only depth blocks made
// afterwards.
int ZBufferBlockKind = IDBLOCKZBUFFER;

namespace {

// libjpeg gets its input in pieces of at most this size: 150000 bytes arrive as 65536, 65536 and
// 18928.
constexpr std::size_t kSourceBufferSize = 65536;
// Files larger than this are not read into memory.
constexpr std::uint32_t kMaxImageFile = 64u << 20;
// Working memory libjpeg may take for one image (progressive images keep every
// coefficient); past it the decode fails.
constexpr long kJpegWorkMemory = 256L << 20;

// The in-memory image being decoded.
struct ReaderState {
    const std::uint8_t* data = nullptr;
    std::size_t position = 0, length = 0;
};
// Borrows the caller's bytes, which must stay valid for the whole decode. position counts bytes
// handed to libjpeg's buffer, not bytes it has consumed.
ReaderState Reader;

// pub must stay the first member: libjpeg holds only a pointer to it, and Errors casts that
// pointer back to the whole struct.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf exit;
    int warnings;
    int failCode;  // code of the first error or warning of the decode; 0 none
};

// As with the error manager, pub has to come first for the casts from cinfo->src to hold.
struct JpegMemorySource {
    jpeg_source_mgr pub;
    JOCTET* buffer;
    // Tells input that is empty from the start (an error) from input that ends early (a warning).
    boolean startOfFile;
};

// The output module's state: the caller's record and the next row to write.
JpegOutput* OutputRecord = nullptr;
// Advances by the padded row length, not by the bytes of pixels.
std::uint8_t* OutputCursor = nullptr;

JpegErrorManager* Errors(j_common_ptr cinfo) { return reinterpret_cast<JpegErrorManager*>(cinfo->err); }

// libjpeg requires that this never returns. The jump lands at the setjmp in DecodeToBuffer, which
// does the cleanup.
void ErrorExit(j_common_ptr cinfo) {
    JpegErrorManager* e = Errors(cinfo);
    // The first code is kept, and a message code of 0 becomes -1, so that a failure can't look
    // like success.
    if (!e->failCode) e->failCode = e->pub.msg_code ? e->pub.msg_code : -1;
    std::longjmp(e->exit, 1);
}

// Trace messages (level 0 and above) are ignored; warnings fail the decode.
void EmitMessage(j_common_ptr cinfo, int level) {
    JpegErrorManager* e = Errors(cinfo);
    if (level >= 0) return;
    ++e->warnings;
    // Unlike ErrorExit this returns, so decoding goes on after a warning and DecodeToBuffer
    // reports the failure at the end.
    if (!e->failCode) e->failCode = e->pub.msg_code ? e->pub.msg_code : -1;
}

// libjpeg calls this when it starts on a datastream, before reading any of it.
void ResetErrors(j_common_ptr cinfo) {
    JpegErrorManager* e = Errors(cinfo);
    e->warnings = 0;
    e->failCode = 0;
    e->pub.msg_code = 0;
}

// Takes the place of libjpeg's default, which prints the message; only the failure code is kept.
void OutputNothing(j_common_ptr) {}

void InitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<JpegMemorySource*>(cinfo->src)->startOfFile = TRUE;
}

// Always returns TRUE, because all the data is in memory and libjpeg never has to suspend and wait
// for more.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* s = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    std::size_t n = std::min(kSourceBufferSize, Reader.length - Reader.position);
    if (n == 0) {
        // Also reached for null bytes, which DecodeToBuffer turns into a length of 0. ERREXIT does
        // not come back.
        if (s->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // The data ended early: an end-of-image marker lets libjpeg finish, the
        // warning fails the decode.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        std::memcpy(s->buffer, Reader.data + Reader.position, n);
        Reader.position += n;
    }
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = n;
    s->startOfFile = FALSE;
    return TRUE;
}

// Skips across as many refills as needed. Past the end of the data each refill supplies two bytes,
// so skipping 10 with 4 left takes three refills and still ends.
void SkipInputData(j_decompress_ptr cinfo, long count) {
    // A negative count would turn into a huge unsigned number below.
    if (count < 1) return;
    jpeg_source_mgr* s = cinfo->src;
    std::size_t n = static_cast<std::size_t>(count);
    while (n > s->bytes_in_buffer) {
        n -= s->bytes_in_buffer;
        FillInputBuffer(cinfo);
    }
    s->next_input_byte += n;
    s->bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr) {}

// Takes one byte the way libjpeg does itself, keeping the pointer and the remaining count in step.
int NextByte(j_decompress_ptr cinfo) {
    jpeg_source_mgr* s = cinfo->src;
    if (s->bytes_in_buffer == 0 && !s->fill_input_buffer(cinfo)) ERREXIT(cinfo, JERR_CANT_SUSPEND);
    --s->bytes_in_buffer;
    return *s->next_input_byte++;
}

// Comment segments are skipped, not kept.
boolean SkipComment(j_decompress_ptr cinfo) {
    // The length field is still unread here and counts its own two bytes: a length of 5 means 3
    // bytes to skip, and a length below 2 skips nothing.
    int length = NextByte(cinfo) << 8;
    length += NextByte(cinfo);
    for (length -= 2; length > 0; --length) NextByte(cinfo);
    return TRUE;
}

// Needs cinfo->mem, so jpeg_create_decompress must have run. The permanent pool keeps both
// allocations until jpeg_destroy_decompress, so nothing here is freed by hand.
void InstallMemorySource(j_decompress_ptr cinfo) {
    auto* s = static_cast<JpegMemorySource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    s->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBufferSize));
    s->pub.init_source = InitSource;
    s->pub.fill_input_buffer = FillInputBuffer;
    s->pub.skip_input_data = SkipInputData;
    s->pub.resync_to_restart = jpeg_resync_to_restart;
    s->pub.term_source = TermSource;
    // An empty buffer makes libjpeg call FillInputBuffer before it reads its first byte.
    s->pub.bytes_in_buffer = 0;
    s->pub.next_input_byte = nullptr;
    s->startOfFile = TRUE;
    cinfo->src = &s->pub;
}

// Palette mode with a given palette: its colours, each once, become the colour map.
void UseGivenPalette(j_decompress_ptr cinfo, const JpegOutput& out) {
    // Laid out by component: map[0] holds the reds, map[1] the greens, map[2] the blues. The image
    // pool releases it when the decode ends.
    JSAMPARRAY map = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, 256, 3);
    int count = 0;
    // Entries A, B, A, C give a map of A, B, C and a count of 3.
    for (const auto& entry : out.palette) {
        bool known = false;
        for (int i = 0; i < count && !known; ++i)
            known = map[0][i] == entry[0] && map[1][i] == entry[1] && map[2][i] == entry[2];
        if (known) continue;
        for (int c = 0; c < 3; ++c) map[c][count] = entry[c];
        ++count;
    }
    // A colour map set before jpeg_start_decompress makes libjpeg use it instead of choosing
    // colours of its own.
    cinfo->colormap = map;
    cinfo->actual_number_of_colors = count;
}

// Steps 4 to 6 of a decode. Errors leave through the error manager's longjmp, so
// nothing here may own a resource that needs a destructor.
void RunDecode(j_decompress_ptr cinfo) {
    JpegOutput& out = *OutputRecord;
    InstallMemorySource(cinfo);
    jpeg_set_marker_processor(cinfo, JPEG_COM, SkipComment);
    cinfo->mem->max_memory_to_use = kJpegWorkMemory;
    jpeg_read_header(cinfo, TRUE);
    // Tests the size libjpeg itself read, before jpeg_start_decompress allocates its working
    // memory.
    if (cinfo->image_width > kJpegMaxSide || cinfo->image_height > kJpegMaxSide) ERREXIT(cinfo, JERR_IMAGE_TOO_BIG);
    // Grayscale images come out as grey RGB, so every caller reads three bytes a pixel.
    cinfo->out_color_space = JCS_RGB;
    // These settings belong between the two calls: jpeg_read_header puts the parameters back to
    // their defaults, and jpeg_start_decompress acts on them.
    if (!out.trueColour) {
        cinfo->quantize_colors = TRUE;
        cinfo->desired_number_of_colors = 256;
        if (out.paletteGiven) UseGivenPalette(cinfo, out);
    }
    jpeg_start_decompress(cinfo);
    // output_components is 3 for RGB and 1 for palette indices.
    const std::size_t written = static_cast<std::size_t>(cinfo->output_width) * cinfo->output_components;
    // Rounds up to a multiple of 4: 5 RGB pixels take 15 bytes and make a row of 16.
    const std::size_t row = (written + 3) & ~std::size_t{3};
    // Checked once for the whole image, so the loop needs no bounds test. The largest RGB image,
    // 4096 x 4096, needs 50331648 bytes, which fits even a 32-bit size.
    if (row * cinfo->output_height > out.capacity) ERREXIT(cinfo, JERR_BUFFER_SIZE);
    // jpeg_read_scanlines advances output_scanline, which ends the loop.
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW line = OutputCursor;
        if (jpeg_read_scanlines(cinfo, &line, 1) != 1) ERREXIT(cinfo, JERR_CANT_SUSPEND);
        std::memset(OutputCursor + written, 0, row - written);
        OutputCursor += row;
    }
    // From here width is a length in bytes, no longer pixels. Both fields are set after the last
    // row, so an error during the rows leaves the caller's values alone.
    out.width = static_cast<std::uint32_t>(row);
    out.height = cinfo->output_height;
    // Must happen before jpeg_finish_decompress, which releases the pool holding the colour map.
    // Entries beyond the colours in use become zero.
    if (!out.trueColour && !out.paletteGiven) {
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 4; ++c)
                out.palette[i][c] = c < 3 && i < cinfo->actual_number_of_colors ? cinfo->colormap[c][i] : 0;
    }
    // Reads on to the end-of-image marker, so a file cut off after its last row can still raise
    // the warning that fails the decode.
    jpeg_finish_decompress(cinfo);
}

// 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC (arithmetic conditioning) lie in the same range
// but carry no frame size, so they are left out.
bool IsStartOfFrame(std::uint8_t m) {
    switch (m) {
        case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
        case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF: case 0xDE:
            return true;
        default:
            return false;
    }
}

// A file through the pack set read whole into a heap buffer; null when it is missing
// (missing is logged with missingText), empty, too large or short of memory.
std::uint8_t* ReadWholeFile(const char* name, std::uint32_t* size, const char* missingText) {
    PFSTREAM* stream = PackSet.Open(name, "rb");
    if (!stream) {
        LogPrintf("%s", missingText);
        return nullptr;
    }
    const std::uint32_t length = PFSize(stream);
    // At least one byte is requested, so null can only mean too large or out of memory and not an
    // empty file.
    auto* bytes = length <= kMaxImageFile ? static_cast<std::uint8_t*>(std::malloc(std::max<std::uint32_t>(length, 1)))
                                          : nullptr;
    if (!bytes) {
        PFClose(stream);
        return nullptr;
    }
    // A short read is accepted: the size reported is what was read, not what PFSize announced.
    const std::size_t read = PFRead(bytes, 1, length, stream);
    PFClose(stream);
    if (read == 0) {
        LogPrintf("%s", missingText);
        std::free(bytes);
        return nullptr;
    }
    *size = static_cast<std::uint32_t>(read);
    return bytes;
}

// One row of red, green, blue bytes packed to 5:6:5 (or 5:5:5) pixels.
template <bool rgb565>
void PackRow(const std::uint8_t* __restrict in, std::uint16_t* __restrict out, int width) {
    // Drops the low bits of each channel. Red 255, green 128, blue 8 becomes 0xFC01 in 5:6:5 and
    // 0x7E01 in 5:5:5. The format is a template argument, so it is not tested per pixel.
    for (int x = 0; x < width; ++x) {
        const unsigned r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
        out[x] = static_cast<std::uint16_t>(rgb565 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
                                                   : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    }
}

// A new block in system memory, locked for writing: its pixels, or null with the
// failure in *noRecord (no memory for the record) and nothing left allocated.
std::uint8_t* NewLockedBlock(int width, int height, int bits, DWORD flags, BLOCK** block, DDSURFACEDESC2* desc,
                             bool* noRecord) {
    *block = new (std::nothrow) BLOCK;
    *noRecord = !*block;
    if (!*block) return nullptr;
    (*block)->Prepare();
    *desc = DDSURFACEDESC2{};
    // DirectDraw requires dwSize to be filled in before the descriptor is passed to a lock.
    desc->dwSize = sizeof *desc;
    auto* pixels = (*block)->New(width, height, &bits, flags | BF_SYSTEMMEMORY)
                       ? static_cast<std::uint8_t*>((*block)->Lock(desc))
                       : nullptr;
    // Covers both a failed New and a failed Lock; *noRecord is false for either, which lets the
    // caller log the right message.
    if (!pixels) {
        FreeBlock(*block);
        *block = nullptr;
    }
    return pixels;
}

}  // namespace

// ---- JPEG -----------------------------------------------------------------------

int JpegDecoder::DecodeToBuffer(const std::uint8_t* bytes, std::size_t size, JpegOutput* output) {
    if (!output) return 5;
    // A probe reports 0 even if no frame header was found, so callers have to look at the size
    // itself.
    if (!output->destination) {
        ProbeJpegSize(bytes, size, output);
        return 0;
    }
    Reader = {bytes, 0, bytes ? size : 0};
    // Both are allocated before the setjmp and their pointers don't change after it, so the
    // pointers are still valid after a longjmp. Zeroed memory lets the destroy call below cope
    // with a create that failed early.
    auto* cinfo = new (std::nothrow) jpeg_decompress_struct{};
    auto* errors = new (std::nothrow) JpegErrorManager{};
    if (!cinfo || !errors) {
        delete cinfo;
        delete errors;
        return 5;
    }
    // jpeg_std_error fills in every callback, so the replacements must follow it. All of this
    // precedes jpeg_create_decompress, which can already raise an error.
    cinfo->err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = ErrorExit;
    errors->pub.emit_message = EmitMessage;
    errors->pub.output_message = OutputNothing;
    errors->pub.reset_error_mgr = ResetErrors;
    OutputRecord = output;
    OutputCursor = output->destination;
    // The direct call yields 0 and runs the decode; an error comes back here with 1, skips it and
    // falls into the same cleanup.
    if (setjmp(errors->exit) == 0) {
        jpeg_create_decompress(cinfo);
        RunDecode(cinfo);
    }
    jpeg_destroy_decompress(cinfo);
    // Must be read before errors is deleted. Warnings set failCode too, so an image with all its
    // rows can still count as failed.
    const int failed = errors->failCode != 0;
    delete errors;
    delete cinfo;
    OutputRecord = nullptr;
    OutputCursor = nullptr;
    return failed ? 5 : 0;
}

int JpegDecodeToBuffer(const std::uint8_t* bytes, std::size_t size, JpegOutput* output) {
    return JpegDecoderInstance.DecodeToBuffer(bytes, size, output);
}

// Steps from marker to marker without libjpeg. Every read is checked against size, and output is
// written only once a complete frame header is found.
void ProbeJpegSize(const std::uint8_t* bytes, std::size_t size, JpegOutput* output) {
    if (!bytes || !output) return;
    std::size_t i = 0;
    while (i < size) {
        while (i < size && bytes[i] != 0xFF) ++i;
        while (i < size && bytes[i] == 0xFF) ++i;
        if (i >= size) return;
        const std::uint8_t marker = bytes[i++];
        // These markers have no length field, and 0xFF 0x00 is a stuffed data byte, so the scan
        // just looks for the next 0xFF.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) continue;
        if (IsStartOfFrame(marker)) {
            // Length (2), precision (1), height (2), width (2).
            if (size - i < 7) return;
            // Big-endian fields: after the marker, 00 11 08 01 E0 02 80 gives height 480 and width
            // 640.
            output->height = (bytes[i + 3] << 8) | bytes[i + 4];
            output->width = (bytes[i + 5] << 8) | bytes[i + 6];
            return;
        }
        if (size - i < 2) return;
        // The length includes its own two bytes, so this lands just behind the segment. A length
        // past the end stops the loop.
        i += (bytes[i] << 8) | bytes[i + 1];
    }
}

std::uint8_t* LoadJPGBytes(const char* name, std::uint32_t* size) {
    if (!name) {
        LogPrintf("\nERROR: LoadJPG: No filename");
        return nullptr;
    }
    LogPrintf("\nLoading Bytes file .JPG %s", name);
    std::uint32_t length = 0;
    std::uint8_t* bytes = ReadWholeFile(name, &length, "\nERROR: Loading Bytes file .JPG");
    // *size is left untouched on failure.
    if (bytes && size) *size = length;
    return bytes;
}

BLOCK* DecodeJPGToSurface(const std::uint8_t* bytes, std::uint32_t size) {
    LogPrintf("\nUncompressing Bytes file .JPG");
    if (!bytes || size == 0) {
        LogPrintf("\nERROR: Uncompressing file .JPG");
        return nullptr;
    }
    // Its destination is null by default, so the first call only probes.
    JpegOutput probe;
    if (JpegDecodeToBuffer(bytes, size, &probe) != 0) {
        LogPrintf("\nERROR: Loading file .JPG");
        return nullptr;
    }
    if (probe.width > kJpegMaxSide || probe.height > kJpegMaxSide) {
        LogPrintf("\nERROR: Uncompressing file .JPG");
        return nullptr;
    }
    const int width = static_cast<int>(probe.width), height = static_cast<int>(probe.height);
    // Has to match the row length RunDecode computes, since the two are compared after the decode.
    const std::size_t rowLength = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // Never less than the decoder needs: a width of 5 allows 24 bytes a row where 16 are used. A
    // probe that found no size gives 0, and the decode then fails.
    const std::size_t capacity = static_cast<std::size_t>(height) * ((width + 3) & ~3) * 3;
    auto* rows = static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(capacity, 1), 1));
    if (!rows) return nullptr;
    JpegOutput out = probe;
    out.destination = rows;
    out.capacity = capacity;
    // The rows must be those of the probed size: the block is made from it.
    if (JpegDecodeToBuffer(bytes, size, &out) != 0 || out.width != rowLength ||
        out.height != static_cast<std::uint32_t>(height)) {
        LogPrintf("\nERROR: Uncompressing file .JPG");
        std::free(rows);
        return nullptr;
    }
    BLOCK* block = nullptr;
    DDSURFACEDESC2 desc;
    bool noRecord = false;
    std::uint8_t* pixels = NewLockedBlock(width, height, 0 /* the display's depth */, 0, &block, &desc, &noRecord);
    const int bits = block ? block->bitDepth : 0;
    // PackRow writes two bytes a pixel, so a block of another depth can't be filled. It is
    // unlocked before it is freed.
    if (pixels && bits != 16 && bits != 15) {
        block->Unlock();
        FreeBlock(block);
        pixels = nullptr;
    }
    if (!pixels) {
        LogPrintf(noRecord ? "\nERROR: LoadJPG: Error creating block" : "\nERROR: LoadJPG: No surface created");
        std::free(rows);
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = rows + static_cast<std::size_t>(y) * rowLength;
        // lPitch is the surface's own row stride and may be larger than width * 2.
        auto* line = reinterpret_cast<std::uint16_t*>(pixels + static_cast<std::size_t>(y) * desc.lPitch);
        if (bits == 16) PackRow<true>(in, line, width);
        else PackRow<false>(in, line, width);
    }
    block->Unlock();
    block->Restore();
    block->SetColorKey(0xFF00FF);
    std::free(rows);
    LogPrintf("\nJPG file Uncompressed");
    return block;
}

BLOCK* LoadJPG(const char* name) {
    std::uint32_t size = 0;
    std::uint8_t* bytes = LoadJPGBytes(name, &size);
    if (!bytes) return nullptr;
    BLOCK* block = DecodeJPGToSurface(bytes, size);
    // The block has its own pixels, so the file bytes can go whether or not the decode worked.
    std::free(bytes);
    return block;
}

// ---- RLZ depth images ---------------------------------------------------------------

RLZHeader ParseRLZHeader(const std::uint8_t* bytes) {
    RLZHeader h;
    std::memcpy(h.magic, bytes, sizeof h.magic);
    // Fields are read at fixed offsets (16 + 4 + 4 + 4 + 8 = 36 bytes), so neither struct padding
    // nor the host's byte order matters. The caller must supply all 36 bytes.
    h.width = plat::LoadI32(bytes + 16);
    h.height = plat::LoadI32(bytes + 20);
    h.scale = plat::LoadF32(bytes + 24);
    std::memcpy(h.reserved, bytes + 28, sizeof h.reserved);
    return h;
}

std::uint8_t* LoadFileRLZ(const char* name, std::uint32_t* size, RLZHeader* header) {
    if (!name) {
        LogPrintf("\nERROR: LoadFileRLZ: no filename");
        return nullptr;
    }
    LogPrintf("\nLoading Bytes from RLZ file %s", name);
    PFSTREAM* stream = PackSet.Open(name, "rb");
    if (!stream) {
        LogPrintf("\nERROR: Loading Bytes file .RLZ");
        return nullptr;
    }
    const std::uint32_t total = PFSize(stream);
    std::uint8_t raw[kRLZHeaderSize];
    // A file without a whole header or without a stream reads nothing.
    if (total <= kRLZHeaderSize || PFRead(raw, 1, kRLZHeaderSize, stream) != kRLZHeaderSize) {
        PFClose(stream);
        return nullptr;
    }
    // At least 1, because files of 36 bytes or fewer were turned away above.
    const std::uint32_t length = total - kRLZHeaderSize;
    auto* bytes = length <= kMaxImageFile ? static_cast<std::uint8_t*>(std::malloc(length)) : nullptr;
    if (!bytes) {
        LogPrintf("\nERROR: Not Enough memory");
        PFClose(stream);
        return nullptr;
    }
    const std::size_t read = PFRead(bytes, 1, length, stream);
    PFClose(stream);
    // Stricter than ReadWholeFile: a partly read stream is dropped.
    if (read != length) {
        std::free(bytes);
        return nullptr;
    }
    // The outputs are written only once everything has been read.
    if (header) *header = ParseRLZHeader(raw);
    if (size) *size = length;
    LogPrintf("\nRLZ bytes file loaded");
    return bytes;
}

std::uint16_t* UncompressRLZData(const std::uint8_t* packed, std::uint32_t size, const RLZHeader* header) {
    LogPrintf("\nUncompressing RLZ");
    if (!packed || size == 0 || !header || header->width < 1 || header->height < 1 ||
        header->width > kRLZMaxSide || header->height > kRLZMaxSide) {
        LogPrintf("\nERROR: Uncompressing RLZ");
        return nullptr;
    }
    // At most 4096 x 4096 = 16777216 values, or 33554432 bytes, so neither product overflows.
    const std::size_t count = static_cast<std::size_t>(header->width) * static_cast<std::size_t>(header->height);
    auto* depth = static_cast<std::uint16_t*>(std::malloc(count * 2));
    if (!depth) {
        LogPrintf("\nERROR: Not Enought memory");
        return nullptr;
    }
    if (plat::Inflate(packed, size, depth, count * 2) != plat::InflateResult::Ok) {
        std::free(depth);
        LogPrintf("\nError function uncompress");
        return nullptr;
    }
    // The stream holds little-endian values; a big-endian host reads 0x1234 as 0x3412 and swaps it
    // back.
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < count; ++i) depth[i] = static_cast<std::uint16_t>(depth[i] << 8 | depth[i] >> 8);
    }
    LogPrintf("\nRLZ Uncompressed");
    return depth;
}

BLOCK* CreateZBufferBlock(const std::uint16_t* depth, int width, int height, float) {
    if (!depth) {
        LogPrintf("\nERROR: No buffer for create zbuffer");
        return nullptr;
    }
    BLOCK* block = nullptr;
    DDSURFACEDESC2 desc;
    bool noRecord = false;
    std::uint8_t* pixels =
        NewLockedBlock(width, height, 16, static_cast<DWORD>(ZBufferBlockKind), &block, &desc, &noRecord);
    if (!pixels) {
        LogPrintf(noRecord ? "\nERROR: Creating block zbuffer" : "\nERROR locking surface zbuffer for writing buffer");
        return nullptr;
    }
    // The source rows are packed without gaps while the surface's rows lie lPitch bytes apart, so
    // one copy of the whole image would shift the rows.
    for (int r = 0; r < height; ++r)
        std::memcpy(pixels + static_cast<std::size_t>(r) * desc.lPitch, depth + static_cast<std::size_t>(r) * width,
                    static_cast<std::size_t>(width) * 2);
    block->Unlock();
    // If Restore fails and the block has two separate surfaces, the pixels are carried over from
    // copy to surface by hand. DirectDraw's own Restore comes first because it gives a lost
    // surface its memory back, though not its contents. Failure here is only logged, and the block
    // is still returned.
    if (!block->Restore() && block->surface && block->copy && block->surface != block->copy) {
        LogPrintf("\nRestoring block --> (Copying system memory in video memory)");
        if (FAILED(block->surface->Restore()))
            LogPrintf("\nFATAL ERROR: Block don't restored (NO LOCK ALLOWED) ");
        else if (CopySurfacePixels(block->copy, block->surface, width, height))
            LogPrintf("\n**** Block restored BY SOFTWARE BLIT ***");
        else
            LogPrintf("\nFATAL ERROR: !!!!Block don't restored (by software) ");
    }
    return block;
}

BLOCK* UnCompressRLZ(const std::uint8_t* packed, std::uint32_t size, const RLZHeader* header) {
    std::uint16_t* depth = UncompressRLZData(packed, size, header);
    if (!depth) return nullptr;
    // header can't be null here: UncompressRLZData returns null for a null header.
    BLOCK* block = CreateZBufferBlock(depth, header->width, header->height, header->scale);
    std::free(depth);
    LogPrintf("\nRLZ Uncompressed");
    return block;
}

BLOCK* LoadRLZ(const char* name) {
    RLZHeader header;
    std::uint32_t size = 0;
    std::uint8_t* packed = LoadFileRLZ(name, &size, &header);
    if (!packed) {
        LogPrintf("\nError: Loading bytes file RLZ %s", name ? name : "");
        return nullptr;
    }
    BLOCK* block = UnCompressRLZ(packed, size, &header);
    if (!block) LogPrintf("\nError UnCompressRLZ");
    std::free(packed);
    return block;
}
