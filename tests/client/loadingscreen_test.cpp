// The loading screen on the headless video: the start-up bar, the bar images,
// the guards that keep it off, the integrity check's screen and the counters.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/kernel/Brenmoor.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"
#include "platform/backend.h"
#include "platform/testing.h"
#include "video_session.h"

namespace {

// Each test runs with its own video session, while the guards, counters and bar images it sets are
// globals that outlive the fixture. TearDown therefore puts them back, so that one test's flag
// cannot silence the drawing in the next.
class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.started());
        game_status = MENU;
        KernelInitializing = 0;
    }
    void TearDown() override {
        KernelInitializing = 0;
        NoLoadingScreen = 0;
        RoomLoadingInBackground = 0;
        // The table may point into a vector local to the test body, which is already destroyed
        // when TearDown runs, so the pointer and its count are dropped together.
        RoomInfoTable = nullptr;
        RoomInfoCount = 0;
        ZoneCheckIndex = 0;
        game_status = MENU;
        // The reference wrappers let the loop null the two globals themselves instead of copies.
        // Tests that made no images leave null here, hence the check before Delete.
        for (BLOCK*& b : {std::ref(ProgressBarImage), std::ref(ProgressFillImage)}) {
            if (b) b->Delete();
            delete b;
            b = nullptr;
        }
    }
    // A system-memory image of one colour (0xRRGGBB).
    static BLOCK* Image(int w, int h, DWORD rgb) {
        auto* b = new BLOCK;
        int depth = 0;
        EXPECT_EQ(b->New(w, h, &depth, BF_SYSTEMMEMORY), 1);
        SFCClear(b->surface, rgb);
        return b;
    }
    static void ClearBack(DWORD rgb) { SFCClear(BackBlock->surface, rgb); }
    static WORD Presented(int x, int y) {
        plat::PresentedFrame f;
        // 0x1234 matches none of the colours these tests compare with, so a frame that cannot be
        // read fails the expectation.
        if (!plat::GetPresentedFrame(MainWindow, f)) return 0x1234;
        return *reinterpret_cast<const WORD*>(f.pixels.data() + y * f.pitch + x * 2);
    }
    VideoSession session_;
};

TEST_F(LoadingScreenTest, TheStartUpLayoutDrawsAFramedBarOfTheProgress) {
    KernelInitializing = 1;
    const int y0 = 480 - GetFontLineHeight(1) - 15;
    const WORD white = Rgb16(250, 250, 250);
    struct Case {
        int progress;
        int lastFilled;  // x of the bar's last filled column, 229 for none
    };
    // Progress runs to 1000 over the 180 columns 230 to 409: 500 fills 90 of them and ends at 319.
    // 5000 is held at the full bar and -40 at the empty one.
    const Case cases[] = {{0, 229}, {500, 319}, {1000, 409}, {5000, 409}, {-40, 229}};
    for (const Case& c : cases) {
        ClearBack(0);
        DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, c.progress, 1);
        EXPECT_EQ(Presented(227, y0 - 3), white) << "frame corner, progress " << c.progress;
        EXPECT_EQ(Presented(412, y0 + 10), white) << "frame corner, progress " << c.progress;
        EXPECT_EQ(Presented(c.lastFilled, y0 + 7), c.lastFilled >= 230 ? white : 0) << c.progress;
        EXPECT_EQ(Presented(c.lastFilled + 1, y0 + 7), 0) << c.progress;
        EXPECT_EQ(Presented(230, y0 + 8), 0) << "the bar is 8 rows high";
    }
}

TEST_F(LoadingScreenTest, TheBarImagesShowTheProgressUnderTheCaption) {
    ProgressBarImage = Image(200, 10, 0xFFFFFF);
    // The fill is 6 columns narrower than the bar, which leaves a border of 3 on each side.
    // Centred on 320 the bar starts at 220 and the fill at 223; half of its 194 columns is 97, so
    // 319 is the last green column.
    ProgressFillImage = Image(194, 4, 0x00FF00);
    const int h = GetFontLineHeight(6);
    const WORD green = Rgb16(0, 255, 0), white = Rgb16(255, 255, 255);
    ClearBack(0);
    DrawLoadingScreen(nullptr, nullptr, "Cargando...", 6, 320, 400, 1, 500, 1);
    EXPECT_EQ(Presented(220, 400 + h + 4), white) << "the bar centred on x";
    EXPECT_EQ(Presented(219, 400 + h + 4), 0);
    EXPECT_EQ(Presented(223, 400 + h + 6), green);
    EXPECT_EQ(Presented(223 + 96, 400 + h + 9), green) << "half of 194 columns";
    EXPECT_EQ(Presented(223 + 97, 400 + h + 6), white);
    ClearBack(0);
    // With the seventh argument 0, x is the bar's left edge instead of its centre.
    DrawLoadingScreen(nullptr, nullptr, "Cargando...", 6, 100, 400, 0, 0, 1);
    EXPECT_EQ(Presented(100, 400 + h + 4), white) << "left aligned";
    EXPECT_EQ(Presented(103, 400 + h + 6), white) << "no fill at 0";
}

TEST_F(LoadingScreenTest, NothingIsDrawnWhileAnotherScreenHoldsTheDisplay) {
    KernelInitializing = 1;
    const int y0 = 480 - GetFontLineHeight(1) - 15;
    const WORD white = Rgb16(250, 250, 250);
    struct Case {
        const char* name;
        BYTE* flag;
        GameStatus status;
    };
    const Case cases[] = {
        {"login screen up", &NoLoadingScreen, MENU},
        {"room loading in the background", &RoomLoadingInBackground, MENU},
        {"combat", nullptr, COMBATE},
    };
    for (const Case& c : cases) {
        ClearBack(0);
        // This unguarded draw puts a full bar on the display. The guarded draw below asks for an
        // empty one, so column 400 would turn black if the guard let it through.
        DrawLoadingScreen(nullptr, nullptr, nullptr, 6, 320, 410, 1, 1000, 1);
        if (c.flag) *c.flag = 1;
        game_status = c.status;
        ClearBack(0);
        DrawLoadingScreen(nullptr, nullptr, nullptr, 6, 320, 410, 1, 0, 1);
        EXPECT_EQ(Presented(400, y0 + 1), white) << c.name << ": the last picture stays";
        // The guard is lifted before the next round, whose first draw must succeed and whose
        // result must depend on its own guard alone.
        if (c.flag) *c.flag = 0;
        game_status = MENU;
    }
    // The caption screen has no guards.
    NoLoadingScreen = 1;
    ClearBack(0xFF0000);
    DrawCaption(nullptr, nullptr, "Conectando", 6, 320, 410, 1, 1);
    EXPECT_EQ(Presented(0, 0), Rgb16(255, 0, 0));
}

TEST_F(LoadingScreenTest, TheIntegrityCheckShowsOnlyWhileItsIndexIsInTheMap) {
    char name[] = "Plaza", zone[] = "plaza01";
    std::vector<RoomInfo> map(2);
    for (std::size_t k = 0; k < map.size(); ++k) {
        map[k].mapId = static_cast<DWORD>(k + 1);
        map[k].name = name;
        map[k].loadName = zone;
    }
    RoomInfoTable = map.data();
    RoomInfoCount = static_cast<WORD>(map.size());
    game_status = BRENMOOR;
    const WORD grey = Rgb16(8, 8, 8), red = Rgb16(255, 0, 0);
    struct Case {
        std::uint32_t index;
        bool check;
    };
    // The map has two rooms, so 0 and 1 are valid indexes and 2 is the first one past the end.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{7, false}}) {
        ZoneCheckIndex = c.index;
        ClearBack(0xFF0000);
        DrawLoadingScreen(nullptr, nullptr, nullptr, 6, 320, 410, 1, 0, 0);
        // When the check shows, its picture must already be presented by the draw itself.
        // Otherwise the test presents the red back buffer to prove that nothing was painted over
        // it.
        if (!c.check) PresentFrame();
        EXPECT_EQ(Presented(10, 0), c.check ? grey : red) << c.index;
        EXPECT_EQ(Presented(9, 0), red) << "the ten leftmost columns keep their picture";
    }
}

TEST_F(LoadingScreenTest, TheCountersNeverLeaveTheirRange) {
    SetLoadingProgressTotal(0);
    EXPECT_EQ(LoadingTotal, 1);
    SetLoadingProgressTotal(-3);
    EXPECT_EQ(LoadingTotal, 1);
    SetLoadingProgressTotal(2);
    EXPECT_EQ(LoadingStep, 0);
    // Five steps against a total of 2 must stop at 2.
    for (int i = 0; i < 5; ++i) LoadingProgressStep();
    EXPECT_EQ(LoadingStep, 2);
    // Full screen: the back buffer takes the visible picture.
    ClearBack(0x0000FF);
    PresentFrame();
    ClearBack(0xFF0000);
    SetLoadingProgressTotal(3);
    // Blue is on the display and red in the back buffer, so a blue pixel afterwards shows that the
    // visible picture was copied back before presenting.
    DrawCaption(nullptr, nullptr, nullptr, 6, 0, 0, 0, 1);
    EXPECT_EQ(Presented(5, 5), Rgb16(0, 0, 255));
}

}  // namespace
