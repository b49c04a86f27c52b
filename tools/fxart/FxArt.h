#pragma once
// The sample game's effect art: flat floor models written as QLN files (markers,
// splats, the octagon), the pick-up template's dummies, a TGA drop texture, the
// status icons as 24-bit BMP files, the ambient rat with its run and the boxes'
// animation strips. Everything is drawn by program and the same on every run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/artfiles/ArtFiles.h"
#include "tools/qln/QlnWriter.h"

namespace fxart {

// A flat regular polygon of sides corners on y = 0, as a ring between the two
// radii (inner 0: a filled disc), of one material with the given colour (r, g, b).
qln::Model FlatRing(const std::string& name, int sides, float inner, float outer, float r, float g, float b);
// The pick-up template: dummy "objetini" at the origin and "objetdestinoN" for
// N = 1..count around it at radius reach (the first on +x).
qln::Model PickupTemplate(float reach, int count);
// A 32-bit TGA image (uncompressed, bottom-up) of a round soft drop of size x size.
std::string DropTexture(int size);
// A 24-bit BMP image of width x height: a frame and a disc of the colour on magenta.
std::string IconBitmap(int width, int height, unsigned char r, unsigned char g, unsigned char b);

// A 24-bit BMP image of size x size: a dark red blot of five lobes on white (the
// splats' colour key), for the splat models' material "sangre".
std::string SplatBitmap(int size);

// The ambient rat: a low wedge of body 24 units long on y = 0, its nose towards
// -z (where a model at heading 0 looks), one object "RATA".
qln::Model Rat();
// The rat's run "RATA_CORRER": frames keys of the object "RATA" stepping
// step units a frame towards -z with a small hop, for the animation's own
// displacement.
qln::Model RatRun(int frames, float step);

// The arena's buff particle: DropTexture's soft disc in one colour.
std::string TintedDropTexture(int size, int r, int g, int b);
// The hen that stands in the arena for a fighter who escaped or dropped out:
// one object "GALLINA" on y = 0, its beak towards -z; its pecking "gallinanim"
// of frames keys bobbing the object.
qln::Model Hen();
qln::Model HenPeck(int frames);

// The lever of the sample rooms' boxes ("palanca.pcx"): kLeverFrames frames of
// kLeverFrameWidth x kLeverFrameHeight side by side, the handle from left to
// right, on magenta (the frames' colour key).
constexpr int kLeverFrames = 4, kLeverFrameWidth = 32, kLeverFrameHeight = 48;
constexpr int kLeverStripWidth = kLeverFrames * kLeverFrameWidth;
std::vector<std::uint32_t> LeverStripPixels();  // 0x00RRGGBB, row by row
std::string LeverStrip();                       // the same as a 24-bit PCX file

// Writes every file through sink (pack name, entry name with backslashes, bytes);
// false when the sink fails.
using Sink = artfiles::Sink;
bool WriteFxArt(const Sink& sink);

}  // namespace fxart
