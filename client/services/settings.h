#pragma once
// The client's settings as every floor reads them. The kernel's config module
// reads them from the client ini and the engine ini and applies each to the
// module it steers; the rest of the client only reads them.

#include <cstdint>

#include "platform/types.h"

// ---- The program: read at start-up and by the options screen (config),
// nothing to free ----
extern int Windowed;              // 0: the client runs full screen ("WindowMode" is read but not honoured)
extern BYTE AlternativeDepth;     // engine ini ALTERNATIVE_DEPTH: depth meshes instead of depth images
extern int MemoryMode;            // engine ini LOW_MEMORY: 2, else 0
extern int GameLOD;               // characters' level of detail 0..2
extern int GenLOD;                // the character generator's model level 0..2
extern int InfoModelLOD;          // the character choice's models level 0..2
extern int LodLimits[6];          // near and far distance of levels 0, 1 and 2
extern std::uint32_t ModelLoadFlags;  // 0x800 with mip-mapping
extern BYTE EntityShadowsOn;      // [3DFlags] Sombras
extern BYTE SombraTextos;         // shadows of printed texts
extern BYTE MantenerCapas;        // released clothes images keep their pixels
extern BYTE Musica, FX, Ambiente; // the three sound switches
extern int NewsId;                // the last news shown
extern std::uint32_t ClientPort;  // local UDP port of the connections (0 any)
extern char ForceLogin[32];       // account of the menu's forced login
extern char ForcePassword[32];    // its password: kept in memory only, never logged or shown

// ---- The client ini: read and written by the config module, the options screen, the login screen ----

constexpr char kDefaultIni[] = "DATA\\CONFIG\\Default.INI";
// The client ini's path: BaseDir + "Vornhal.INI" (in the working folder while BaseDir is empty).
const char* ClientIni();
// A number as atoi reads it (blanks, a sign, the leading digits), held to the int range.
int ToInt(const char* text);
// A number from the client ini, or from Default.INI with fromDefaults; "6" when
// the key is missing; 0 for a null section or key.
int ReadIniInt(const char* section, const char* key, bool fromDefaults);
// Writes a number or a text into the client ini (nothing for a null argument).
void WriteIniInt(const char* section, const char* key, int value);
void WriteIniString(const char* section, const char* key, const char* text);
