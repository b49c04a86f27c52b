// A 640 x 480 camera background decoded into a 16-bit block (DecodeJPGToSurface)
// beside libjpeg-turbo decoding the same file to RGB rows alone. BM_Ratio reports
// the block's time over libjpeg's as the counter "ratio" (target under 1.3).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "client/toolkit/LoadJPG.h"
#include "tools/roombaker/RoomFiles.h"
#include "video_session.h"

namespace {

// A background-like picture: lit walls and a tiled floor, in the room baker's JPEG form.
const std::string& Background() {
    static const std::string file = [] {
        std::vector<std::uint8_t> rgb(640 * 480 * 3);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int light = 120 + (x * 3 + y * 2) % 90, tile = ((x / 24 + y / 16) & 1) ? 20 : 0;
                std::uint8_t* p = &rgb[(y * 640 + x) * 3];
                p[0] = static_cast<std::uint8_t>(light + tile), p[1] = static_cast<std::uint8_t>(light * 9 / 10),
                p[2] = static_cast<std::uint8_t>(light * 7 / 10 + tile);
            }
        room::JpegOptions options;
        options.fullChroma = true;
        return room::EncodeJpeg(rgb, 640, 480, options);
    }();
    return file;
}

// Started by the first benchmark that needs it, ended before the program's exit.
std::unique_ptr<VideoSession> TheSession;

VideoSession& Session() {
    if (!TheSession) {
        TheSession = std::make_unique<VideoSession>();
        LogSwitches.enabled = 0;
    }
    return *TheSession;
}

void DecodeToBlock() {
    const std::string& f = Background();
    BLOCK* block = DecodeJPGToSurface(reinterpret_cast<const std::uint8_t*>(f.data()), static_cast<std::uint32_t>(f.size()));
    if (!block) std::abort();
    block->Delete();
    delete block;
}

void DecodeWithLibjpeg(std::vector<std::uint8_t>& rgb) {
    const std::string& f = Background();
    jpeg_decompress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(f.data()), f.size());
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(c.output_scanline) * 640 * 3];
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
}

void BM_DecodeJPGToSurface(benchmark::State& state) {
    if (!Session().started()) state.SkipWithError("no video");
    for (auto _ : state) DecodeToBlock();
}
BENCHMARK(BM_DecodeJPGToSurface)->Unit(benchmark::kMillisecond);

void BM_LibjpegRgb(benchmark::State& state) {
    std::vector<std::uint8_t> rgb(640 * 480 * 3);
    for (auto _ : state) {
        DecodeWithLibjpeg(rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_LibjpegRgb)->Unit(benchmark::kMillisecond);

void BM_Ratio(benchmark::State& state) {
    if (!Session().started()) state.SkipWithError("no video");
    std::vector<std::uint8_t> rgb(640 * 480 * 3);
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        DecodeToBlock();
        const auto t1 = Clock::now();
        DecodeWithLibjpeg(rgb);
        benchmark::DoNotOptimize(rgb.data());
        ours += t1 - t0;
        theirs += Clock::now() - t1;
    }
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheSession.reset();  // the video goes down while the platform still stands
    return 0;
}
