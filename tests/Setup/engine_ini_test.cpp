// What the setup program writes is what the game's video start reads back.
#include "Setup/Setup.h"

#include "Orvane/Video.h"
#include "game_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(SetupEngineIni, TheVideoStartReadsWhatSetupWrote) {
    struct Case { GUID driver, device; };
    // From an all-zero GUID, through fields with leading zeros, to fields at full width, so that
    // short and long hexadecimal fields both survive the trip.
    const Case cases[] = {
        {GUID{}, IID_IDirect3DHALDevice},
        {GUID{0x0000abcd, 0x1, 0x0, {0, 0, 0, 0, 0, 0, 0, 0x9}}, IID_IDirect3DRGBDevice},
        {GUID{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0x0, 0x10, 0x1, 0xFF, 0xFE, 0x80, 0x7F}},
         GUID{0x10, 0x200, 0x3000, {1, 2, 3, 4, 5, 6, 7, 8}}},
    };
    // A new folder for each case keeps one ini from reaching the next.
    for (const Case& c : cases) {
        TempGameFolder folder;
        SetupState state;
        state.chosenDriver = c.driver;
        state.chosenDevice = c.device;
        WriteEngineIni(state);
        // The result comes back through two global pointers, set even for the all-zero driver.
        ASSERT_EQ(ReadVideoGuids(), 1);
        ASSERT_NE(DDrawGuid, nullptr);
        ASSERT_NE(D3DDeviceGuid, nullptr);
        EXPECT_TRUE(*DDrawGuid == c.driver) << FormatGuid(c.driver);
        EXPECT_TRUE(*D3DDeviceGuid == c.device) << FormatGuid(c.device);
        FreeVideoGuids();
    }
}

}  // namespace
