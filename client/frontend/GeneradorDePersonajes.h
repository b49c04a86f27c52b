#pragma once
// The character generator's module: the catalogue every character is built
// from (face layers and hair palettes from the TFF packs, face bases, body
// layers, the model sets of both sexes with their clothes choices, the
// animation attributes), the bot model sets and the shared animation sets,
// the appearance code that turns an 11-byte PLAYERASPECT into dressed models,
// and the generator's screen with its choices. The name labels are
// toolkit/TextLabel.h.

#include <cstddef>
#include <cstdint>

#include "client/toolkit/Base.h"
#include "client/toolkit/Componente.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/TextLabel.h"
#include "client/toolkit/bmp.h"
#include "Orvane/World.h"
#include "platform/types.h"

class CAMERA;
class COMPLEX;
class SKINNEDCOMPLEX;
struct ANIMATION;
struct BLOCK;
struct ENTITY;
struct PlayerCom;
struct WORLD;

// ---- The generator's screen -------------------------------------------------------------------

// -- The program: the name field, nothing to free --
// The generator's one field: the character's name.
extern InputManage GeneradorNameField;
constexpr int kGeneradorNameField = 0;

// The character generator's screen (game_status GENERADOR); its state is Generador, below.
int InitGeneradorDePersonajes();
int FrameGenerador();
int EndGenerador();

// Enters the generator from another screen (the new-account screen's way in):
// the page goes back to 0 and game_status becomes the generator's.
void EnterGenerador();

// Attribute points to share out, and the most one of the six rows takes.
constexpr DWORD kGeneradorPoints = 10;
constexpr DWORD kGeneradorRowMax = 4;

bool LoadGeneradorScene();
void DrawGeneradorScene();
void SetGeneradorLight();
bool LoadGeneradorCamera();
void FreeGeneradorCamera();
void LoadGeneradorImages();
void FreeGeneradorImages();
void LoadGenFisicoPage();
void LoadGenDescPage();
bool LoadClothesNumbers();
void FreeClothesNumbers();
bool AddGeneradorPaths();
void RemoveGeneradorPaths();
void OnGenFisicoMouse();
void OnGenDescMouse();
void OnGenDescKeys();
void ResetGeneradorState();

// ---- The generator's choices and the new character ---------------------------------------------

// One sex's looks; each a choice index (the clothes are the model's AspectClothes).
struct GeneratorChoices {
    DWORD face = 0, hair = 0, colour = 0, eyebrows = 0, beard = 0, model = 0;
};

struct DUMMY;
struct MATERIAL;
// ---- One generator screen's state (GENERADOR) ----
struct GeneradorState {
    // -- The page set to 0 by the screens that enter the generator (EnterGenerador) --
    // 0 the physical page, 1 the description page.
    DWORD GeneradorPage = 0;
    // Ends the screen's loop; cleared by ResetGeneradorState (and the kernel before the loop).
    BYTE GeneradorDone = 0;

    // -- Set up by InitGeneradorDePersonajes, freed or reset by EndGenerador (the spot
    // by FreeGeneradorCamera, the bar by FreeGeneradorImages); the points, class and
    // badge are overwritten when the screen starts --
    // The generator's 3D scene and what it shows.
    WORLD GeneradorWorld;
    BYTE GeneradorIsMale = 1;
    COMPLEX* GeneradorBody = nullptr;
    COMPLEX* GeneradorHead = nullptr;
    COMPLEX* GeneradorStage = nullptr;
    // The stage's spot where the body stands.
    DUMMY* GeneradorSpot = nullptr;
    CAMERA* GeneradorBodyCamera = nullptr;
    CAMERA* GeneradorFaceCamera = nullptr;
    int GeneradorLight = -1;
    // Attribute points still to share out and those given to each of the six rows.
    DWORD FreePoints = kGeneradorPoints;
    DWORD AssignedPoints[6] = {};
    // The chosen class: an index into ClassTable (kept valid whenever one is shown).
    int ChosenProfile = 0;
    DWORD BadgeNumber = 0;
    BYTE BadgeDigits[5] = {};
    // Timer value of the last choice made with the left button, and the pointer of the previous frame.
    DWORD ButtonRepeatTime = 0;
    int DragLastX = 0, DragLastY = 0;
    // The 128 x 128 face and 256 x 256 clothes surfaces of the materials "MATCARA" and "MATROPA".
    BLOCK* GenFaceSurface = nullptr;
    BLOCK* GenClothesSurface = nullptr;
    MATERIAL* GenFaceMaterial = nullptr;
    MATERIAL* GenClothesMaterial = nullptr;
    // The description panel's bar image.
    BLOCK* StatBarImage = nullptr;
    // Button 17's two captions: beard (man) and make-up (woman).
    char GenBeardCaption[128] = {}, GenMakeupCaption[128] = {};
    // Set while the right button turns the body.
    BYTE GeneradorDragging = 0;

    // -- The looks, overwritten by each choice --
    GeneratorChoices GenChoicesH, GenChoicesM;
    BYTE GenFaceDirty = 0, GenClothesDirty = 0, GenModelDirty = 0;
};
extern GeneradorState Generador;
// -- One login: overwritten by the new-account screen, nothing to free --
// The game server (its id) and the block chosen on the new-account screen for
// the new character; 0 when none was chosen (a game master's account).
extern DWORD NewCharServerId;
extern BYTE NewCharBlock;

// Screen-button values of UpdateGeneratorModel beyond the page's own buttons.
constexpr int kShowLoadedMan = 31, kShowLoadedWoman = 32, kRandomLooks = 33;
void UpdateGeneratorModel(int button);
void OnGeneratorChoice(int button);
void RandomizeChoices();
void NextClothes(int which);
void PrevClothes(int which);
void RandomClothes(int which);
// Fills an 11-byte aspect from the current choices (nothing for null).
void BuildAspectFromChoices(BYTE* aspect);
// Takes the stored character of SelectedSlot into the choices; false when the slot is empty.
bool LoadCharacterIntoGenerator();
// The 42-byte new-character record of the current choices (what SendCreateChar sends).
void BuildNewCharRecord(BYTE* record);
void SendCreateChar();
void SplitDigits5(DWORD number, BYTE* digits);
void CreateNameField();
void UpdateGeneradorIdle();
void SetGeneradorPage(DWORD page);
void RefreshProfileLabel();
void DrawGenDescPanel();
void RestoreGeneradorSurfaces();
// The stat pair of the class table for a panel row's or a record value's pair
// number; 0 when the table has no such class or pair.
int ChosenStatBase(int pair);

// ---- Animation slots and their attributes ------------------------------------------------------

constexpr int kAnimSlotCount = 55;
// The 55 animation names of an animation set in slot order (slot 39 repeats
// slot 31); the table is the world's (world/entity.h, defined in sys_entity).
// -- The program: a constant table --
extern const char* const EntityAnimNames[kAnimSlotCount];
// Slots of the turn animations.
constexpr int kAnimTurnLeft = 9, kAnimTurnRight = 10;

struct AnimAttrib {
    BYTE used = 0;                 // the section's first line held a word
    std::int32_t value1 = 0, value2 = 0, value3 = 0;
    DWORD switch1 = 0, switch2 = 0;
};
// -- The program: read at start-up (LoadAnimsAtribs), nothing to free --
// One record per animation slot, from "DATA\CONFIG\animsatribs.txt".
extern AnimAttrib AnimAttribs[kAnimSlotCount];
// Reads the table (zeroed first; a missing file leaves every record unused).
void LoadAnimsAtribs();

// ---- Model sets ------------------------------------------------------------------------------

struct ModelAnimSet {
    char* name = nullptr;                       // heap, or null
    SKINNEDCOMPLEX* lod[3] = {};                // the bodies; lod[0] set: the set is loaded
    COMPLEX* head = nullptr;                    // the small head model, or null
    ANIMATION* anims[kAnimSlotCount] = {};      // shared animations by slot (filled on first use)
    BYTE animsLoaded = 0;
};

// The clothes choices of one model set: per list the layer images (null: none).
struct AspectClothes {
    DWORD count1 = 0, current1 = 0;
    bmp** list1 = nullptr;
    DWORD count2 = 0, current2 = 0;
    bmp** list2 = nullptr;
};

// Empties a set and names it; 1, or 0 when either is null.
int InitModelAnimSet(const char* name, ModelAnimSet* set);
// True when the set's level-0 body is loaded (false for null).
bool IsModelAnimSetLoaded(const ModelAnimSet* set);
// Loads a player model set's head and three bodies from the generator's model
// folder; a missing file ends the game (texts 6 and 14). With showProgress the
// loading screen shows the progress of set index of count.
void LoadHeadModelSet(const char* name, ModelAnimSet* set, int index, int count, bool showProgress);
// Deletes a set's models and frees its name (the record stays usable).
void FreeModelAnimSet(ModelAnimSet* set);

// -- The program: loaded at start-up, freed by FreeModelosMendas (the men's
// with FaceCamera and FigureModel) and FreeModelosPibas, both in ShutdownKernel --
// Men's and women's model sets (from [PRESOS] of HGen.INI, [PRESAS] of MGen.INI)
// with their clothes choices; entry i of both arrays belongs together.
extern ModelAnimSet* ModelosH;
extern DWORD ModelosHCount;
extern AspectClothes* AspectsH;
extern ModelAnimSet* ModelosM;
extern DWORD ModelosMCount;
extern AspectClothes* AspectsM;

// The head camera "Cabezas" of the model sets, shared with the room world
// while the main game runs (null until the men's list is loaded).
extern CAMERA* FaceCamera;
// The figure model the animations are prepared for (null until loaded).
extern COMPLEX* FigureModel;

// ---- Face layers and palettes (TFF packs) ------------------------------------------------------

constexpr int kHairPalettes = 41;
// -- The program: loaded at start-up, nothing frees them (they go with the program) --
extern bmp GamasPelos[kHairPalettes];
extern Componente PelosMendas[7], PelosPibas[7], CejasMendas[5], CejasPibas[6], BarbasMendas[7], Maquillaje[8];

// The seven packs then the face bases; a pack that does not load ends the game
// (its name as title, text 30). True.
bool LoadGeneradorTFF();
// Each loads one pack of "DATA\Generador de Personajes\Datos\"; false when it
// cannot be opened or is cut short (nothing of a broken pack is kept).
bool LoadGamasPelosTFF();
bool LoadPelosMendasTFF();
bool LoadPelosPibasTFF();
bool LoadCejasMendasTFF();
bool LoadCejasPibasTFF();
bool LoadBarbasMendasTFF();
bool LoadMaquillajeTFF();
// Reads a layer pack held in memory into slots 0 .. entries - 1 of holders: the
// first entries of its table, bytesPerPixel 2 (index, alpha) or 4 (red, green,
// blue, alpha). False, with nothing stored, for a pack shorter than it says.
bool ReadTffLayerPack(const std::uint8_t* data, std::size_t size, int entries, int bytesPerPixel, Componente* holders);
// Reads a palette pack in memory into up to kHairPalettes images of 256 x 1;
// the number read, or -1 for a broken pack (nothing stored).
int ReadTffPalettePack(const std::uint8_t* data, std::size_t size, bmp* palettes);

// ---- Face bases and body layers ----------------------------------------------------------------

// -- The program: named at start-up, pixels released by ReleaseClothesImages
// (EndGenerador, ShutdownKernel); the layer arrays freed with their model
// sets (FreeModelosMendas, FreeModelosPibas) --
extern Base BaseFacesH[8];
extern Base BaseFacesM[20];
// The clothes bases by face base (named at start, loaded when first composed).
extern bmp CapasH0[8];
extern bmp CapasM0[20];
// The clothes layers of lists 1 and 2 (heap arrays, with their counts).
extern bmp* CapasH1;
extern DWORD CapasH1Count;
extern bmp* CapasH2;
extern DWORD CapasH2Count;
extern bmp* CapasM1;
extern DWORD CapasM1Count;
extern bmp* CapasM2;
extern DWORD CapasM2Count;

// The face bases of men (Cara1..8.bmp) and women (BaseW1..20.bmp); a missing one
// ends the game (its path as title, text 30).
void LoadBaseFaces();
void LoadBaseWFaces();
// LoadCapasHombre then LoadCapasMujer; true.
bool LoadBaseLayerImages();
bool LoadCapasHombre();
bool LoadCapasMujer();
// The body folders of the search path; false when one cannot be added.
bool AddGeneratorBodyPaths();
void RemoveGeneratorBodyPaths();
// The women's and the men's model-set lists; true (a missing camera or
// figure model ends the game).
bool CargarListaPresas();
bool CargarModelosMendas();
// One set's clothes choices from "Capa1_<name>" and "Capa2_<name>".
bool ReadHGenLayers(const char* name, AspectClothes* aspect);
bool ReadMGenLayers(const char* name, AspectClothes* aspect);
// Free the men's (with the figure model and the face camera) or the women's lists.
void FreeModelosMendas();
void FreeModelosPibas();

// ---- Character appearance ----------------------------------------------------------------------

constexpr int kAspectSize = 11;
// Byte 8 of a special aspect (byte 9 then names a bot model set).
constexpr BYTE kSpecialAspect = 255;
// Clothes bytes from this value on name a layer of the trajes ini.
constexpr BYTE kTrajesClothes = 200;

// Checks and corrects an aspect in place; a corrected aspect is reported on the
// console. A null aspect ends the game. False when something was corrected.
bool ValidateAspect(BYTE* aspect);
// A new dressed clone of the aspect's body for level lod (0..2), added to no
// world; world (null: BrenmoorWorld) holds the composed textures. Null for a
// null aspect or a level outside 0..2.
COMPLEX* CreateHeadFromAspect(BYTE* aspect, int lod, WORLD* world = nullptr);
// The undressed body of a special aspect (a bot model set's, or without bots the player set's).
COMPLEX* CreateSpecialAspectHead(BYTE* aspect, int lod);
// Makes sure the aspect's face and clothes textures exist in world's library
// and puts them on model in place of "Cara" and "Ropa".
void DressHeadFromAspect(const BYTE* aspect, COMPLEX* model, WORLD* world);
// The face and clothes texture names of an aspect (buffers of 64 bytes).
void AspectFaceName(const BYTE* aspect, char* name);
void AspectClothesName(const BYTE* aspect, char* name);
// The model set of a valid aspect (a bot set for a special one); null when none.
ModelAnimSet* AspectModelSet(const BYTE* aspect);
// The small head model of an aspect, dressed from BrenmoorWorld's library and
// added to BrenmoorWorld (grey, not drawn by the complex pass); null when its set has no head.
COMPLEX* CreateAspectHeadModel(const BYTE* aspect);
// Gives a player's actor the head model of its entity's aspect
// (CreateAspectHeadModel), replacing one it held; a null actor or an actor
// without entity is only logged.
void AddPlayerHead(PlayerCom* actor);
// Re-dresses a character with new clothes bytes: the aspect's bytes 8 and 9
// change and the clothes texture is replaced in each of the models given.
void ChangeAspectClothes(BYTE* aspect, BYTE clothes1, BYTE clothes2, COMPLEX* const* models, int modelCount);
// The same for an entity: its three level models (a character) or its one
// model, and its actor's head model.
void ChangePlayerClothes(ENTITY* entity, BYTE clothes1, BYTE clothes2);
// Game packet 159: the own entity's aspect with new clothes bytes 8 and 9, and
// "ChangeAspect sent" on the console; nothing when they are already worn, when
// there is no own entity, or for a value that is not a byte (logged).
void SendChangeAspect(int trousers, int shirt);
// Drops the clothes-image uses of an aspect (when its character is deleted).
void ReleaseAspectImages(const BYTE* aspect);
// With MantenerCapas: frees clothes images unused for five minutes.
void ReleaseIdleClothesImages();
// Frees the pixels of every clothes image.
void ReleaseClothesImages();

// ---- Bots, animation sets and name labels -----------------------------------------------------

// -- One game: the bot sets replaced by the next BOTSINFO; they and the action
// bots are freed only by FreeBotModels (ShutdownKernel) --
// The bot model sets named by the server's NPC information, and the eight action bots.
extern ModelAnimSet* BotModelSets;
extern DWORD BotModelSetCount;
constexpr int kActionBotCount = 8;
extern ModelAnimSet ActionBotSets[kActionBotCount];

// Loads a bot model set from "DATA\BOTS\": a missing head is a warning, a
// missing body ends the game (texts 6 and 14).
void LoadBotModel(const char* name, ModelAnimSet* set, int index, int count, bool showProgress);
void LoadActionBotModels();
void FreeBotModels();
// Gives a mob's or vendor's actor the head of its NPC type's model set as its
// model; no head ends the game.
void CreateHeadModel(PlayerCom* actor);
// CreateHeadModel's work for the NPC's model set: a clone of its head added to
// BrenmoorWorld, grey and not drawn by the complex pass. A set without a head
// gives null with a log line naming who: the set's name comes from the
// server, so a missing head does not end the game.
COMPLEX* CreateSetHeadModel(ModelAnimSet* set, const char* who);
// The set's 55 animation slots, loaded on first use; null for a null or unnamed set.
ANIMATION** GetModelAnimSet(ModelAnimSet* set);
// The animation slots of men's (male) or women's model set index; null when there is none.
ANIMATION** GetAspectAnimSet(int index, bool male);
// Fills 55 slots with the shared animations; the number loaded.
int LoadModelAnimations(const char* name, ANIMATION** slots);
// The animation of a slot from ModelWorld, loaded from "DATA\ANIMACIONES\" on first use; null when missing.
ANIMATION* LoadAnimationModel(const char* name, int slot);
// The entity code's turn preparation, run once after a set's animations are
// loaded: builds its turn-angle table from the left turn unless it has one, and
// strips the root rotation from both turns. Null: nothing. A program-long
// hook, nothing to free.
extern void (*PrepareTurnAnimations)(ANIMATION* turnLeft, ANIMATION* turnRight);

