// Names, GUIDs and capabilities of the display driver and the 3D devices.
// The 3D devices are both the software rasteriser: one presents itself as a
// hardware device (the game then uses its high-quality settings), the other as
// the RGB emulation device.

#include "devices.h"

#include <iterator>

// Keeps the fixed tables of display drivers, 3D devices and Z-buffer formats and answers queries
// about them. The table getters return a pointer to static storage and write its length to count,
// so a caller walks the entries in table order and frees nothing. FindDevice3D picks a device
// entry by GUID, and DeviceDesc turns such an entry into a caps record. Nothing here changes at
// run time, so the calls need no particular order.
const GUID IID_IDirectDraw7 = {0xd56fcedb, 0x75c7, 0x4ead, {0x91, 0xe8, 0xd5, 0xc8, 0x41, 0x63, 0x29, 0x19}};
const GUID IID_IDirectDrawSurface7 = {0x6da565d5, 0x93c8, 0x43ca, {0x81, 0xc1, 0x68, 0x53, 0x95, 0x98, 0xe8, 0x2f}};
const GUID IID_IDirect3D7 = {0x5c0596f6, 0xe113, 0x468b, {0xb4, 0xd3, 0xa9, 0x69, 0xe4, 0xdf, 0xd6, 0x08}};
const GUID IID_IDirect3DHALDevice = {0x41607bdc, 0x3fd1, 0x4b59, {0xa9, 0x3f, 0xf1, 0x97, 0xaa, 0x00, 0xe8, 0xda}};
const GUID IID_IDirect3DTnLHalDevice = {0xd72e6486, 0x67c4, 0x4168, {0xbf, 0xf2, 0x84, 0x0e, 0x30, 0x89, 0x1f, 0x3f}};
const GUID IID_IDirect3DRGBDevice = {0x1629f761, 0x1c70, 0x452d, {0xb8, 0x78, 0xdb, 0x93, 0x11, 0x73, 0xc2, 0x85}};
const GUID IID_IDirect3DMMXDevice = {0x89e712f6, 0x57c0, 0x48a8, {0x8e, 0x43, 0xf8, 0x1a, 0xb6, 0xc6, 0xdd, 0xe7}};
const GUID IID_IDirect3DRampDevice = {0x206a498a, 0x6c38, 0x42e7, {0x8e, 0x24, 0xbf, 0xbe, 0xbf, 0x74, 0x76, 0x55}};

namespace plat {
namespace {

constexpr DisplayDriver kDrivers[] = {
    {nullptr, "display", "Primary Display Driver", "brenmoor_soft.drv", 0x00070000, 0x00000001, 0, 0, 0, 0, 0},
};

// FindDevice3D can find just the GUIDs listed here; the TnL, MMX and Ramp identifiers above give
// null.
constexpr Device3D kDevices[] = {
    {&IID_IDirect3DHALDevice, "Direct3D HAL", "Brenmoor software rasteriser (hardware class)", true},
    {&IID_IDirect3DRGBDevice, "RGB Emulation", "Brenmoor software rasteriser (RGB emulation)", false},
};

constexpr DWORD kAllBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
    D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTCOLOR |
    D3DPBLENDCAPS_INVDESTCOLOR;

// 16-bit Z without stencil: the depth the engine and its depth images use.
constexpr DDPIXELFORMAT kZFormats[] = {
    {sizeof(DDPIXELFORMAT), DDPF_ZBUFFER, 0, {16}, {0}, {0xFFFF}, {0}, 0},
};

}  // namespace

// The count pointer is written without a test, so it must not be null.
const DisplayDriver* DisplayDrivers(int* count) {
    *count = static_cast<int>(std::size(kDrivers));
    return kDrivers;
}

const Device3D* Devices3D(int* count) {
    *count = static_cast<int>(std::size(kDevices));
    return kDevices;
}

const Device3D* FindDevice3D(const GUID& guid) {
    // Looping by reference matters: the address returned is that of the table entry, which
    // outlives the call.
    for (const Device3D& d : kDevices)
        if (*d.guid == guid) return &d;
    return nullptr;
}

// The record differs between devices in its GUID alone; the limits and blend modes are the same
// for both.
D3DDEVICEDESC7 DeviceDesc(const Device3D& device) {
    D3DDEVICEDESC7 desc{};
    D3DPRIMCAPS caps{};
    caps.dwSize = sizeof(D3DPRIMCAPS);
    caps.dwRasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX;
    caps.dwSrcBlendCaps = kAllBlendCaps;
    caps.dwDestBlendCaps = kAllBlendCaps;
    desc.dpcLineCaps = caps;
    desc.dpcTriCaps = caps;
    desc.dwDeviceRenderBitDepth = DDBD_16;
    desc.dwDeviceZBufferBitDepth = DDBD_16;
    // Texture sides run from 1 to 2048. The aspect limit of 2048 equals the most extreme shape
    // those sides allow, 2048 by 1, so it excludes nothing further.
    desc.dwMinTextureWidth = desc.dwMinTextureHeight = 1;
    desc.dwMaxTextureWidth = desc.dwMaxTextureHeight = 2048;
    desc.dwMaxTextureAspectRatio = 2048;
    desc.wMaxTextureBlendStages = 1;
    desc.wMaxSimultaneousTextures = 1;
    desc.dwMaxActiveLights = 8;
    desc.deviceGUID = *device.guid;
    return desc;
}

const DDPIXELFORMAT* ZBufferFormats(int* count) {
    *count = static_cast<int>(std::size(kZFormats));
    return kZFormats;
}

}  // namespace plat
