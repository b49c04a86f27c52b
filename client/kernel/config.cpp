// The client's settings.

#include "client/kernel/config.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/windows/GameSound.h"
#include "client/gameplay/Relations.h"
#include "client/windows/SoundEnv.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/services/log.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/CustomWin.h"
#include "client/net/GameNetwork.h"
#include "client/windows/ChatWindow.h"
#include "client/world/entity.h"
#include "client/world/fading.h"
#include "client/world/zone.h"
#include "client/windows/GameWinId.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/profile.h"

std::string FKeyMacros[kFKeyMacroCount];

namespace {

// A number as atoi reads it (blanks, a sign, the leading digits), held to the int range.
int ToInt(const char* text) {
    if (!text) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        value = std::min(value * 10 + (*text - '0'), static_cast<long long>(INT_MAX) + 1);
    if (negative) value = -value;
    return static_cast<int>(std::clamp(value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

bool Is(const char* a, const char* b) { return EqualsNoCase(a, b) != 0; }

// A value in [low, high] as it is; outside, the fallback, logged.
int Checked(const char* key, int value, int low, int high, int fallback) {
    if (value >= low && value <= high) return value;
    ClientDebugLog("#dSetting #a%s = %d out of %d..%d, taken as %d", key, value, low, high, fallback);
    return fallback;
}

// A level or amount: brought to the nearest end of its range.
int Held(const char* key, int value, int low, int high) {
    return Checked(key, value, low, high, std::clamp(value, low, high));
}

void SetBit(DWORD& word, int bit, bool on) {
    if (on)
        word |= 1u << bit;
    else
        word &= ~(1u << bit);
}

void SetGameFlag(const char* key, int value) {
    if (Is(key, "WindowMode")) {
        Windowed = 0;
    } else if (Is(key, "UncompressImageBySector")) {
        ImageLoadMode = value ? 2 : 1;
    } else if (Is(key, "UncompressZBufferBySector")) {
        DepthLoadMode = value ? 2 : 1;
    } else if (Is(key, "ProgressiveLoad")) {
        if (value != -1) ImageLoadMode = DepthLoadMode = value ? 2 : 1;
    } else if (Is(key, "Log")) {
        // On switches the debug logs on; 0 leaves them as they are (off from the start).
        if (value != 0) SetDebugLog(true);
    } else if (Is(key, "ChatMode")) {
        ChatMode = static_cast<BYTE>(Checked(key, value & 0xFF, 0, 5, 0));
    } else if (Is(key, "ChatIgnore")) {
        ChatIgnore = static_cast<BYTE>(value);
    } else if (Is(key, "EventIgnore")) {
        EventIgnore = static_cast<BYTE>(value);
    }
}

void Set3DFlag(const char* key, int value) {
    RENDER* render = CurrentRender;
    DWORD caps = render ? render->caps : 0;
    if (Is(key, "Dithering")) {
        SetBit(caps, 2, value != 0);
    } else if (Is(key, "PerspectCorrect")) {
        SetBit(caps, 1, value != 0);
    } else if (Is(key, "MipMapping")) {
        if (value >= 0 && value <= 2) {
            SetBit(caps, 10, value != 0);
            SetBit(caps, 12, value == 2);
            ModelLoadFlags = value ? 0x800 : 0;
        } else {
            ClientDebugLog("#dSetting #aMipMapping = %d unknown, left as it was", value);
        }
    } else if (Is(key, "BilinearFiltering")) {
        SetBit(caps, 6, value != 0);
        SetBit(caps, 7, value != 0);
    } else if (Is(key, "GameLOD")) {
        const int level = Held(key, value, 0, 2);
        if (level != GameLOD) {
            GameLOD = level;
            SetEntitiesLod(level);
        }
    } else if (Is(key, "GenLOD")) {
        GenLOD = Held(key, value, 0, 2);
    } else if (Is(key, "InfoModelLOD")) {
        InfoModelLOD = Held(key, value, 0, 2);
    } else if (Is(key, "Sombras")) {
        EntityShadowsOn = value != 0;
        ShowEntityShadows(EntityShadowsOn);
    } else if (Is(key, "LevelZBuffer")) {
        if (AlternativeDepth) SetVectorizeQuality(7 - Held(key, value, 0, 6));
    }
    if (render) {
        render->SetupRender(caps);
        render->PutConfigure();
    }
}

void Set2DFlag(const char* key, int value) {
    if (Is(key, "Trans2D")) {
        Trans2D = value != 0;
    } else if (Is(key, "SombraTextos")) {
        SombraTextos = value != 0;
    } else if (Is(key, "AllowFade")) {
        if (value)
            EnableFading();
        else
            DisableFading();
    } else if (Is(key, "MantenerCapas")) {
        MantenerCapas = value != 0;
    }
}

void SetSoundFlag(const char* key, int value) {
    if (Is(key, "Musica")) {
        Musica = value != 0;
        if (Musica)
            InitGameSound();
        else
            StopCDMusic();
    } else if (Is(key, "FX")) {
        FX = value != 0;
        if (FX) {
            InitGameSound();
            if (NetState == NETSTATE_NORMAL) LoadInterfaceSounds();
        } else {
            FreeSoundGlue();
        }
    } else if (Is(key, "Ambiente")) {
        Ambiente = value != 0;
        if (Ambiente) {
            InitGameSound();
            InitSoundEnv();
            if (NetState == NETSTATE_NORMAL && GetCurZoneName()) PlayAmbientEnv(GetCurZoneName());
        } else {
            StopSoundEnv();
        }
    }
}

void SetEditorFlag(const char* key, int value) {
    if (Is(key, "newsid")) {
        NewsId = value;
        ClientDebugLog("Read NewsID from news.txt file");
    } else if (Is(key, "InitEditor")) {
        game_status = MENU;
    }
}

void SetLoginServerFlag(const char* key, int value) {
    if (Is(key, "ClientPort")) ClientPort = static_cast<std::uint32_t>(Checked(key, value, 0, 65535, 0));
}

// Copies a text into a fixed buffer, cut to fit.
template <std::size_t N>
void CopyInto(char (&to)[N], const char* text) {
    std::snprintf(to, N, "%s", text ? text : "");
}

enum class Kind { Number, Text, Limit };
struct SettingKey {
    const char* section;
    const char* key;
    const char* defaultValue;
    Kind kind;
};

// Every key ReadAllSettings reads, in its order ("WindowMode" and "LastLogin"
// are read by the start-up and the login screen themselves).
constexpr SettingKey kSettings[] = {
    {"GameFlags", "UncompressImageBySector", "0", Kind::Number},
    {"GameFlags", "UncompressZBufferBySector", "0", Kind::Number},
    {"GameFlags", "ProgressiveLoad", "-1", Kind::Number},
    {"GameFlags", "Log", "0", Kind::Number},
    {"GameFlags", "ChatMode", "0", Kind::Number},
    {"GameFlags", "ChatModeNick", "", Kind::Text},
    {"GameFlags", "ChatIgnore", "0", Kind::Number},
    {"GameFlags", "EventIgnore", "0", Kind::Number},
    {"3DFlags", "Dithering", "1", Kind::Number},
    {"3DFlags", "PerspectCorrect", "1", Kind::Number},
    {"3DFlags", "MipMapping", "1", Kind::Number},
    {"3DFlags", "BilinearFiltering", "1", Kind::Number},
    {"3DFlags", "GameLOD", "0", Kind::Number},
    {"3DFlags", "HIGH_LIMIT_1", "600", Kind::Limit},
    {"3DFlags", "HIGH_LIMIT_2", "1500", Kind::Limit},
    {"3DFlags", "MEDIUM_LIMIT_1", "300", Kind::Limit},
    {"3DFlags", "MEDIUM_LIMIT_2", "1000", Kind::Limit},
    {"3DFlags", "LOW_LIMIT_1", "0", Kind::Limit},
    {"3DFlags", "LOW_LIMIT_2", "1000", Kind::Limit},
    {"3DFlags", "GenLOD", "0", Kind::Number},
    {"3DFlags", "InfoModelLOD", "0", Kind::Number},
    {"3DFlags", "Sombras", "1", Kind::Number},
    {"3DFlags", "Transparencias3D", "1", Kind::Number},
    {"3DFlags", "LevelZBuffer", "6", Kind::Number},
    {"2DFlags", "Trans2D", "1", Kind::Number},
    {"2DFlags", "SombraTextos", "1", Kind::Number},
    {"2DFlags", "AllowFade", "1", Kind::Number},
    {"2DFlags", "MantenerCapas", "1", Kind::Number},
    {"SoundFlags", "Musica", "1", Kind::Number},
    {"SoundFlags", "FX", "1", Kind::Number},
    {"SoundFlags", "Ambiente", "1", Kind::Number},
    {"EditorFlags", "newsid", "0", Kind::Number},
    {"EditorFlags", "BoxPrefijo", "Box_", Kind::Text},
    {"EditorFlags", "InitEditor", "0", Kind::Number},
    {"LoginServer", "ClientPort", "0", Kind::Number},
    {"LoginServer", "ForceLogin", "", Kind::Text},
    {"LoginServer", "ForcePassword", "", Kind::Text},
};

// Slot of an F-key name ("F1".."F12" → 0..11, "SF1".."SF12" → 12..23), -1 otherwise.
int FKeySlot(const char* key) {
    if (!key) return -1;
    int base = 0;
    if (LowerCaseCp1252(static_cast<unsigned char>(key[0])) == 's') {
        base = 12;
        ++key;
    }
    if (LowerCaseCp1252(static_cast<unsigned char>(key[0])) != 'f') return -1;
    ++key;
    int n = 0;
    for (int digits = 0; *key; ++key, ++digits) {
        if (!std::isdigit(static_cast<unsigned char>(*key)) || digits == 2) return -1;
        n = n * 10 + (*key - '0');
    }
    return n >= 1 && n <= 12 ? base + n - 1 : -1;
}

// "F%d" or "SF%d" of a slot.
std::string FKeyName(int slot) {
    return (slot >= 12 ? "SF" : "F") + std::to_string(slot % 12 + 1);
}

}  // namespace

const char* ClientIni() {
    static char path[sizeof BaseDir + 16];
    std::snprintf(path, sizeof path, "%s%s", BaseDir[0] ? BaseDir : ".\\", "Vornhal.INI");
    return path;
}

void ReadSetting(const char* section, const char* key, const char* defaultValue, bool isText) {
    if (!section || !key || !defaultValue) return;
    char value[32];
    GetPrivateProfileStringA(section, key, defaultValue, value, sizeof value, ClientIni());
    if (isText)
        SetStringSetting(section, key, value);
    else
        ApplySetting(section, key, ToInt(value));
}

void ApplySetting(const char* section, const char* key, int value) {
    if (!section || !key) return;
    if (Is(section, "GameFlags"))
        SetGameFlag(key, value);
    else if (Is(section, "3DFlags"))
        Set3DFlag(key, value);
    else if (Is(section, "2DFlags"))
        Set2DFlag(key, value);
    else if (Is(section, "SoundFlags"))
        SetSoundFlag(key, value);
    else if (Is(section, "EditorFlags"))
        SetEditorFlag(key, value);
    else if (Is(section, "LoginServer"))
        SetLoginServerFlag(key, value);
}

void SetStringSetting(const char* section, const char* key, const char* text) {
    if (!section || !key || !text) return;
    if (Is(section, "GameFlags") && Is(key, "ChatModeNick")) {
        if (*text) CopyInto(ChatModeNick, text);
    } else if (Is(section, "LoginServer") && Is(key, "ForceLogin")) {
        CopyInto(ForceLogin, text);
    } else if (Is(section, "LoginServer") && Is(key, "ForcePassword")) {
        CopyInto(ForcePassword, text);
    }
}

void ReadAllSettings() {
    int limit = 0;
    for (const SettingKey& s : kSettings) {
        if (s.kind == Kind::Limit) {
            char value[16];
            GetPrivateProfileStringA(s.section, s.key, s.defaultValue, value, sizeof value, ClientIni());
            LodLimits[limit++] = ToInt(value);
        } else {
            ReadSetting(s.section, s.key, s.defaultValue, s.kind == Kind::Text);
        }
    }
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

void LoadLastLogin() {
    char name[16];
    GetPrivateProfileStringA("GameFlags", "LastLogin", "", name, sizeof name, ClientIni());
    SetLoginName(name);
}

void SaveLastLogin() {
    const char* name = GetLoginName();
    if (name && *name) WriteIniString("GameFlags", "LastLogin", name);
}

void ReadQuillonIni(const char* name) {
    char value[16];
    GetPrivateProfileStringA("FLAGS", "ALTERNATIVE_DEPTH", "0", value, sizeof value, name);
    AlternativeDepth = ToInt(value) != 0;
    if (AlternativeDepth) {
        CreateDirectoryA("GFX", nullptr);
        CreateDirectoryA("GFX\\VCR", nullptr);
    }
    GetPrivateProfileStringA("FLAGS", "LOW_MEMORY", "0", value, sizeof value, name);
    MemoryMode = ToInt(value) != 0 ? 2 : 0;
    TextureShift = MemoryMode;
}

// ---- F-key chat macros -----------------------------------------------------------------------------

void LoadAcceleratorKeys() {
    for (int slot = 0; slot < kFKeyMacroCount; ++slot) {
        char text[kFKeyMacroMax + 1];
        const std::string key = FKeyName(slot);
        GetPrivateProfileStringA("StringAcc", key.c_str(), "", text, sizeof text, kAcceleratorIni);
        if (*text) AccelKeySlot(key.c_str(), text);
    }
}

int AccelKeySlot(const char* key, const char* text) {
    const int slot = FKeySlot(key);
    if (slot < 0 || !text) return 0;
    FKeyMacros[slot].assign(text, std::min(std::strlen(text), kFKeyMacroMax));
    return 1;
}

void WriteAcceleratorKey(const char* key, const char* text) {
    if (!key || !text) return;
    WritePrivateProfileStringA("StringAcc", key, text, kAcceleratorIni);
}

void ListAcceleratorKeys() {
    for (int slot = 0; slot < kFKeyMacroCount; ++slot) {
        if (FKeyMacros[slot].empty()) continue;
        ChatPrintf(0, slot < 12 ? "F%d - %s" : "Shift F%d - %s", slot % 12 + 1, FKeyMacros[slot].c_str());
    }
}

void SaveAcceleratorKeys() {
    for (int slot = 0; slot < kFKeyMacroCount; ++slot)
        if (!FKeyMacros[slot].empty()) WriteAcceleratorKey(FKeyName(slot).c_str(), FKeyMacros[slot].c_str());
}

const char* GetFKeyMacro() {
    for (int n = 0; n < 12; ++n) {
        if (!KeyHit[VK_F1 + n]) continue;
        KeyHit[VK_F1 + n] = 0;
        const bool shift = KeyDown[VK_SHIFT] || KeyDown[VK_LSHIFT] || KeyDown[VK_RSHIFT];
        if (FindWin(kMoneyAmountWin) || FindWin(kAmountWin)) return nullptr;
        const std::string& macro = FKeyMacros[n + (shift ? 12 : 0)];
        return macro.empty() ? nullptr : macro.c_str();
    }
    return nullptr;
}

int ApplyFKeyMacro() {
    if (!IsTextInputActive()) return 0;
    const char* macro = GetFKeyMacro();
    if (!macro) return 0;
    SetInputText(macro);
    return 1;
}
