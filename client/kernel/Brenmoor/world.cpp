// The main world's frame (game_status 0): the zone's step, the room view with
// its depth transfer, the entities, effects and the room's render, then the
// interface, the windows and the network; the frame rate's measure (the frame
// timing all screens share is services/FrameTiming); and the restoration after
// lost surfaces.

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Object.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/Menu.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameInterface.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/services/kernelvornhal.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPing.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameActions.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ObjectCategories.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/particle.h"
#include "client/world/vectorize.h"
#include "client/world/zone.h"
#include "client/world/zsystem.h"
#include "platform/clock.h"
#include "platform/ddraw.h"
#include "platform/input.h"
#include "platform/window.h"

BYTE ShowFrameRate = 0;
float AlphaScale = 1.0f;
// When set, it receives the name of each step made through Call just before that step runs. The
// text carries the argument where one step occurs twice, as in OpenTaquilla(0) and
// OpenTaquilla(1).
void (*WorldFrameObserver)(const char* call) = nullptr;

namespace {

// The frame counter and the time at the start of the current measurement.
DWORD MeasureStart = 0;
DWORD MeasureFrames = 0;
// The copy by the processor has told the console once.
bool SoftwareCopyAnnounced = false;

// Tells the observer, then makes the call.
template <class F>
void Call(const char* name, F&& call) {
    // The observer is told first, so if a step does not return, the last name reported is that
    // step's.
    if (WorldFrameObserver) WorldFrameObserver(name);
    call();
}

// The current camera's background, or null.
BLOCK* CurrentBackground(const ZONE* zone) {
    // A camera index outside 0 to cameraCount - 1 gives null like a missing zone, so callers need
    // one test for all these cases.
    if (!zone || !zone->background) return nullptr;
    const int c = zone->currentCamera;
    return c >= 0 && c < zone->cameraCount ? zone->background[c] : nullptr;
}

}  // namespace

// ---- Frame rate ------------------------------------------------------------------------------

void UpdateFrameRate() {
    ++FrameCounter;
    const DWORD now = timeGetTime();
    // The unsigned difference stays right when the millisecond timer wraps: from 0xFFFFFF00 to
    // 0x00000300 it is 0x400, or 1024 ms.
    if (now - MeasureStart >= 1000) {
        // Divides by the time that really passed, not by a nominal second: 63 frames in 1050 ms
        // give 60.0. Between measurements the last figure stays on display.
        MeasuredFrameRate = static_cast<float>(FrameCounter - MeasureFrames) /
                            (static_cast<float>(now - MeasureStart) / 1000.0f);
        MeasureStart = now;
        MeasureFrames = FrameCounter;
    }
    if (ShowFrameRate && CurrentVideo) CurrentVideo->Printf(10, 40, "%.3f", static_cast<double>(MeasuredFrameRate));
}

// ---- The frame -------------------------------------------------------------------------------

int MainWorldFrame() {
    // The steps follow the painting order: room background and overlays, then the updated entities
    // and effects rendered over them, then windows and interface, with the mouse cursor after
    // those. The result is 0 once EndWorldLoop is set, otherwise 1.
    UpdateFrameTiming();
    // Frames run in the background (RunInBackground), so leaving the full
    // screen ends the game.
    if (!AppActive && !Windowed) AbortGame(GetText(1), "%s", GetText(24));
    // While the application is inactive nothing is restored here, so the work waits for a frame in
    // which it is active again.
    if (SurfacesLost && AppActive) {
        ClientDebugLog("Restoring Game from LostSFC");
        Call("RestoreLostSurfaces", RestoreLostSurfaces);
    }
    if (ZONE* zone = GetCurZone(); zone && !WorldFrameEmbedded) Call("UpdateZoneFrame", [zone] { zone->UpdateZoneFrame(); });
    if (RoomRunning) DrawRoomView();
    Call("UpdateEntityPlanes", UpdateEntityPlanes);
    Call("UpdateEntities", UpdateEntities);
    Call("UpdateEffects", UpdateEffects);
    // Tested afresh, so a change made by the updates above counts within the same frame.
    if (RoomRunning) {
        RenderRoomWorld();
        // Second half of a pair: DrawRoomView makes the call with 0 before the entities are
        // rendered, and this one follows the render. In an embedded frame DrawRoomView returns
        // early, so this call alone is made.
        Call("OpenTaquilla(1)", [] { OpenTaquilla(1); });
    }
    Call("GameWindowsFrame", GameWindowsFrame);
    // An embedded frame stops short of the interface, cursor, network and frame-rate steps.
    // MiniGameNetState gives such a screen the network step separately.
    if (!WorldFrameEmbedded) {
        Call("SkipWakeUpAnimation", SkipWakeUpAnimation);
        Call("UpdateGameInterface", UpdateGameInterface);
        if (RoomRunning) {
            Call("DrawActorLabels", DrawActorLabels);
            Call("ProcessWinMouse", ProcessWinMouse);
            Call("UpdateSupplyTimeBar", UpdateSupplyTimeBar);
            if (IsTextInputActive()) Call("DrawTextInput", [] { DrawTextInput(0); });
            Call("DrawHoverText", DrawHoverText);
            Call("End2DFrame", End2DFrame);
            Call("DrawStatusIcons", DrawStatusIcons);
            Call("UpdatePingDisplay", [] { UpdatePingDisplay(0); });
            Call("DrawMouseCursor", DrawMouseCursor);
        }
        Call("UpdateNetState", UpdateNetState);
        Call("UpdateFrameRate", UpdateFrameRate);
    }
    return EndWorldLoop ? 0 : 1;
}

// Runs the main world's frame from within another screen. The flag suppresses the zone's step, the
// room's drawing and the interface, leaving the entity, effect and window updates. It is set to 0
// afterwards, not to its former value, so these calls must not be nested. The frame's result is
// dropped, so a set EndWorldLoop is not acted on here.
void NestedWorldFrame() {
    ActiveWorldScope room(&BrenmoorWorld);
    WorldFrameEmbedded = 1;
    MainWorldFrame();
    WorldFrameEmbedded = 0;
}

void MiniGameNetState() {
    ActiveWorldScope room(&BrenmoorWorld);
    UpdateNetState();
}

// ---- The room view ---------------------------------------------------------------------------

void DrawRoomView() {
    if (!AppActive || WorldFrameEmbedded) return;
    ZONE* zone = GetCurZone();
    if (zone) Call("LoadZoneCameraImages", [zone] { zone->LoadZoneCameraImages(); });
    // Read after the images are loaded, so that it sees the background the load may have put in
    // place.
    BLOCK* background = CurrentBackground(zone);
    if (background && BackgroundCacheImage)
        Call("ImageShareSurface", [background] { ImageShareSurface(BackgroundCacheImage, background); });
    // Runs even without a background, since the depth has its own checks.
    Call("SwitchZBufferBlitter", SwitchZBufferBlitter);
    if (background && BackBlock) {
        // The cache image was handed this background just above, so its block is preferred.
        // Without a cache the zone's own block is drawn.
        BLOCK* shown = BackgroundCacheImage && BackgroundCacheImage->block ? BackgroundCacheImage->block : background;
        Call("DrawBackground", [shown] { shown->Draw(0, 0, BackBlock, IsHardware3D()); });
    }
    Call("DrawRoomOverlays", DrawRoomOverlays);
    Call("OpenTaquilla(0)", [] { OpenTaquilla(0); });
}

void DrawRoomOverlays() {
    ZONE* zone = GetCurZone();
    const int c = zone ? zone->currentCamera : -1;
    // With no zone the camera is -1. The index must be checked before patches[c] is read below.
    if (!zone || !zone->patches || c < 0 || c >= zone->cameraCount || !BackBlock || !BackBlock->surface) return;
    const auto draw = [](const ZonePatch* p) {
        if (p->image && p->image->surface)
            BlitClipped(p->image->surface, BackBlock->surface, 0, 0, p->image->width, p->image->height, p->x, p->y, 0);
    };
    // The closed doors of the exits the room's access mask closes.
    static const char* const kExits[4] = {"pn", "ps", "pe", "po"};
    for (const ZonePatch* p = zone->patches[c]; p; p = p->next) {
        if (p->kind != 'X' || !p->name) continue;
        // The position in kExits is also the bit in RoomAccessMask, and a clear bit draws the
        // door. With mask 5 (bits 0 and 2 set) the patches "ps" and "po" are drawn, while "pn" and
        // "pe" are not.
        for (int e = 0; e < 4; ++e)
            if (strcasecmp(p->name, kExits[e]) == 0 && !(RoomAccessMask & (1 << e))) draw(p);
    }
    // The patches of kind 'O' need a label to match. They are drawn in a second pass, so they lie
    // over the doors whatever their order in the list.
    if (!RoomLabel) return;
    for (const ZonePatch* p = zone->patches[c]; p; p = p->next)
        if (p->kind == 'O' && p->name && strcasecmp(p->name, RoomLabel) == 0) draw(p);
}

void RenderRoomWorld() {
    // Without a background for the current camera the entities and particles are left out as well,
    // not just the picture behind them.
    if (WorldFrameEmbedded || !CurrentBackground(GetCurZone())) return;
    if (RENDER* render = CurrentRender) Call("RENDER::Run", [render] { render->Run(render->world); });
    Call("RenderEntities", RenderEntities);
    Call("RenderParticleSystems", RenderParticleSystems);
    Call("DrawMobViewCones", DrawMobViewCones);
}

// Clears colour and depth together. Depth 1.0 is the far end of Direct3D's range, so whatever is
// drawn next passes a less-than depth test.
void ClearViewport(DWORD colour) { Video3D.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0); }

// ---- The depth transfer ----------------------------------------------------------------------

void SwitchZBufferBlitter() {
    ZONE* zone = GetCurZone();
    const int c = zone ? zone->currentCamera : -1;
    if (!zone || c < 0 || c >= zone->cameraCount || !zone->depthBlock) return;
    // With AlternativeDepth on, the image transfer is bypassed even if this camera has no mesh, in
    // which case no depth is written here.
    if (AlternativeDepth) {
        if (zone->depthMesh && zone->depthMesh[c]) zone->depthMesh[c]->RenderZoneDepthMesh();
        return;
    }
    BLOCK* depth = zone->depthBlock[c];
    if (!depth || !Video3D.zBuffer || !CurrentVideo) return;
    // Mode 1 copies by blitter and any other value by the processor. A failure in either switches
    // to the other for the next call, and is not retried in this one, so the failing frame goes
    // without its transfer.
    if (ZBlitterMode == 1) {
        if (ZBufferCacheImage) ImageShareSurface(ZBufferCacheImage, depth);
        IDirectDrawSurface7* source = ZBufferCacheImage && ZBufferCacheImage->block ? ZBufferCacheImage->block->surface
                                                                                    : depth->surface;
        if (!SFCBlt(source, Video3D.zBuffer)) {
            LogPrintf("\n*** Changing blitter zbuffer to software");
            ConsolePrint("%s", GetText(20));
            ConsolePrint("%s", GetText(21));
            MessageBeep(static_cast<UINT>(-1));
            ZBlitterMode = 2;
        }
        return;
    }
    if (!SoftwareCopyAnnounced) {
        SoftwareCopyAnnounced = true;
        ConsolePrint("%s", GetText(20));
        ConsolePrint("%s", GetText(21));
    }
    // The processor reads depth->copy, not the surface the blitter uses, and covers the full
    // render size.
    if (!CopySurfacePixels(depth->copy, Video3D.zBuffer, CurrentVideo->renderWidth, CurrentVideo->renderHeight)) {
        LogPrintf("\n*** Changing blitter zbuffer to hardware");
        ConsolePrint("%s", GetText(22));
        OpenConsole();
        ZBlitterMode = 1;
    }
}

// ---- Small steps -----------------------------------------------------------------------------

void SkipWakeUpAnimation() {
    if (!BusyCursor || !KeyHit[VK_ESCAPE]) return;
    // The key is consumed before the checks below, so the steps that follow in this frame,
    // starting with UpdateGameInterface, no longer see it, even if no wake-up animation was
    // running.
    KeyHit[VK_ESCAPE] = 0;
    ENTITY* entity = ClientEntity;
    if (!entity || entity->Status != kEntityWakeUp || !entity->model || !entity->model->animState) return;
    AnimState& state = *entity->model->animState;
    if (!state.animation) return;
    // Frames count from 0, so an animation of 30 frames jumps to 29. The max keeps an animation
    // without frames at 0 instead of -1.
    state.SetFrame(static_cast<float>(std::max(0, state.animation->frameCount - 1)));
    state.playState = 3;
}

void RestoreLostSurfaces() {
    if (BrenmoorWorld.materialLibrary) BrenmoorWorld.materialLibrary->Restore();
    // The active world can be another one, such as the combat world. Its library is restored as
    // well, unless it is the same object, which would then be restored twice.
    if (ActiveWorld && ActiveWorld != &BrenmoorWorld && ActiveWorld->materialLibrary &&
        ActiveWorld->materialLibrary != BrenmoorWorld.materialLibrary)
        ActiveWorld->materialLibrary->Restore();
    if (ZONE* zone = GetCurZone()) zone->RestoreZoneBlocks();
    RestoreFontSurfaces();
    RestoreCursorSurfaces();
    RestoreWorldAD();
    RestoreWorldMus();
    RestoreMenuSurfaces();
    RestoreHudSurfaces();
    RestoreWinBitmaps();
}
