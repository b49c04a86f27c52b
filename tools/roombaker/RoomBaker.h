#pragma once
// The room baker: a room description into the files the client loads a room
// from, under the names it looks for (R the room's name, n a camera or plane
// number from 1):
//   GFX\HSC\R.QLN              the scene: floor "Suelo", boxes, sector objects,
//                              dummies, cameras "A", "B", ..., omni lights
//   GFX\FONDOS\Rn.JPG          background of camera n, 640 x 480, rendered
//   GFX\RLA\Rn.RLZ             depth image of camera n, the device's Z values
//   GFX\MAPS\Rn.MAP            walk mask of plane n (PCX, walkable pixels black)
//   GFX\MAPS\Rn_luz.pcx        light map of plane n over the floor box
//   GFX\HSCPUERTAS\Rpuertan.QLN  door model n
// and, shared by every room, the door styles: GFX\HSCPUERTAS\plantilla_p?_s.QLN
// templates, DATA\ANIMACIONES\PUERTA_IZQDA_s.QLN / PUERTA_DRCHA_s.QLN and the
// leaves' planks GFX\TEXTURAS\PUERTA_MADERA.PCX.
// The backgrounds and depth images are rendered by the engine's own software 3D
// device, so every background pixel's depth is the depth the device gives the
// same surface when the client draws a character against it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/artfiles/ArtFiles.h"
#include "tools/qln/QlnWriter.h"
#include "tools/roombaker/RoomDescription.h"

struct WORLD;

namespace room {

// Size of the rendered camera images.
constexpr int kImageWidth = 640, kImageHeight = 480;
// World units of one walk-mask cell.
constexpr float kCellSize = 10.0f;

// The floor's box over x and z (the client's floor object's limits).
struct FloorBox {
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    int width = 0, height = 0;  // in walk-mask cells
};
FloorBox FloorBoxOf(const Room& room);

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// The models, built with the QLN writer.
qln::Model SceneModel(const Room& room);
qln::Model DoorModel(const Door& door);
// The template of a door approached from pattern 0..3 (the room lies to -z, +z,
// -x, +x of the door); every style has the same ones.
qln::Model DoorTemplate(int pattern);
// The door leaf's opening swing for a style and side ('D' or 'I').
qln::Model DoorAnimation(int style, char side);
// The name of a door leaf object, "{style}{side}hoja".
std::string DoorLeafName(int style, char side);

// The light a surface point gets: ambient, the sun on its normal and the omni
// lights fading to nothing at their radius; 1 is full white (more is brighter
// still, and clamped where it is stored).
Vec3 LightAt(const Room& room, Vec3 point, Vec3 normal);

// Walk mask of plane 1..8: one pixel per cell, row 0 at the largest z.
Image WalkMask(const Room& room, int plane);
// Light map of plane 1..8: the lights on the floor, one pixel per cell.
Image LightMap(const Room& room, int plane);

struct CameraImage {
    std::vector<std::uint8_t> rgb;     // kImageWidth x kImageHeight x 3, top row first
    std::vector<std::uint16_t> depth;  // the Z-buffer after the render
};
// Renders one camera of a room. The engine's video (640 x 480 x 16) and 3D device
// must be running. False when the device cannot be read back. addModels, when
// given, puts more models into the render's world (a test's characters), drawn
// with the room in one pass.
bool RenderCamera(const Room& room, const Camera& camera, CameraImage* out,
                  const std::function<void(WORLD&)>& addModels = {});

// Receives one file: its pack ("GFX", "DATA") and its name in the pack.
using FileSink = artfiles::Sink;

// Writes every file of a room (rendering needs the engine's video, as above).
bool BakeRoom(const Room& room, const FileSink& sink, std::string* error);
// Writes the door styles 0..lastStyle: templates and animations.
bool BakeDoorStyles(int lastStyle, const FileSink& sink, std::string* error);

}  // namespace room
