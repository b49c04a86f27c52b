#pragma once
// The chess and checkers board of the sample game folder, drawn and modelled
// by program (the same bytes on every run). The board's camera is the one
// TABLERO.QLN carries; the pre-rendered board (TableroAD.pcx) and the square
// map (casillas.bmp, half the screen's size) are projected through the same
// camera the client takes from the model, so a square's dummy, its picture
// and its map value all fall on the same place of the screen.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/artfiles/ArtFiles.h"

namespace boardart {

using artfiles::ArtFile;

// The screen point of a board-world point through the board's camera
// (640 x 480, as the client's camera projects it); false behind the camera.
bool ProjectBoardPoint(float x, float y, float z, float& sx, float& sy);
// Board-world position of square (i, j)'s centre (its dummy "i+1_j+1").
void SquareCentre(int i, int j, float& x, float& z);
// The square map: 320 x 240 bytes, row 0 at the top; value j * 8 + i for
// square (i, j), 200 the box, 255 nothing.
std::vector<std::uint8_t> SquareMap();
// The map as an 8-bit BMP file.
std::string EncodeMapBmp(const std::vector<std::uint8_t>& map, int width, int height);
// Size of the box picture (Caja.pcx).
constexpr int kBoxWidth = 400, kBoxHeight = 300;

// The files read through the packs (DATA\JUEGOS\Ajedrez\...), and the square
// map, which the client reads from the disk (its game name, same layout).
std::vector<ArtFile> PackFiles();
ArtFile DiskMap();

}  // namespace boardart
