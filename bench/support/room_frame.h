#pragma once
// A frame of a baked sample room with characters standing in it, two ways:
// through the client's room path (the zone's step, the room view with the
// camera's background and depth, the room's render of the world) and as the
// rasteriser's own frame of the same triangles (the device calls of one client
// frame recorded, then replayed straight into the software 3D device over the
// room's depth). The characters are copies of a character-sized model made by
// the QLN writer, in a grid on the floor in front of the camera. The helpers
// that start its device and bake its room serve the other room benchmarks too.

#include <functional>
#include <memory>
#include <string>

class RENDER;
class TempGameFolder;
class ZONE;
struct VECTOR;

// Receives one file of a bake: its pack, its name in the pack, its bytes.
using BakeSink = std::function<bool(const std::string& pack, const std::string& name, const std::string& bytes)>;

// The 3D device (hardware class) and the render set-up on the running video,
// with the rooms' viewport; false when either cannot be had.
bool StartRoomRender(std::unique_ptr<RENDER>& render);
// Bakes a sample room of tools/sample-game/rooms (with door style 0) into the
// folder's game folder as loose files; more, when given, writes more files
// through the same sink. False when anything fails.
bool BakeSampleRoom(const TempGameFolder& folder, const std::string& name,
                    const std::function<bool(const BakeSink&)>& more = {});

// Loads the rooms' background and depth images as the client does (images and
// depths from their files, the Z blitter, the Z-buffer block, every room open).
void UseClientRoomImageModes();

// After the bake and the folder's other loose files: the pack set reads the
// game folder (through an empty pack), the main world with its material
// library is the active one and the render's, and the room's zone is loaded
// on camera 0. Null when the pack or the zone cannot be had.
std::unique_ptr<ZONE> OpenBakedRoom(const TempGameFolder& folder, RENDER& render, const std::string& name);

// The centre of a walkable cell of the zone's floor (plane 0), drawn by the
// 15-bit generator; the floor must have one.
VECTOR RandomFloorPoint(const ZONE& zone);

// Registers "RoomFrame/<characters>": client_ms and raster_ms (per frame, the
// two measured in turn), their ratio, the triangles a frame draws and the
// drawing threads (BRENMOOR_RASTER_THREADS; one a processor when unset). Each run
// starts the engine's video on the headless backend in a temporary game folder
// and ends it.
void RegisterRoomFrameBenchmark(int characters);
