// Driver and device enumeration: what the video setup lists and the engine chooses by.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ddraw.h"

namespace {

// Filled by CollectDriver with copies of the strings, which stay valid after the callback has
// returned.
struct Driver {
    bool hasGuid;
    std::string name, description;
};

// The callback gets the description before the name, while Driver stores the name first, so the
// two change places here. Returning TRUE asks for the next driver.
BOOL CollectDriver(GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR) {
    static_cast<std::vector<Driver>*>(context)->push_back({guid != nullptr, name, description});
    return TRUE;
}

struct Device {
    std::string name;
    GUID guid;
    DWORD srcBlend;
};

// The unnamed first string is the description. What the tests need is copied out of desc, so
// nothing points into it after the call.
HRESULT CollectDevice(LPSTR, LPSTR name, D3DDEVICEDESC7* desc, LPVOID context) {
    static_cast<std::vector<Device>*>(context)->push_back({name, desc->deviceGUID, desc->dpcTriCaps.dwSrcBlendCaps});
    return D3DENUMRET_OK;
}

// The caller owns the returned reference and must release it. On failure the test is marked as
// failed but goes on, and the result may be null.
IDirectDraw7* CreateDD(GUID* guid = nullptr) {
    void* out = nullptr;
    EXPECT_EQ(DirectDrawCreateEx(guid, &out, IID_IDirectDraw7, nullptr), DD_OK);
    return static_cast<IDirectDraw7*>(out);
}

TEST(DDrawEnum, PrimaryDisplayDriverComesFirstWithoutGuid) {
    std::vector<Driver> drivers;
    // Secondary and non-display drivers are asked for as well, so the checks below show that the
    // primary one still comes before them.
    ASSERT_EQ(DirectDrawEnumerateExA(CollectDriver, &drivers, DDENUM_ATTACHEDSECONDARYDEVICES |
                                     DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES), DD_OK);
    ASSERT_FALSE(drivers.empty());
    EXPECT_FALSE(drivers[0].hasGuid);
    EXPECT_EQ(drivers[0].name, "display");
}

TEST(DDrawEnum, CreateAcceptsThePrimaryDriverAndRefusesUnknownGuids) {
    GUID zero{};
    GUID unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    const struct { GUID* guid; HRESULT result; } cases[] = {
        {nullptr, DD_OK},
        {&zero, DD_OK},  // the setup writes the primary driver as an all-zero GUID
        {&unknown, DDERR_INVALIDDIRECTDRAWGUID},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a pointer left from an earlier success cannot satisfy the check
        // below.
        void* out = nullptr;
        EXPECT_EQ(DirectDrawCreateEx(c.guid, &out, IID_IDirectDraw7, nullptr), c.result);
        // The pointer must be set exactly when the call succeeds.
        EXPECT_EQ(out != nullptr, c.result == DD_OK);
        if (out) static_cast<IDirectDraw7*>(out)->Release();
    }
}

TEST(DDrawEnum, CapsReportThreeD) {
    IDirectDraw7* dd = CreateDD();
    DDCAPS hw{}, hel{};
    // Both sizes are filled in before the call, and the check further down shows that GetCaps
    // leaves the hardware one as it was.
    hw.dwSize = hel.dwSize = 380;
    ASSERT_EQ(dd->GetCaps(&hw, &hel), DD_OK);
    EXPECT_TRUE(hw.dwCaps & DDCAPS_3D);
    EXPECT_EQ(hw.dwSize, 380u);
    DDDEVICEIDENTIFIER2 id;
    ASSERT_EQ(dd->GetDeviceIdentifier(&id, 0), DD_OK);
    EXPECT_STRNE(id.szDriver, "");
    dd->Release();
}

TEST(DDrawEnum, Direct3DListsTheHardwareClassAndRgbDevices) {
    IDirectDraw7* dd = CreateDD();
    IDirect3D7* d3d = nullptr;
    // This adds a second reference next to dd, so both are released at the end.
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)), DD_OK);
    std::vector<Device> devices;
    ASSERT_EQ(d3d->EnumDevices(CollectDevice, &devices), DD_OK);
    // An ASSERT, because the checks below index both entries.
    ASSERT_EQ(devices.size(), 2u);
    // The engine treats the HAL GUID as hardware and the RGB GUID as software.
    EXPECT_TRUE(devices[0].guid == IID_IDirect3DHALDevice);
    EXPECT_TRUE(devices[1].guid == IID_IDirect3DRGBDevice);
    for (const Device& d : devices) {
        EXPECT_FALSE(d.name.empty());
        // Additive blending needs a source factor of one, so each device has to offer it.
        EXPECT_TRUE(d.srcBlend & D3DPBLENDCAPS_ONE) << d.name;
    }
    d3d->Release();
    dd->Release();
}

// Counts how often it is called and cancels at once, so the count shows whether the enumeration
// obeyed.
HRESULT CountFormat(DDPIXELFORMAT* f, LPVOID context) {
    EXPECT_TRUE(f->dwFlags & DDPF_ZBUFFER);
    ++*static_cast<int*>(context);
    return D3DENUMRET_CANCEL;
}

TEST(DDrawEnum, ZBufferFormatsStopWhenTheCallbackCancels) {
    IDirectDraw7* dd = CreateDD();
    IDirect3D7* d3d = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)), DD_OK);
    int seen = 0;
    EXPECT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, CountFormat, &seen), DD_OK);
    // A higher count would mean that the enumeration went on after the cancel.
    EXPECT_EQ(seen, 1);
    // The ramp device is refused outright, unlike the HAL device above.
    EXPECT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DRampDevice, CountFormat, &seen), DDERR_INVALIDPARAMS);
    IDirect3DDevice7* device = nullptr;
    // There is no target surface here, so creation must fail. Which error comes back is left open.
    EXPECT_TRUE(FAILED(d3d->CreateDevice(IID_IDirect3DTnLHalDevice, nullptr, &device)));
    d3d->Release();
    dd->Release();
}

}  // namespace
