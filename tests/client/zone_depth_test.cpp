// Depth: a character drawn over a baked room's background is hidden exactly
// where the room's pre-rendered depth is nearer. Each frame is compared with
// a render of the whole 3D scene (the room's surfaces and the character in one
// pass): the character covers the same pixels, and every other pixel differs
// at most by the JPEG's colour error. Through the Z-buffer and, with
// ALTERNATIVE_DEPTH, through the depth mesh (which approximates the image
// within a cell of a depth edge).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Orvane/Complex.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "block_pixels.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/world/zone.h"
#include "client/world/zsystem.h"
#include "platform/files.h"
#include "room_fixture.h"
#include "tools/qln/QlnWriter.h"
#include "tools/roombaker/RoomBaker.h"

namespace {

// A floor and a wall from x -400 to 50 between z 100 and 130, seen from the front.
const char kRoom[] = R"(room MURO
backdrop 20 20 30
ambient 90 90 90
sun 0.3 -1 0.5 120 120 120
material suelo 120 116 108
material pared 190 80 50
floor 1 suelo -400 -300 400 600 0
box Pared pared -400 0 100 50 200 130
camera A 0 150 -450 0 80 300 60
sector A -400 -300 400 600 0
dummy start 0 0 -100
)";

constexpr char kCharacter[] = "DATA\\BOTS\\BOXMAN.QLN";
constexpr int kPixels = 640 * 480;

// The character: flat green, lit by the world's ambient only, standing at (x, 0, z).
COMPLEX* PlaceCharacter(WORLD& world, float x, float z) {
    COMPLEX* c = world.LoadComplex(kCharacter, 0x81);
    if (!c) return nullptr;
    c->position = {x, 0, z};
    for (OBJECT* o = c->objects; o; o = o->next) {
        o->SetColor(COLOR(0.1f, 0.9f, 0.2f, 1.0f));
        o->flags &= ~OBJECT_HIGHLIGHT;
    }
    return c;
}

// The back buffer's 16-bit pixels.
std::vector<std::uint16_t> Screen() { return BlockPixels(BackBlock); }

// The baker's colours as 5:6:5 pixels (each its 16-bit colour's middle).
std::vector<std::uint16_t> Pack565(const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint16_t> out(kPixels);
    for (int k = 0; k < kPixels; ++k)
        out[k] = static_cast<std::uint16_t>((rgb[3 * k] >> 3) << 11 | (rgb[3 * k + 1] >> 2) << 5 | rgb[3 * k + 2] >> 3);
    return out;
}

void SameCullMode() {
    D3DDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    CullModeCache = 1;
}

struct Placement {
    const char* what;
    float x, z;
    bool visible, hidden;  // some of the character shows; some is hidden
};

const Placement kPlacements[] = {
    {"in front of the wall", -150, 20, true, false},
    {"behind the wall", -150, 300, false, true},
    {"half behind the wall's end", 70, 300, true, true},
};

class ZoneDepthTest : public RoomTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        room_ = Install(kRoom);
        WriteFile(kCharacter, qln::Write(qln::BoxMan(160)));
        CreateDirectoryA("GFX", nullptr);
        CreateDirectoryA("GFX\\VCR", nullptr);
        AlternativeDepth = GetParam();
        ReinitZBuffer();
        int loaded = 0;
        zone_ = std::make_unique<ZONE>();
        loaded = zone_->LoadZone("MURO", 0, nullptr, 0);
        ASSERT_EQ(loaded, 1);
        zone_->SetZoneCamera(0);
        zone_->bgColour = 0xFFFFFF;  // full ambient, as the baker lights its surfaces
        zone_->UpdateZoneFrame();
        ASSERT_NE(world_->currentCamera, nullptr);
        // The room without the character, as baked and as the client shows it.
        ASSERT_TRUE(room::RenderCamera(room_, room_.cameras[0], &alone_));
        background_ = BlockPixels(zone_->background[0]);
        ASSERT_EQ(background_.size(), static_cast<std::size_t>(kPixels));
    }

    // One frame of the room view with the character: the depth, the background, the models.
    std::vector<std::uint16_t> ClientFrame(const Placement& p) {
        Video3D.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        SameCullMode();
        SwitchZBufferBlitter();
        BltFastToBackBuffer(zone_->background[0]->surface, 0, 0);
        COMPLEX* c = PlaceCharacter(*world_, p.x, p.z);
        SameCullMode();
        world_->BeginRender();
        world_->RenderComplexes();
        world_->EndRender();
        std::vector<std::uint16_t> out = Screen();
        world_->RemoveComplex(c);
        MemDelete(c);
        return out;
    }
    // The character's own depth at every pixel it covers (65535 elsewhere).
    std::vector<std::uint16_t> CharacterDepth(const Placement& p) {
        Video3D.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        COMPLEX* c = PlaceCharacter(*world_, p.x, p.z);
        SameCullMode();
        world_->BeginRender();
        world_->RenderComplexes();
        world_->EndRender();
        world_->RemoveComplex(c);
        MemDelete(c);
        std::vector<std::uint16_t> out;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        if (FAILED(Video3D.zBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return out;
        for (int y = 0; y < 480; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch);
            out.insert(out.end(), row, row + 640);
        }
        Video3D.zBuffer->Unlock(nullptr);
        return out;
    }
    // Pixels within a cell of a step in the room's depth.
    bool NearDepthEdge(int x, int y) const {
        const int reach = 5;
        const int here = alone_.depth[y * 640 + x];
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= 640 || ny >= 480) continue;
                if (std::abs(alone_.depth[ny * 640 + nx] - here) > 300) return true;
            }
        return false;
    }

    room::Room room_;
    room::CameraImage alone_;
    std::vector<std::uint16_t> background_;
};

TEST_P(ZoneDepthTest, TheCharacterIsHiddenExactlyWhereTheRoomIsNearer) {
    const bool mesh = GetParam();
    const std::vector<std::uint16_t> alone = Pack565(alone_.rgb);
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.what);
        room::CameraImage whole;
        ASSERT_TRUE(room::RenderCamera(room_, room_.cameras[0], &whole, [&](WORLD& w) {
            ASSERT_NE(PlaceCharacter(w, p.x, p.z), nullptr);
            SameCullMode();
        }));
        const std::vector<std::uint16_t> reference = Pack565(whole.rgb);
        const std::vector<std::uint16_t> own = CharacterDepth(p);
        const std::vector<std::uint16_t> frame = ClientFrame(p);
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(kPixels));
        int shown = 0, covered = 0, wrong = 0, excused = 0, notJpeg = 0;
        for (int k = 0; k < kPixels; ++k) {
            const bool inReference = reference[k] != alone[k];
            const bool inFrame = frame[k] != background_[k];
            shown += inReference;
            covered += own[k] != 0xFFFF;
            if (inReference != inFrame) {
                // The mesh interpolates across depth steps and rounds near-equal depths.
                const bool near = NearDepthEdge(k % 640, k / 640) || std::abs(own[k] - alone_.depth[k]) <= 8;
                if (mesh && near) ++excused;
                else ++wrong;
                continue;
            }
            // The character's pixels are the same render; a pixel of the room may
            // differ only where the JPEG changed the baked colour.
            notJpeg += frame[k] != reference[k] && (inReference || background_[k] == alone[k]);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(notJpeg, 0) << "colour differences other than the JPEG's";
        EXPECT_EQ(shown > 0, p.visible);
        EXPECT_EQ(shown < covered, p.hidden) << shown << " of " << covered;
        if (mesh) {
            EXPECT_LT(excused, covered / 50 + 1) << "the mesh differs only along depth steps";
        } else {
            EXPECT_EQ(excused, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ZoneDepthTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("DepthMesh") : std::string("ZBuffer");
                         });

}  // namespace
