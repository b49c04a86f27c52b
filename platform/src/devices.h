#pragma once
// The display drivers and 3D devices this platform reports, in one table each,
// so that enumeration, creation and identification agree.

#include "platform/ddraw.h"

namespace plat {

struct DisplayDriver {
    const GUID* guid;  // null for the primary display driver
    const char* name;
    const char* description;
    const char* driverFile;  // DDDEVICEIDENTIFIER2::szDriver
    DWORD versionHigh, versionLow;
    DWORD vendorId, deviceId, subSysId, revision, whqlLevel;
};

struct Device3D {
    const GUID* guid;
    const char* name;
    const char* description;
    bool hardware;  // reports hardware-class caps (texture management, Z in video memory)
};

// Drivers in enumeration order; the first is the primary display driver.
const DisplayDriver* DisplayDrivers(int* count);
// 3D devices in enumeration order.
const Device3D* Devices3D(int* count);
// The device of a GUID, or null when this platform does not offer it.
const Device3D* FindDevice3D(const GUID& guid);
// The caps record of a device as EnumDevices reports it.
D3DDEVICEDESC7 DeviceDesc(const Device3D& device);
// Z-buffer formats of every device, in enumeration order.
const DDPIXELFORMAT* ZBufferFormats(int* count);

// Draws what the 3D devices have recorded and not drawn yet. With more than
// one drawing thread, draw calls are kept until a surface is next touched
// (locked, blitted, flipped, given a DC, restored or freed) and then drawn by
// all threads at once; every surface call runs this first.
void FlushDrawing();

}  // namespace plat
