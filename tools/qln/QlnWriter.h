#pragma once
// Writes QLN model and animation files: a header chunk, then materials, meshes
// with their lists, transforms and keys, vertex groups, lights, cameras and
// dummies, then the end chunk. Fields follow the file's version (the animated
// object count from 1.10, the mesh's extra word from 4.20, the dummy transform
// from 4.00). Quaternions are given as the engine holds them (x, y, z, w) and
// stored w first with w negated, the form the readers turn back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qln {

// Chunk ids.
enum : std::uint16_t {
    kHeader = 0xCABE, kEnd = 0x00FF, kMaterialList = 0x1000, kMaterial = 0x1100, kTexture = 0x1110,
    kObject = 0x2000, kVertexList = 0x2100, kPolygonList = 0x2200, kVertexNormals = 0x2300,
    kFaceNormals = 0x2400, kTransform = 0x2500, kVertexColours = 0x2600, kVertexGroups = 0x2900,
    kLight = 0x3000, kCamera = 0x4000, kDummy = 0x5000, kAnimation = 0xF000, kKeys = 0xF100,
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};
// Pair A: the node's transform into the model; pair B: its rest transform
// relative to its parent.
struct Transform {
    Quat rotationA;
    Vec3 translationA;
    Quat rotationB;
    Vec3 translationB;
};
struct Key {
    Quat rotation;
    Vec3 translation;
};

struct Material {
    std::int32_t number = 0;
    std::string name;  // a leading '@' marks textures with alpha
    std::array<float, 4> diffuse{1, 1, 1, 1};
    std::optional<std::string> texture;  // path of the texture image
};

struct Polygon {
    std::array<std::uint32_t, 3> corner{};
    std::int32_t material = 0;
    std::array<std::array<float, 2>, 3> uv{};
};

struct Object {
    std::string name, parent;
    Vec3 pivot, min, max;
    // The declared sizes; default the list lengths.
    std::optional<std::uint32_t> vertexCount, faceCount;
    std::vector<Vec3> vertices;
    std::vector<Polygon> polygons;
    std::vector<Vec3> vertexNormals, faceNormals;
    std::vector<std::array<std::uint8_t, 3>> colours;  // red, green, blue per vertex
    std::optional<Transform> transform;
    // An animation chunk is written when keys is not empty; the key chunk says
    // keys.size() - 1, as the format counts one key less than it holds.
    std::vector<Key> keys;
};

struct VertexGroup {
    std::string name, parent;
    std::uint32_t first = 0, count = 0;
    Transform transform;
};

struct Light {
    std::string name, target;
    Vec3 position;
    std::array<float, 4> colour{1, 1, 1, 1};  // r, g, b, a in 0..1
    std::uint32_t type = 0;                   // 0 omni, 1 target spot, 2 directional, 3 free spot
    std::uint32_t status = 1;
    float radiusA = 0, radiusB = 100;  // omni only
    Vec3 targetPosition;               // target spots only
};

struct Camera {
    std::string name, target;
    Vec3 position;
    float roll = 0, fov = 0.785398f;  // radians
    Vec3 targetPosition{0, 0, 1};
};

struct Dummy {
    std::string name, parent;
    Vec3 position;
    Transform transform;
};

struct Model {
    std::string tag = "QLN";
    std::uint32_t version = 420;  // times 100
    std::uint32_t fps = 30;
    // Default: the longest key list less one (0 without keys).
    std::optional<std::uint32_t> lastFrame;
    // Default: the number of objects with keys.
    std::optional<std::uint32_t> animatedObjects;
    // Animation files carry no materials and no mesh lists.
    bool animationOnly = false;
    std::vector<Material> materials;
    std::vector<Object> objects;
    std::vector<VertexGroup> groups;  // a group chunk is written when not empty
    std::vector<Light> lights;
    std::vector<Camera> cameras;
    std::vector<Dummy> dummies;
    bool endChunk = true;
};

// The file's bytes.
std::string Write(const Model& model);
// Writes the file to a host path; false when it cannot be written.
bool WriteFile(const Model& model, const std::string& path);
// A dummy of that name standing at (x, y, z), its transform the same place.
Dummy DummyAt(const std::string& name, float x, float y, float z);

// Sample models, the same for the tests and the sample data.
// A cube of 2 units around the origin: 8 vertices, 12 faces, one material
// with the given texture (none when empty).
Model TexturedCube(const std::string& texture);
// A base box and a smaller box on top, the second a child of the first.
Model ParentAndChild();
// A strip of segments along +Y (4 vertices per ring, one ring per joint),
// skinned by a chain of one group per segment.
Model SkinnedStrip(int segments);
// A quad per material: count materials numbered 0 .. count-1, each with its
// texture, in meshes of at most 16 materials (the most one mesh draws).
Model ManyMaterials(int count);
// A sphere-like mesh with rings x sides vertices (fewer for farther levels).
Model Blob(const std::string& name, int rings, int sides, float radius);
// A room: a floor of size x size units at y = 0, four walls and a pillar
// every 10 units, one material each for floor, walls and pillars.
Model Room(float size);
// A character made of boxes standing on the origin, facing -z: legs, body,
// arms and head, height units tall, one mesh "BOXMAN" and one material.
Model BoxMan(float height);
// A bending animation for SkinnedStrip(bones): bone i sways about Z over the
// frames, each one unit above its parent.
Model BendAnimation(int bones, int frames);
// An animation of tracks x frames keys: track i turns about Y by i+1 steps of
// 0.1 rad per frame and moves along X by one unit per frame.
Model TurningAnimation(int tracks, int frames);

}  // namespace qln
