#include "client/frontend/GeneradorDePersonajes.h"

#include "client/kernel/Brenmoor.h"

DWORD GeneradorPage = 0;
InputManage GeneradorNameField;

BYTE EndGeneradorFlag = 0;

// Seams: the generator's screen is not built yet.
int InitGeneradorDePersonajes() { return 1; }
int FrameGenerador() { return UnbuiltScreenFrame("GENERADOR"); }
int EndGenerador() { return 1; }

const char* const EntityAnimNames[kAnimSlotCount] = {
    "estatico1", "estatico2", "estatico3", "estatico4", "estatico5", "estatico6", "andar", "correr",
    "andaratras", "giraI", "giraD", "charla", "levantarse", "dormir", "sentado1", "comercio",
    "combate1_a", "combate1_b", "jugar1_a", "jugar1_b", "coger", "corrersow", "entradacombate",
    "combatestatico1", "combatestatico2", "combatestatico3", "combatestatico4", "combatestatico5",
    "combatestaticodebil", "cuerpoacuerpo1", "cuerpoacuerpo2", "cc_contundenteesquiva",
    "cuerpoacuerpomuerte", "armablanca1", "armablanca2", "armablancaesquiva", "armablancamuerte",
    "golpecontundente1", "golpecontundente2", "cc_contundenteesquiva", "golpecontundentemuerte",
    "disparopistola", "disparoimpacto", "disparoesquiva", "disparomuerte", "medicacion", "buff",
    "buffpositivo", "buffnegativo", "loot", "gracias", "sentado2", "saludo", "reverencia", "andarherido"};

AnimAttrib AnimAttribs[kAnimSlotCount];

ModelAnimSet* ModelosH = nullptr;
DWORD ModelosHCount = 0;
AspectClothes* AspectsH = nullptr;
ModelAnimSet* ModelosM = nullptr;
DWORD ModelosMCount = 0;
AspectClothes* AspectsM = nullptr;
CAMERA* FaceCamera = nullptr;
COMPLEX* FigureModel = nullptr;

bmp GamasPelos[kHairPalettes];
Componente PelosMendas[7], PelosPibas[7], CejasMendas[5], CejasPibas[6], BarbasMendas[7], Maquillaje[8];

Base BaseFacesH[8];
Base BaseFacesM[20];
bmp CapasH0[8];
bmp CapasM0[20];
bmp* CapasH1 = nullptr;
DWORD CapasH1Count = 0;
bmp* CapasH2 = nullptr;
DWORD CapasH2Count = 0;
bmp* CapasM1 = nullptr;
DWORD CapasM1Count = 0;
bmp* CapasM2 = nullptr;
DWORD CapasM2Count = 0;

ModelAnimSet* BotModelSets = nullptr;
DWORD BotModelSetCount = 0;
ModelAnimSet ActionBotSets[kActionBotCount];
void (*PrepareTurnAnimations)(ANIMATION*, ANIMATION*) = nullptr;

// Stubs until the bodies below are written.
void LoadAnimsAtribs() {}
int InitModelAnimSet(const char*, ModelAnimSet*) { return 0; }
bool IsModelAnimSetLoaded(const ModelAnimSet* set) { return set && set->lod[0]; }
void LoadHeadModelSet(const char*, ModelAnimSet*, int, int, bool) {}
void FreeModelAnimSet(ModelAnimSet*) {}
bool LoadGeneradorTFF() { return true; }
bool LoadGamasPelosTFF() { return false; }
bool LoadPelosMendasTFF() { return false; }
bool LoadPelosPibasTFF() { return false; }
bool LoadCejasMendasTFF() { return false; }
bool LoadCejasPibasTFF() { return false; }
bool LoadBarbasMendasTFF() { return false; }
bool LoadMaquillajeTFF() { return false; }
bool ReadTffLayerPack(const std::uint8_t*, std::size_t, int, int, Componente*) { return false; }
int ReadTffPalettePack(const std::uint8_t*, std::size_t, bmp*) { return -1; }
void LoadBaseFaces() {}
void LoadBaseWFaces() {}
bool LoadBaseLayerImages() { return true; }
bool LoadCapasHombre() { return true; }
bool LoadCapasMujer() { return true; }
bool AddGeneratorBodyPaths() { return true; }
void RemoveGeneratorBodyPaths() {}
bool CargarListaPresas() { return true; }
bool CargarModelosMendas() { return true; }
bool ReadHGenLayers(const char*, AspectClothes*) { return false; }
bool ReadMGenLayers(const char*, AspectClothes*) { return false; }
void FreeModelosMendas() {}
void FreeModelosPibas() {}
bool ValidateAspect(BYTE*) { return true; }
COMPLEX* CreateHeadFromAspect(BYTE*, int, WORLD*) { return nullptr; }
COMPLEX* CreateSpecialAspectHead(BYTE*, int) { return nullptr; }
void DressHeadFromAspect(const BYTE*, COMPLEX*, WORLD*) {}
void AspectFaceName(const BYTE*, char* name) { name[0] = 0; }
void AspectClothesName(const BYTE*, char* name) { name[0] = 0; }
ModelAnimSet* AspectModelSet(const BYTE*) { return nullptr; }
COMPLEX* CreateAspectHeadModel(const BYTE*) { return nullptr; }
void AddPlayerHead(PlayerCom*) {}
void ChangeAspectClothes(BYTE*, BYTE, BYTE, COMPLEX* const*, int) {}
void ChangePlayerClothes(ENTITY*, BYTE, BYTE) {}
void SendChangeAspect(int, int) {}
void ReleaseAspectImages(const BYTE*) {}
void ReleaseIdleClothesImages() {}
void ReleaseClothesImages() {}
void LoadBotModel(const char*, ModelAnimSet*, int, int, bool) {}
void LoadActionBotModels() {}
void FreeBotModels() {}
void CreateHeadModel(PlayerCom*) {}
ANIMATION** GetModelAnimSet(ModelAnimSet*) { return nullptr; }
ANIMATION** GetAspectAnimSet(int, bool) { return nullptr; }
int LoadModelAnimations(const char*, ANIMATION**) { return 0; }
ANIMATION* LoadAnimationModel(const char*, int) { return nullptr; }
BLOCK* CreateTextTexture(const char*, int, WORD, BYTE) { return nullptr; }
