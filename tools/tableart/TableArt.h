#pragma once
// The card table's art: the felt of each game as a 640 x 480 PCX drawn as the
// table's camera sees a felt-covered table, its depth as an RLA image, the
// models with the named dummies ("1_1".."4_1", "maza 1".."maza 4",
// "Amarraco1".."Amarraco5") and the camera "CáMARA01", the pile, the stone,
// the three coins and the card models ({value}{B|C|E|O}.QLN). The same on every run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/artfiles/ArtFiles.h"
#include "tools/qln/QlnWriter.h"

namespace tableart {

// The camera of the table: where it stands, what it looks at, its horizontal view angle.
// It frames every hand between the far player's name (drawn at y 100 of the
// 640 x 480 screen) and the chat panel along the bottom (from y 382): the
// own hand and the own Poker stacks end above y 375, the far hand begins
// below y 118.
constexpr float kCameraX = 0, kCameraY = 590, kCameraZ = -510;
constexpr float kTargetX = 0, kTargetY = 0, kTargetZ = 15;
constexpr float kCameraFov = 0.80f;  // radians
// The table's top: y 0, x and z within +-kTableHalf.
constexpr float kTableHalf = 230;

// The felt (24-bit PCX) and its depth (RLA with a Z channel) for Mus or Poker.
std::string FeltPcx(bool poker);
std::vector<std::uint8_t> FeltRla();
// The card of that value and suit (0 B, 1 C, 2 E, 3 O): a thin box, its face up.
qln::Model Card(int value, int suit);
// The models with the dummies; the first also holds the camera.
qln::Model HandDummies();
qln::Model DeckDummies();
qln::Model StoneDummies();
qln::Model Pile();
qln::Model Stone();
// A coin of kind 0 bronze, 1 silver, 2 gold (its edge's material "<kind>borde").
qln::Model Coin(int kind);

// Writes every file through sink (pack name, entry name with backslashes, bytes);
// false when the sink fails.
using Sink = artfiles::Sink;
bool WriteTableArt(const Sink& sink);

}  // namespace tableart
