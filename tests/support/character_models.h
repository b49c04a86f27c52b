#pragma once
// Small characters for entity tests and benchmarks, written with the QLN
// writer: a skinned figure of boxes on the skeleton the client expects
// ("bip01" at the hips, "bip01 Spine", "bip01 Head"), animations for it, and
// the two shadow models.

#include <string>

#include "tools/qln/QlnWriter.h"

namespace character {

// The bones in file order (an animation's tracks follow it).
constexpr int kBones = 3;
extern const char* const kBoneNames[kBones];

// A figure height units tall standing on the origin: feet, waist, shoulders
// and head rings, one mesh "CUERPO" with one material of the given colour.
qln::Model Body(float height, float red, float green, float blue);
// An animation of frames keys for Body(height): the spine sways about z by
// sway radians and the hips turn about y by yaw radians over the frames.
qln::Model Motion(float height, int frames, float sway, float yaw);
// The blob shadow: a flat square of side units on y = 0 ("SHADOW").
qln::Model BlobShadow(float side);

// Writes DATA\BOTS\<set>_0..2.QLN (three levels of Body), GFX\FX\BIPSHADOW.QLN
// and GFX\FX\SHADOW.QLN below the current folder.
void WriteCharacterFiles(const std::string& set, float height);

}  // namespace character
