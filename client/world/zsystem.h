#pragma once
// The z-buffer system: how a room's depth image reaches the 3D device's Z-buffer.
// For now only the kind of surface the depth blocks are made with.

// Kinds of surface of a depth block: the device's Z-buffer format, or a plain
// off-screen 16-bit surface.
constexpr int IDBLOCKZBUFFER = 64;
constexpr int IDBLOCKUNKNOWN = 0;

// The kind every depth block is created with (CreateZBufferBlock); chosen at start
// by the z-buffer system's tests.
extern int ZBufferBlockKind;
