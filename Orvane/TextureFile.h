#pragma once
// Decoders of the texture files the material library loads besides PCX: TGA
// (true-colour, grey and colour-mapped, raw or run-length, with alpha), BMP and
// DIB (24, 32 and 8 bits, uncompressed) and DDS (DXT1, DXT3, DXT5 and RGB masks).

#include <cstddef>
#include <cstdint>

// 0xAARRGGBB pixels, top row first (std::free), or null for a file these
// decoders do not handle; *alpha tells whether the file carries alpha.
// The extension (without the dot, any case) picks the decoder.
std::uint32_t* DecodeTextureFile(const std::uint8_t* data, std::size_t size, const char* extension, int* width,
                                 int* height, bool* alpha);
