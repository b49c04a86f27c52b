// A 3D model drawn into a 2D window rectangle (inventory slots, shops, combat
// screens) with the room world's renderer, the item-view camera and a light
// of a chosen colour; the room world's own camera and light are given back.

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Lights.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/world/WorldHooks.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"

bool ObjectRectOnScreen(int x, int y, int w, int h, int screenWidth, int screenHeight) {
    // Widened so that a rectangle near INT_MAX cannot wrap.
    const long long right = static_cast<long long>(x) + w, bottom = static_cast<long long>(y) + h;
    return x < screenWidth && y < screenHeight && right > 0 && bottom > 0;
}

void DrawObject3DInRect(COMPLEX* model, int x, int y, int w, int h, int red, int green, int blue) {
    RefreshNetPlayerIds();
    CAMERA* const FaceCamera = NetGame.faceCamera ? NetGame.faceCamera() : nullptr;
    if (!NetPlayerIdCount || !FaceCamera || !model || !ObjectRectOnScreen(x, y, w, h, ScreenWidth, ScreenHeight))
        return;
    LIGHT* light = BrenmoorWorld.GetLight(0);
    CAMERA* saved = BrenmoorWorld.currentCamera;
    // The light exactly as it was: its position and both forms of its colour.
    struct SavedLight {
        VECTOR position;
        std::uint8_t intensity, red, green, blue;
        float r, g, b;
    } kept{};
    if (light) {
        kept = {light->position, light->intensityByte, light->red, light->green, light->blue, light->r, light->g, light->b};
        light->SetPosition(1.5f, 3.0f, 6.0f);
        light->SetColor(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 0.0f);
    }
    FaceCamera->viewport.Set(x, y, w, h);
    BrenmoorWorld.SetCamera(FaceCamera);
    Video3D.ClearZBuffer(1.0f);
    model->visible = 1;
    const COLOR black(0, 0, 0, 0), white(1, 1, 1, 1);
    model->SetEmissive(&black);
    model->SetColor(&white);
    BrenmoorWorld.BeginRender();
    model->Render();
    BrenmoorWorld.EndRender();
    model->visible = 0;
    FaceCamera->viewport.SetFullScreen();
    BrenmoorWorld.SetCamera(saved);
    if (light) {
        light->SetPosition(kept.position.x, kept.position.y, kept.position.z);
        light->intensityByte = kept.intensity;
        light->red = kept.red, light->green = kept.green, light->blue = kept.blue;
        light->r = kept.r, light->g = kept.g, light->b = kept.b;
    }
}
