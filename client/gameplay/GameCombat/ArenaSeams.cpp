// The arena, interface and events parts as the turns call them, until they
// are built: no arena scene, no options wheel, no animations. The fighters
// keep the entities they have; the events run at once.

#include "client/gameplay/GameCombat.h"

BYTE CombatRunning = 0;

bool InitCombat3D() {
    CombatRunning = 1;
    return true;
}
void FreeCombat3D() {
    for (CombatPlayer& f : CombatPlayers) f.entity = nullptr;
}
void CombatSceneFrame() {}
void InsertEntityInCombat3D(int, int) {}
void CreateFighterHen(int) {}
void RemoveFighterEntity(int index) {
    if (index >= 0 && index < kFighterRecords) CombatPlayers[index].entity = nullptr;
}
int FindFighterByEntity(const ENTITY* entity) {
    if (!entity) return -1;
    for (int i = 0; i < kLocalFighter; ++i)
        if (CombatPlayers[i].used() && CombatPlayers[i].entity == entity) return i;
    return -1;
}
void DrawEntityNameLabel(ENTITY*) {}
void DrawFighterNameLabels() {}
void UpdateHeadMarkers() {}
void DrawHeadMarkers() {}
VECTOR* CombatCameraPan() { return nullptr; }
void ApplyCombatCameraPan() {}

namespace {
int g_page = 0;
}
int CombatOptionsPage() { return g_page; }
void OpenCombatOptions(int page, int, int) { g_page = page; }
void MarkCombatOptionUsed(int, int) {}
OptionHit TrackCombatOptions(int, int, int, int) { return {}; }
OptionHit HitTestCombatOptions(int, int) { return {}; }
void CombatOptionsPlace(int* left, int* top, int, int* width, int* height) {
    if (left) *left = 0;
    if (top) *top = 0;
    if (width) *width = 0;
    if (height) *height = 0;
}
void DrawCombatOptionById(int, int, int, int) {}
void DrawCombatObjectEntry(BLOCK*, int, int) {}
void ResetCombatOptionMarks() {}
void RefreshWeaponOptionMarks() {}
void AddWeaponOption(WORD) {}
void RemoveCombatOptionObject(WORD) {}
void FreeCombatInterface() { g_page = 0; }
void PlayAttackAnimations(int, int, WORD, int, BYTE, WORD, BYTE, int) {}
void PlayEffectAnimations(int, int, BYTE, int, WORD) {}
