/*
 * Builds a small 3D scene by writing a room, a skinned character and its animation into a pack
 * archive, then loading them back through the engine. The constructor does all the setup and sets
 * ok_ last, so an early return leaves it false. Frame then needs the world the constructor made,
 * and the destructor takes everything down.
 */
#include "qln_scene.h"

#include <string>

#include "Orvane/Camera.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "pak_writer.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "tools/qln/QlnWriter.h"
#include "video_session.h"

namespace {
// Strip and animation are both written with kBones, which keeps their bone counts equal.
constexpr int kBones = 12, kFrames = 30;
}

QlnScene::QlnScene(int count) : session_(std::make_unique<VideoSession>()) {
    if (!session_->started() || Video3D.Init() != 1) return;
    PakWriter pak;
    pak.Add("SCENE\\ROOM.QLN", qln::Write(qln::Room(60.0f)), true);
    pak.Add("SCENE\\CHAR.QLN", qln::Write(qln::SkinnedStrip(kBones)), true);
    pak.Add("SCENE\\WALK.QLN", qln::Write(qln::BendAnimation(kBones, kFrames)), true);
    pak.Write(session_->folder().game() / "SCENE.pak");
    if (!PackSet.Add("SCENE")) return;

    world_ = std::make_unique<WORLD>();
    world_->materialLibrary = MemNew<MATLIB>("qln_scene", __LINE__);
    room = world_->LoadComplex("SCENE\\ROOM.QLN", 0);
    walk = LoadQLNAnimation(world_.get(), "SCENE\\WALK.QLN");
    if (!room || !walk) return;
    // Character 7 gets column 2 and row 1, which puts it at x 0, z 0.
    for (int i = 0; i < count; ++i) {
        auto* c = MemNew<SKINNEDCOMPLEX>("qln_scene", __LINE__);
        // A character that fails to load is not yet in the world, so it is deleted here.
        if (!c || !c->Load("SCENE\\CHAR.QLN", 0)) {
            MemDelete(c);
            return;
        }
        // Five to a row across the room, facing the camera.
        c->position = {static_cast<float>(i % 5) * 8.0f - 16.0f, 0.0f, static_cast<float>(i / 5) * 8.0f - 8.0f};
        SetAnimation(*c->animState, walk, -1);
        c->SetObjectFlags();
        world_->AddComplex(c);
        characters.push_back(c);
    }
    world_->NewCamera({0.0f, 20.0f, -45.0f}, {0.0f, 2.0f, 0.0f});
    ok_ = true;
}

// The world goes first, while the packs and the 3D device still exist; session_ is destroyed after
// this body.
QlnScene::~QlnScene() {
    if (world_) world_->Delete();
    world_.reset();
    PackSet.Clear();
    ReleaseVideo3D();
}

void QlnScene::Frame(unsigned ms) {
    // Without the test clock, ms has no effect.
    if (plat::TestClockActive()) plat::AdvanceTestClock(ms);
    world_->BeginRender();
    world_->RenderComplexes();
    world_->EndRender();
}
