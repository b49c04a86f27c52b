#pragma once
// The sample figures: skinned people and a wolf on the "bip01" skeleton, the
// heads shown apart from the bodies, the figure model the root motion is
// measured on, and the animations the client asks for by name.
//
// The skeleton's bones, in file order (an animation's tracks follow the same
// order): the root "bip01" on the ground, the pelvis, the spine, the head, the
// left and right upper arms and forearms, the left and right thighs and
// calves. A figure faces -z; its left is +x. The head bone is turned half
// round about y, so that its local +z (the way the eyes look) points forward.
//
// A person's texture "Ropa" (256 x 256) is laid out for the clothes composer:
// clothes layer 2 (shirts) covers the columns left of 128, so the torso and
// the arms lie there (forearms below row 176, hands below row 240); layer 1
// (trousers) covers the columns from 128, so the hips, thighs and calves lie
// there, with the shoes in rows 224 to 255. "Cara" (128 x 128) is the face:
// the whole picture on the front of the head, the hair at its top on the
// other sides.

#include <string>
#include <vector>

#include "tools/qln/QlnWriter.h"

namespace chargen {

enum FigureBone {
    kRoot, kPelvis, kSpine, kHeadBone, kLeftUpperArm, kLeftForearm, kRightUpperArm, kRightForearm,
    kLeftThigh, kLeftCalf, kRightThigh, kRightCalf, kFigureBones
};
extern const char* const kFigureBoneNames[kFigureBones];

// The texture regions of a person's clothes texture, in pixels of 256.
struct PixelRect {
    int x0, y0, x1, y1;
};
extern const PixelRect kTorsoPixels, kArmPixels, kForearmPixels, kHandPixels, kHipPixels, kThighPixels,
    kCalfPixels, kShoePixels;

// How a person is built: girth scales the widths (1 the usual), a woman has
// narrower shoulders and wider hips. The bones stand at the same places for
// every person, so one animation fits all.
struct PersonBuild {
    float girth = 1.0f;
    bool woman = false;
};

// A person's body in the materials clothes and face (a texture file name each
// when given: the bots' own pictures); level 0..2 drops details for the far
// levels of detail.
qln::Model PersonBody(const PersonBuild& build, int level, const std::string& clothes = "Ropa",
                      const std::string& face = "Cara", const std::string& clothesTexture = {},
                      const std::string& faceTexture = {});
// The wolf: four legs on the arm and leg bones (front legs on the arms), so a
// walk trots, a head with a snout and ears, a tail; in the material named.
qln::Model WolfBody(int level, const std::string& material, const std::string& texture);
// The wolf's head shown apart, looking along -z.
qln::Model WolfHead(const std::string& material, const std::string& texture);
// A person's skeleton shadow: the body in one black material.
qln::Model PersonShadow(const std::string& material);
// A head shown apart (the character choice, NPC heads): the face looking
// along -z, with a collar in the clothes material.
qln::Model HeadModel(const std::string& clothes = "Ropa", const std::string& face = "Cara",
                     const std::string& clothesTexture = {}, const std::string& faceTexture = {});
// One small mesh per bone, named as the bones, at their rest places.
qln::Model FigureModel();
// The animation of a name (index: its place in the animation list, which
// varies the idles and gestures).
qln::Model FigureAnimation(const std::string& name, int index);

}  // namespace chargen
