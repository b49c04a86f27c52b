#include "client/services/settings.h"

int Windowed = 0;
BYTE AlternativeDepth = 0;
int MemoryMode = 0;
int GameLOD = 0;
int GenLOD = 0;
int InfoModelLOD = 0;
int LodLimits[6] = {600, 1500, 300, 1000, 0, 1000};
std::uint32_t ModelLoadFlags = 0x800;
BYTE EntityShadowsOn = 1;
BYTE SombraTextos = 1;
BYTE MantenerCapas = 1;
BYTE Musica = 1, FX = 1, Ambiente = 1;
int NewsId = 0;
std::uint32_t ClientPort = 0;
char ForceLogin[32] = "";
char ForcePassword[32] = "";
