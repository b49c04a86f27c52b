#pragma once
// A frame of a baked sample room with characters standing in it, two ways:
// through the client's room path (the zone's step, the room view with the
// camera's background and depth, the room's render of the world) and as the
// rasteriser's own frame of the same triangles (the device calls of one client
// frame recorded, then replayed straight into the software 3D device over the
// room's depth). The characters are copies of a character-sized model made by
// the QLN writer, in a grid on the floor in front of the camera.

// Registers "RoomFrame/<characters>": client_ms and raster_ms (per frame, the
// two measured in turn), their ratio, and the triangles a frame draws. Each run
// starts the engine's video on the headless backend in a temporary game folder
// and ends it.
void RegisterRoomFrameBenchmark(int characters);
