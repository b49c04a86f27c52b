/*
 * Holds the settings' starting values and reads and writes the ini files behind them. Reads fetch
 * a text and turn it into a number with ToInt, from the default ini or the client ini; writes go
 * only to the client ini. ClientIni rebuilds its path at each call, so a change of BaseDir takes
 * effect at the next access.
 */
#include "client/services/settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

#include "client/services/Program.h"
#include "platform/profile.h"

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

// ---- The client ini ----

const char* ClientIni() {
    static char path[sizeof BaseDir + 16];  // BaseDir and the file name
    std::snprintf(path, sizeof path, "%s%s", BaseDir[0] ? BaseDir : ".\\", "Vornhal.INI");
    return path;
}

int ToInt(const char* text) {
    if (!text) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    // The value is held at one above INT_MAX, so that "-2147483648" survives the change of sign. A
    // positive "99999999999" stops at 2147483648 and the final clamp brings it to 2147483647.
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        value = std::min(value * 10 + (*text - '0'), static_cast<long long>(INT_MAX) + 1);
    if (negative) value = -value;
    return static_cast<int>(std::clamp(value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

int ReadIniInt(const char* section, const char* key, bool fromDefaults) {
    if (!section || !key) return 0;
    char value[32];
    GetPrivateProfileStringA(section, key, "6", value, sizeof value, fromDefaults ? kDefaultIni : ClientIni());
    return ToInt(value);
}

void WriteIniInt(const char* section, const char* key, int value) {
    if (!section || !key) return;
    WritePrivateProfileStringA(section, key, std::to_string(value).c_str(), ClientIni());
}

void WriteIniString(const char* section, const char* key, const char* text) {
    if (!section || !key || !text) return;
    WritePrivateProfileStringA(section, key, text, ClientIni());
}
