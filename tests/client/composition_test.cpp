// The interface composed on a whole screen from the sample folder's own
// pictures, drawn headless: its pixels are those of a stored checksum, in
// both 16-bit packings.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Orvane/Video.h"
#include "client/toolkit/Tolvark2D.h"
#include "composition.h"
#include "toolkit_fixture.h"

namespace {

struct Packing {
    bool display555;
    std::uint32_t checksum;
};

class CompositionTest : public ToolkitTest, public ::testing::WithParamInterface<Packing> {};

TEST_P(CompositionTest, TheScreenMatchesItsStoredChecksum) {
    if (GetParam().display555) Use555();
    WriteSampleArt();
    Composition screen;
    screen.Draw();
    const std::uint32_t sum = ChecksumOf(BackBlock);
    // BRENMOOR_KEEP_COMPOSITION=path keeps the screen as a BMP file, to look at.
    if (const char* keep = std::getenv("BRENMOOR_KEEP_COMPOSITION")) {
        SaveScreenshotBMP("composition.bmp", BackBlock);
        std::filesystem::copy_file(video_->folder().game() / "composition.bmp", keep,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_EQ(sum, GetParam().checksum) << std::hex << "0x" << sum;
    // A second frame draws the same pixels.
    screen.Draw();
    EXPECT_EQ(ChecksumOf(BackBlock), sum);
}

INSTANTIATE_TEST_SUITE_P(Packings, CompositionTest,
                         ::testing::Values(Packing{false, 0x53da9aaau}, Packing{true, 0x5b794d12u}),
                         [](const auto& param) { return param.param.display555 ? "Rgb555" : "Rgb565"; });

}  // namespace
