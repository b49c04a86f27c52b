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
#include "client/gameplay/GameSound.h"
#include "client/gameplay/Relations.h"
#include "client/gameplay/SoundEnv.h"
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

namespace {

// Loads the client's settings and puts each into effect as it is read, by setting a global or
// calling the module concerned. ReadAllSettings walks kSettings from top to bottom; number and
// text rows go through ReadSetting, which hands them to ApplySetting or SetStringSetting, while
// limit rows go straight into LodLimits. ApplySetting picks a helper by section, and the helper
// picks the effect by key; a name that matches nothing changes nothing. ReadQuillonIni handles the
// engine's two flags separately, and the depth flag it sets decides whether LevelZBuffer has any
// effect.
bool Is(const char* a, const char* b) { return EqualsNoCase(a, b) != 0; }

// A value in [low, high] as it is; outside, the fallback, logged.
int Checked(const char* key, int value, int low, int high, int fallback) {
    if (value >= low && value <= high) return value;
    ClientDebugLog("#dSetting #a%s = %d out of %d..%d, taken as %d", key, value, low, high, fallback);
    return fallback;
}

// A level or amount: brought to the nearest end of its range.
int Held(const char* key, int value, int low, int high) {
    // The clamped value serves as the fallback, so only a value out of range is logged and
    // changed: with a range of 0 to 6, 9 is logged and becomes 6, while 3 passes silently.
    return Checked(key, value, low, high, std::clamp(value, low, high));
}

// Changes the one bit and keeps the rest of the word, so several settings can share the same caps.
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
        // The table puts this key after the two sector keys, so 0 or 1 here overrides both of
        // them, while the default -1 keeps what they chose.
        if (value != -1) ImageLoadMode = DepthLoadMode = value ? 2 : 1;
    } else if (Is(key, "Log")) {
        // On switches the debug logs on; 0 leaves them as they are (off from the start).
        if (value != 0) SetDebugLog(true);
    } else if (Is(key, "ChatMode")) {
        // The mask comes before the range check: -1 turns into 255, falls outside 0 to 5 and ends
        // as mode 0.
        ChatMode = static_cast<BYTE>(Checked(key, value & 0xFF, 0, 5, 0));
    } else if (Is(key, "ChatIgnore")) {
        ChatIgnore = static_cast<BYTE>(value);
    } else if (Is(key, "EventIgnore")) {
        EventIgnore = static_cast<BYTE>(value);
    }
}

void Set3DFlag(const char* key, int value) {
    RENDER* render = CurrentRender;
    // Starts from the renderer's present caps so that a key alters only its own bits. Without a
    // renderer the bits are worked out on 0 and dropped, though the globals set below still take
    // effect.
    DWORD caps = render ? render->caps : 0;
    if (Is(key, "Dithering")) {
        SetBit(caps, 2, value != 0);
    } else if (Is(key, "PerspectCorrect")) {
        SetBit(caps, 1, value != 0);
    } else if (Is(key, "MipMapping")) {
        if (value >= 0 && value <= 2) {
            // Bit 10 is set for levels 1 and 2, bit 12 for level 2 alone. Going from 2 to 1
            // therefore clears bit 12 and leaves bit 10 set.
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
        // The entities are told only when the level really changes, so applying the same level
        // again costs nothing.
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
        // The scale is turned round: setting 0 gives quality 7 and setting 6 gives quality 1.
        // AlternativeDepth must already be set when this key is applied, or the value is ignored.
        if (AlternativeDepth) SetVectorizeQuality(7 - Held(key, value, 0, 6));
    }
    // Runs after whichever key was given, even one that left the caps alone, so each 3D setting
    // applied while a renderer exists sets it up again.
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
            // Interface sounds are loaded here only in the normal network state; in other states
            // switching FX on just starts the sound system.
            if (NetState == NETSTATE_NORMAL) LoadInterfaceSounds();
        } else {
            FreeSoundGlue();
        }
    } else if (Is(key, "Ambiente")) {
        Ambiente = value != 0;
        if (Ambiente) {
            InitGameSound();
            InitSoundEnv();
            // Ambient sound can start at once only when a zone has a name to look up, so both the
            // network state and the name are tested first.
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
    // A port out of range becomes 0 instead of the nearest end: 70000 is logged and taken as 0,
    // not 65535.
    if (Is(key, "ClientPort")) ClientPort = static_cast<std::uint32_t>(Checked(key, value, 0, 65535, 0));
}

// Copies a text into a fixed buffer, cut to fit.
template <std::size_t N>
void CopyInto(char (&to)[N], const char* text) {
    // The text is passed as an argument, so a percent sign in it is copied literally. The result
    // always ends in a zero, with at most N - 1 characters kept, and null gives an empty text.
    std::snprintf(to, N, "%s", text ? text : "");
}

// Number is converted and applied, Text is passed on as read, and Limit is converted and stored by
// position.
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

}  // namespace

void ReadSetting(const char* section, const char* key, const char* defaultValue, bool isText) {
    if (!section || !key || !defaultValue) return;
    char value[32];
    // A key that is absent yields defaultValue, which then takes the same path as a value from the
    // file.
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
        // An empty nick leaves the present one standing, unlike the two login texts below, where
        // an empty text clears the buffer.
        if (*text) CopyInto(ChatModeNick, text);
    } else if (Is(section, "LoginServer") && Is(key, "ForceLogin")) {
        CopyInto(ForceLogin, text);
    } else if (Is(section, "LoginServer") && Is(key, "ForcePassword")) {
        CopyInto(ForcePassword, text);
    }
}

void ReadAllSettings() {
    // Counts limit rows only, so their order in the table fixes their index: HIGH_LIMIT_1 lands in
    // element 0, MEDIUM_LIMIT_1 in 2 and LOW_LIMIT_2 in 5. Moving or inserting such a row shifts
    // the ones after it.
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

void ReadQuillonIni(const char* name) {
    char value[16];
    GetPrivateProfileStringA("FLAGS", "ALTERNATIVE_DEPTH", "0", value, sizeof value, name);
    AlternativeDepth = ToInt(value) != 0;
    if (AlternativeDepth) {
        // The parent comes first because CreateDirectoryA makes only the last part of a path. The
        // results are ignored, so folders that already exist do no harm.
        CreateDirectoryA("GFX", nullptr);
        CreateDirectoryA("GFX\\VCR", nullptr);
    }
    GetPrivateProfileStringA("FLAGS", "LOW_MEMORY", "0", value, sizeof value, name);
    // Any nonzero number selects mode 2, and TextureShift takes the same 0 or 2.
    MemoryMode = ToInt(value) != 0 ? 2 : 0;
    TextureShift = MemoryMode;
}
