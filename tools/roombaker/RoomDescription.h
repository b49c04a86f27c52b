#pragma once
// A room description: the text a room is baked from (docs/room-description.md).
// One statement a line: a keyword and its arguments; '#' starts a comment. World
// units, y up; a room is seen through its cameras "A", "B", ... and walked on
// floor planes 1..8.

#include <string>
#include <vector>

#include "tools/qln/QlnWriter.h"

namespace room {

using qln::Vec3;

struct Colour {
    int r = 0, g = 0, b = 0;  // 0..255
};

struct Material {
    std::string name;
    Colour colour;
};

// A piece of the floor object: flat (rise 0) or a ramp rising from y0 at one end
// to y1 at the other along its rise direction.
struct FloorPiece {
    int plane = 1;            // walk plane 1..8 its cells belong to
    int material = 0;         // index into Room::materials
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // x0 < x1, z0 < z1
    float y0 = 0, y1 = 0;
    char rise = 0;            // 0 flat; 'x', 'X', 'z', 'Z': rising towards +x, -x, +z, -z
    // Height of the piece at (x, z).
    float HeightAt(float x, float z) const;
};

// A solid box seen from outside (walls, furniture); it blocks the walk cells under it.
struct Box {
    std::string name;
    int material = 0;
    Vec3 lo, hi;
};

// The sector object of the camera of the same letter: a flat rectangle at height y.
struct Sector {
    char letter = 'A';
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0, y = 0;
};

struct Camera {
    char letter = 'A';
    Vec3 position, target;
    float fovDegrees = 60;  // horizontal
};

// An omni light: lights the backgrounds and the light maps.
struct Light {
    std::string name;
    Vec3 position;
    Colour colour;
    float radius = 500;
};

struct Dummy {
    std::string name;
    Vec3 position;
};

// A door in a doorway: its model, its dummy "p" + code and its sector object of the
// same name in front of it on the room's side.
struct Door {
    int number = 1;           // file puerta{number}, 1..100
    int style = 0;            // 0..9
    char side = 'D';          // 'D' right-hand, 'I' left-hand hinge
    std::string code;         // digits, or one of n, s, e, o
    Vec3 base;                // bottom centre of the doorway
    float width = 80, height = 160;
    char into = 'z';          // direction from the doorway into the room: 'x' +x, 'X' -x, 'z' +z, 'Z' -z
    // Unit vector of into (x, z).
    float IntoX() const;
    float IntoZ() const;
};

// A separate model beside the scene (an arena's extra): one box, written as
// its own file in the scene's folder.
struct ExtraModel {
    std::string name;
    int material = 0;
    Vec3 lo, hi;
};

struct Room {
    std::string name;
    // The pack the scene and its extras go to; "GFX4" puts them under
    // GFX4\GFX\HSC\ in GFX4 (the arena's scene).
    std::string scenePack = "GFX";
    std::vector<ExtraModel> extras;
    float nearZ = 25, farZ = 7000;  // the client's view distances
    Colour backdrop{0, 0, 0};
    Colour ambient{80, 80, 80};
    Vec3 sunDirection{0.4f, -1.0f, 0.6f};
    Colour sun{140, 140, 140};
    std::vector<Material> materials;
    std::vector<FloorPiece> floors;
    std::vector<Box> boxes;
    std::vector<Sector> sectors;
    std::vector<Camera> cameras;
    std::vector<Light> lights;
    std::vector<Dummy> dummies;
    std::vector<Door> doors;
    // Number of walk planes (the highest plane of a floor piece).
    int PlaneCount() const;
};

// Parses a description and checks it against the naming rules the client finds a
// room's parts by. False with "line N: ..." or a rule in *error.
bool ParseRoom(const std::string& text, Room* room, std::string* error);

}  // namespace room
