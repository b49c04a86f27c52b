/*
 * Builds RLZ, JPEG and PCX files in memory and returns their bytes as strings; saving them is left
 * to the caller. EncodeJpeg owns the libjpeg state and the jump target and runs Compress; a
 * libjpeg error jumps back to EncodeJpeg, so the clean-up sits in one place. EncodePcx24 splits
 * every pixel row into colour planes and hands each to AppendPcxRuns. A failed RLZ or JPEG encode
 * gives an empty string, while the PCX writer reports no failure.
 */
#include "tools/roombaker/RoomFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <zlib.h>

#include "platform/byteorder.h"

namespace room {

namespace {

struct EncodeErrors {
    // pub must stay the first member: libjpeg only knows the jpeg_error_mgr, and EncodeErrorExit
    // casts that pointer back to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf exit;
};

void EncodeErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<EncodeErrors*>(cinfo->err)->exit, 1); }
void EncodeOutputNothing(j_common_ptr) {}

// Runs the compression; errors leave through the longjmp, so no destructors here.
void Compress(jpeg_compress_struct* c, const std::uint8_t* rgb, int width, int height, const JpegOptions& o,
              JSAMPLE* gray) {
    c->image_width = static_cast<JDIMENSION>(width);
    c->image_height = static_cast<JDIMENSION>(height);
    c->input_components = o.grayscale ? 1 : 3;
    c->in_color_space = o.grayscale ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space and overwrite the sampling factors, quality and
    // restart interval, so the colour space is set before this call and the options after it.
    jpeg_set_defaults(c);
    jpeg_set_quality(c, o.quality, TRUE);
    // For colour the defaults sample luma 2x2 against 1x1 chroma; bringing luma down to 1x1 gives
    // all components the same resolution.
    if (o.fullChroma && !o.grayscale) c->comp_info[0].h_samp_factor = c->comp_info[0].v_samp_factor = 1;
    if (o.progressive) jpeg_simple_progression(c);
    c->restart_interval = static_cast<unsigned>(o.restartInterval);
    jpeg_start_compress(c, TRUE);
    // libjpeg takes a marker only between jpeg_start_compress and the first scan line.
    if (!o.comment.empty())
        jpeg_write_marker(c, JPEG_COM, reinterpret_cast<const JOCTET*>(o.comment.data()),
                          static_cast<unsigned>(o.comment.size()));
    while (c->next_scanline < c->image_height) {
        const std::size_t y = c->next_scanline;
        JSAMPROW row;
        if (o.grayscale) {
            for (int x = 0; x < width; ++x) gray[x] = rgb[(y * width + x) * 3];
            row = gray;
        } else {
            row = const_cast<JSAMPLE*>(rgb + y * width * 3);
        }
        jpeg_write_scanlines(c, &row, 1);
    }
    jpeg_finish_compress(c);
}

}  // namespace

std::string EncodeRlz(int width, int height, const std::vector<std::uint16_t>& depth, float scale) {
    std::string out(36, '\0');
    std::memcpy(out.data(), "VKZRLZ", 7);
    plat::StoreI32(out.data() + 16, width);
    plat::StoreI32(out.data() + 20, height);
    plat::StoreF32(out.data() + 24, scale);
    std::string raw(depth.size() * 2, '\0');
    for (std::size_t i = 0; i < depth.size(); ++i) plat::StoreU16(raw.data() + 2 * i, depth[i]);
    // compressBound gives the worst-case size; compress then puts the real one in length, and the
    // string is cut to it.
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(length, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        return {};
    packed.resize(length);
    return out + packed;
}

std::string EncodeJpeg(const std::vector<std::uint8_t>& rgb, int width, int height, const JpegOptions& options) {
    if (width < 1 || height < 1 || rgb.size() < static_cast<std::size_t>(width) * height * 3) return {};
    jpeg_compress_struct c{};
    EncodeErrors errors{};
    c.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = EncodeErrorExit;
    errors.pub.output_message = EncodeOutputNothing;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<JSAMPLE> gray(static_cast<std::size_t>(width));
    bool ok = false;
    if (setjmp(errors.exit) == 0) {
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &buffer, &size);
        Compress(&c, rgb.data(), width, height, options, gray.data());
        ok = true;
    }
    jpeg_destroy_compress(&c);
    std::string out = ok && buffer ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string();
    std::free(buffer);
    return out;
}

std::string EncodePcx24(int width, int height, const std::vector<std::uint32_t>& pixels) {
    // Rounds an odd width up to even: 5 gives 6, while 6 stays 6.
    const int bytesPerLine = (width + 1) & ~1;
    std::string out(128, '\0');
    out[0] = 10, out[1] = 5, out[2] = 1, out[3] = 8;
    plat::StoreI16(out.data() + 8, static_cast<std::int16_t>(width - 1));
    plat::StoreI16(out.data() + 10, static_cast<std::int16_t>(height - 1));
    out[65] = 3;
    plat::StoreI16(out.data() + 66, static_cast<std::int16_t>(bytesPerLine));
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine));
    for (int y = 0; y < height; ++y) {
        for (int plane = 0; plane < 3; ++plane) {
            // The shift picks red, green, then blue: 0x00123456 gives 0x12, 0x34 and 0x56 for
            // planes 0 to 2. The padding byte of an odd width is 0.
            for (int x = 0; x < bytesPerLine; ++x)
                line[x] = x < width ? static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(y) * width + x] >>
                                                                 (16 - 8 * plane))
                                    : 0;
            AppendPcxRuns(out, line);
        }
    }
    return out;
}

// A count byte has its top two bits set and the run in the lower six, hence the limit of 63:
// seventy bytes of 05 become FF 05 C7 05, a lone 05 stays as it is, and a lone C5 becomes C1 C5.
void AppendPcxRuns(std::string& out, const std::vector<std::uint8_t>& line) {
    // Bytes of 0xC0 and above always go as a run, even of one.
    for (std::size_t i = 0; i < line.size();) {
        std::size_t run = 1;
        while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
        if (run > 1 || line[i] >= 0xC0) out += static_cast<char>(0xC0 | run);
        out += static_cast<char>(line[i]);
        i += run;
    }
}

}  // namespace room
