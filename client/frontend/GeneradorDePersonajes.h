#pragma once
// The character generator. Until it is built this module holds what the input
// focus and the toolkit's list of clothes use.

#include "client/toolkit/InputManage.h"
#include "platform/types.h"

class CAMERA;

// 0 the physical page, 1 the description page.
extern DWORD GeneradorPage;
// The generator's one field: the character's name.
extern InputManage GeneradorNameField;

// Sends the player's appearance with new trousers and shirt bytes; nothing when unchanged.
void SendChangeAspect(int trousers, int shirt);

// The character generator's screen (game_status GENERADOR): a seam that goes back to the main menu.
extern BYTE EndGeneradorFlag;
int InitGeneradorDePersonajes();
int FrameGenerador();
int EndGenerador();

// The generator's start-up data. Seams until the generator is built: each
// answers success without reading anything.
// The hair, brow, beard and make-up palettes (.TFF) with the face bases.
void LoadGeneradorTFF();
// The base face and body images.
void LoadBaseLayerImages();
// The body folders of the search path, the prey list and the male models: false is fatal.
bool AddGeneratorBodyPaths();
bool CargarListaPresas();
bool CargarModelosMendas();
void RemoveGeneratorBodyPaths();
// Frees the male and the female model sets.
void FreeModelosMendas();
void FreeModelosPibas();
// The animation attribute table of "DATA\CONFIG\animsatribs.txt".
void LoadAnimsAtribs();
// The head camera "Cabezas" of the model sets, shared with the room world
// while the main game runs (null until the model sets are built).
extern CAMERA* FaceCamera;
