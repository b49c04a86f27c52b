// The readers of sound and bitmap files through the game's loaders, on the
// headless sound device: the first byte picks a WAV sample through the pack
// set (LoadPackedSample, even) or a bitmap file (LoadBitmapFile, odd), whose
// rectangles are then copied out as the windows' pictures do.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KVDLibrary/KVD.h"
#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "client/windows/GameSound.h"
#include "client/toolkit/bmp.h"
#include "fuzz_folder.h"
#include "platform/gdi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("BRENMOOR_BACKEND", "headless", 1);
    EnterFuzzFolder("sound-files-fuzz");
    LogSwitches.enabled = 0;
    PackSet.Add("NONE");  // a set without archives still opens loose files
    if (!InitSound(nullptr)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    WriteBytes("F.DAT", data + 1, size - 1);
    if (data[0] % 2 == 0) {
        if (SAMPLE* sample = LoadPackedSample("F.DAT", 0)) FreeSample(sample);
        return 0;
    }
    HBITMAP bitmap = LoadBitmapFile("F.DAT");
    if (!bitmap) return 0;
    BITMAP info{};
    if (GetObjectA(bitmap, sizeof info, &info) && info.bmWidth > 0) {
        const int h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        std::free(CopyBitmapRect(&info, 0, 0, info.bmWidth, h));
        std::free(CopyBitmapRect(&info, info.bmWidth / 2, h / 2, info.bmWidth - info.bmWidth / 2, h - h / 2));
    }
    DeleteObject(bitmap);
    return 0;
}
