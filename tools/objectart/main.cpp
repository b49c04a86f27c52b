// objectart STAGING
// Draws a picture for every object type of the sample catalogue into the
// staging folder of the DATA pack: DATA\OBJETOS\<graphic>.PCX, 32 x 32 on the
// magenta colour key, a shape by the object's class in a colour of its own
// (the bread, food of the potions' class, a loaf of its own).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "room_content.h"
#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace {

using uiart::DrawLine;
using uiart::FillCircle;
using uiart::FillPolygon;
using uiart::Image;
// Background of each picture and the colour that cuts holes in a shape already drawn.
constexpr std::uint32_t kKey = 0xFF00FF, kSteel = 0xB8C0C8, kWood = 0x8A5A2A, kLeather = 0x9A6A3A;

// A colour of the type's own, from its id, never the key.
std::uint32_t Tint(WORD id) {
    // Each channel is 80 plus a remainder below 160, so it lies between 80 and 239 and cannot
    // reach the 0xFF that the key has in red and blue. Id 7 gives remainders 51, 39 and 43, hence
    // the channels 131, 119 and 123. Ids 160 apart share a colour.
    const std::uint32_t r = 80 + (id * 53) % 160, g = 80 + (id * 97) % 160, b = 80 + (id * 29) % 160;
    return r << 16 | g << 8 | b;
}

// Later calls paint over earlier ones, so the order within a case is part of the shape. A class
// without a case of its own gets the default ring.
Image Picture(const StandInObjectType& t) {
    using namespace standin_object;
    Image p(32, 32, kKey);
    const std::uint32_t tint = Tint(t.id);
    switch (t.objectClass) {
    case 0:  // money
        // The coins climb to the right, centred at (10, 20), (16, 16) and (22, 12), each
        // overlapping the one before; the middle one's other shade keeps their edges apart.
        for (int i = 0; i < 3; ++i) FillCircle(p, 10.0f + 6 * i, 20.0f - 4 * i, 7, i == 1 ? 0xE0B030 : 0xD4AF37);
        break;
    case kWeapon:
        if (t.weaponKind == 1) {  // a crossbow
            DrawLine(p, 16, 4, 16, 28, 3, kWood);
            DrawLine(p, 4, 10, 28, 10, 2, kSteel);
            DrawLine(p, 4, 10, 16, 22, 1, 0xE0E0E0);
            DrawLine(p, 28, 10, 16, 22, 1, 0xE0E0E0);
        } else if (t.weaponKind == 3) {  // a mace
            DrawLine(p, 6, 26, 18, 14, 3, kWood);
            FillCircle(p, 21, 11, 7, kSteel);
        } else {  // a blade
            DrawLine(p, 6, 26, 26, 6, 3, kSteel);
            DrawLine(p, 6, 18, 14, 26, 3, 0xD4AF37);
        }
        break;
    case kAmmunition:
        for (int i = 0; i < 4; ++i) DrawLine(p, 6.0f + 5 * i, 28, 10.0f + 5 * i, 4, 1.5f, kWood);
        break;
    case kFood:
        // The match is exact, lower case included. The loaf leaves the switch by the break inside
        // this branch, while other food falls through to the tinted flask of the chemicals.
        if (t.graphic == "pan") {  // a loaf with its scored crust
            FillCircle(p, 16, 19, 9, 0xB07030);
            p.FillRect(7, 15, 18, 10, 0xB07030);
            FillCircle(p, 8, 20, 5, 0xB07030);
            FillCircle(p, 24, 20, 5, 0xB07030);
            p.FillRect(3, 20, 26, 6, 0xB07030);
            FillCircle(p, 15, 15, 4, 0xD89A50);
            for (int i = 0; i < 3; ++i) DrawLine(p, 9.0f + 6 * i, 22, 13.0f + 6 * i, 14, 1.5f, 0x6A4018);
            break;
        }
        [[fallthrough]];
    case kChemical:
    case kOwnAmmunitionChemical:
        p.FillRect(13, 4, 6, 8, 0xD0D0D0);
        FillCircle(p, 16, 20, 9, tint);
        FillCircle(p, 13, 17, 2, 0xFFFFFF);
        break;
    case kBag:
        FillCircle(p, 16, 19, 11, kLeather);
        DrawLine(p, 10, 8, 22, 8, 2, 0x5A3A1A);
        break;
    case kGameSet:
        // Sixteen squares of 6 pixels cover 4 to 27 both ways, tinted where x + y is odd. The
        // frame, 26 wide from 3, runs just outside them at 3 and 28.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) p.FillRect(4 + 6 * x, 4 + 6 * y, 6, 6, (x + y) % 2 ? tint : 0xF0F0E0);
        p.Frame(3, 3, 26, 26, 0x402010);
        break;
    case kBook:
        p.FillRect(6, 4, 20, 24, tint);
        p.FillRect(9, 6, 15, 20, 0xF0E8D0);
        break;
    case kHead:
        FillCircle(p, 16, 18, 11, tint);
        // Blanks the disc from row 18 down so that a dome is left. The steel rim has to follow, as
        // it covers rows 17 to 19 and would be mostly wiped otherwise.
        p.FillRect(4, 18, 24, 12, kKey);
        p.FillRect(5, 17, 22, 3, kSteel);
        break;
    case kChest:
    case kShirt:
        FillPolygon(p, {{6, 6}, {26, 6}, {24, 28}, {8, 28}}, tint);
        // The neck opening is a triangle in the key colour, cut out of the body after it is
        // filled.
        FillPolygon(p, {{12, 6}, {20, 6}, {16, 11}}, kKey);
        break;
    case kLegs:
    case kTrousers:
        FillPolygon(p, {{8, 4}, {24, 4}, {26, 28}, {18, 28}, {16, 14}, {14, 28}, {6, 28}}, tint);
        break;
    case kFeet:
        p.FillRect(8, 6, 8, 18, tint);
        p.FillRect(8, 20, 18, 6, tint);
        break;
    case kArms:
        p.FillRect(6, 10, 20, 12, tint);
        p.Frame(6, 10, 20, 12, kSteel);
        break;
    case kHands:
        FillCircle(p, 16, 20, 8, tint);
        for (int i = 0; i < 4; ++i) p.FillRect(9 + 4 * i, 5, 3, 12, tint);
        break;
    case kWaist:
        p.FillRect(3, 13, 26, 7, tint);
        p.Frame(13, 11, 7, 11, 0xD4AF37);
        break;
    default:  // unique and quest objects
        FillCircle(p, 16, 16, 10, 0xD4AF37);
        // Blanking the middle turns the disc into a ring 4 pixels thick; the tinted stone goes on
        // last, over its upper edge.
        FillCircle(p, 16, 16, 6, kKey);
        FillCircle(p, 16, 7, 3, tint);
        break;
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: objectart STAGING\n");
        return 2;
    }
    // The first DATA is the pack's folder in the staging tree, the second the start of the entry's
    // path inside the pack.
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "DATA" / "DATA" / "OBJETOS";
    std::filesystem::create_directories(folder);
    const std::vector<StandInObjectType>& catalogue = SampleObjectCatalogue();
    for (const StandInObjectType& t : catalogue) {
        // The file is named by graphic, not by id: types that share a graphic write the same file
        // and the last one in the catalogue stays.
        const std::filesystem::path path = folder / (t.graphic + ".PCX");
        const std::string bytes = uiart::EncodePcx(Picture(t));
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open also leaves the stream in a failed state, so one test after the write
        // covers both. The run ends at the first failure and keeps the pictures already written.
        if (!out) {
            std::fprintf(stderr, "objectart: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    std::printf("objectart: %zu pictures\n", catalogue.size());
    return 0;
}
