#pragma once
// RLA images from a 3D renderer: their Z channel becomes a 16-bit depth BLOCK
// in the engine's depth range (the values the device Z-buffer holds).

#include <cstddef>
#include <cstdint>
#include <vector>

struct BLOCK;

// The depth BLOCK of an RLA file found on the search path (owned by the caller:
// BLOCK::Delete, then delete), or null.
BLOCK* LoadRLA(const char* fileName);

// The bounded decoder behind LoadRLA: the file's bytes to depth values, top row
// first, with the view distances given. 0 and a log line on a bad file.
int DecodeRLADepth(const std::uint8_t* data, std::size_t size, float nearZ, float farZ, std::vector<std::uint16_t>* depth,
                   int* width, int* height);

// The stored depth of a distance z in front of the camera: 65536 * far * (z - near) /
// ((far - near) * z), 65535 at or beyond far, 0 at or nearer than near.
std::uint16_t RLADepthValue(float z, float nearZ, float farZ);

// Stores three integers into a record of three (kept with the module).
struct RLATRIPLE { int a, b, c; };
void SetRLATriple(RLATRIPLE* record, int a, int b, int c);
