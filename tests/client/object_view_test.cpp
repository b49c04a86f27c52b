// A model drawn into a screen rectangle with the room world's renderer: the
// room world keeps its own camera and light afterwards, the item-view
// camera's viewport is the full screen again, and nothing is drawn outside
// a room or for a rectangle off the screen.

#include <gtest/gtest.h>

#include <memory>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Lights.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/World.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/world/zone.h"
#include "game_room.h"
#include "room_fixture.h"

namespace {

class ObjectViewTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        BrenmoorWorld.materialLibrary = MemNew<MATLIB>("object_view_test", __LINE__);
        ActiveWorld = &BrenmoorWorld;
        render_->world = &BrenmoorWorld;
        CurrentRender = render_.get();
        roomCamera_ = MemNew<CAMERA>("object_view_test", __LINE__);
        BrenmoorWorld.AddCamera(roomCamera_);
        light_ = BrenmoorWorld.AddLight(-4.0f, 9.0f, 2.0f);
        light_->SetColor(120.0f, 90.0f, 60.0f, 30.0f);
        itemCamera_ = std::make_unique<CAMERA>();
        itemCamera_->viewport.SetFullScreen();
        FaceCamera = itemCamera_.get();
        model_ = std::make_unique<COMPLEX>();
    }
    void TearDown() override {
        FaceCamera = nullptr;
        game_room::Clear();
        RefreshNetPlayerIds();
        ActiveWorld = &BrenmoorWorld;
        BrenmoorWorld.Delete();
        ActiveWorld = world_.get();
        render_->world = world_.get();
        RoomTest::TearDown();
    }
    void EnterRoom() {
        game_room::Connect(3, 1);
        delete game_room::AddPlayer(3, 1, "Ana", false);
        RefreshNetPlayerIds();
        ASSERT_GT(NetPlayerIdCount, 0u);
    }
    // The room world's camera and light as the frame's render sees them.
    void ExpectRoomWorldUntouched() {
        EXPECT_EQ(BrenmoorWorld.currentCamera, roomCamera_);
        EXPECT_EQ(light_->position.x, -4.0f);
        EXPECT_EQ(light_->position.y, 9.0f);
        EXPECT_EQ(light_->position.z, 2.0f);
        EXPECT_EQ(light_->red, 120);
        EXPECT_EQ(light_->green, 90);
        EXPECT_EQ(light_->blue, 60);
        EXPECT_EQ(light_->intensityByte, 30);
        EXPECT_EQ(light_->r, 120.0f);
        EXPECT_EQ(model_->visible, 0);
        EXPECT_EQ(itemCamera_->viewport.x, 0);
        EXPECT_EQ(itemCamera_->viewport.width, ScreenWidth);
    }

    CAMERA* roomCamera_ = nullptr;
    LIGHT* light_ = nullptr;
    std::unique_ptr<CAMERA> itemCamera_;
    std::unique_ptr<COMPLEX> model_;
};

TEST_F(ObjectViewTest, TheRoomWorldKeepsItsCameraAndLight) {
    // Outside a room nothing is drawn and nothing is touched.
    DrawObject3DInRect(model_.get(), 10, 10, 64, 64, 255, 0, 0);
    ExpectRoomWorldUntouched();
    EnterRoom();
    DrawObject3DInRect(model_.get(), 10, 10, 64, 64, 255, 0, 0);
    ExpectRoomWorldUntouched();
    // Off the screen, no model: nothing.
    DrawObject3DInRect(model_.get(), -64, 10, 64, 64, 255, 0, 0);
    DrawObject3DInRect(nullptr, 10, 10, 64, 64, 255, 0, 0);
    ExpectRoomWorldUntouched();
}

}  // namespace
