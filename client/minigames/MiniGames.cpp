/*
 * Carries a player's choices in the board and card games to the room server and to save files. A
 * join request is checked against the game state and the room's players, then goes out through
 * callbacks given by the caller; the later HostJoined message takes its code from the shared
 * JoinedGameKind, which must be set by then. Saves are written to a temporary and renamed over the
 * slot, and both readers go through one header check before they take any field. The click
 * handlers turn button numbers into game calls, and the save panel links them to the slot files
 * through MiniGameKind and SelectedSaveSlot.
 */
#include "client/minigames/MiniGames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <strings.h>
#include <unistd.h>

#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkInterface.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/windows/ChatWindow.h"
#include "client/gameplay/Panels.h"
#include "client/toolkit/CheckButton.h"
#include "client/windows/HudPanels.h"
#include "client/windows/MessageWin.h"
#include "platform/files.h"
#include "ZRN2Library/ZRN2.h"

WORD MiniGameHostNumber = 0;
BYTE JoinedGameKind = 0;

// Code 0 is a real code (kind 4), so the mark for an unknown kind has to be 0xFF; SendHostJoined
// tests for it before sending.
BYTE MiniGameCode(BYTE kind) {
    switch (kind) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 1;
    case 4: return 0;
    default: return 0xFF;
    }
}

// The first record with the nick decides: the loop returns on it even when its table is 0 or
// 0xFFFF, so a later player of the same nick is not tried. Both outputs are written in that case
// too, and hold something useful only on true.
bool FindHostTable(const char* nick, DWORD& player, WORD& table) {
    RefreshNetPlayerIds();
    for (DWORD i = 0; i < NetPlayerIdCount; ++i) {
        const NetPlayerRecord* r = GetNetPlayerRecord(NetPlayerIds[i]);
        if (!r || strcasecmp(r->nick, nick) != 0) continue;
        const PlayerCom* actor = r->entity ? GetPlayerCom(r->entity) : nullptr;
        table = actor && actor->player ? actor->player->actionId : 0;
        player = r->id;
        return table && table != 0xFFFF;
    }
    return false;
}

void JoinOrHostMiniGame(const char* hostName, int titleText, void (*openHost)(),
                        void (*requestJoin)(DWORD host, WORD table)) {
    if (game_status != BRENMOOR) {
        ChatPrintf(0, "%s", GetText(32));
        return;
    }
    if (BoardGameOpponentSet() || CardTableHostSet()) return;
    SendStaticPosition();
    // The title is filled before the two ways part, because opening a table and asking to join one
    // both use it.
    std::snprintf(MiniGameTitle, sizeof MiniGameTitle, "%s", GetText(titleText));
    if (!hostName || !*hostName) {
        ClientDebugLog("   Sent OpenHost to Server");
        openHost();
        return;
    }
    DWORD host = 0;
    WORD table = 0;
    if (!FindHostTable(hostName, host, table)) return;
    requestJoin(host, table);
}

void SendOpenHost(BYTE code) {
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::OpenHost, {code});
    ClientDebugLog("   Sent OpenHost (%u) to Server", static_cast<unsigned>(code));
}

void SendHostJoined(WORD hostNumber) {
    const BYTE code = MiniGameCode(JoinedGameKind);
    if (code == 0xFF) return ClientDebugLog("#dERROR #aHostJoined for game kind %u not sent", JoinedGameKind);
    // The host number travels low byte first: 300 is 1 * 256 + 44 and goes out as 44, then 1.
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::HostJoined,
                    {code, static_cast<BYTE>(hostNumber & 0xFF), static_cast<BYTE>(hostNumber >> 8)});
    ClientDebugLog("Sent HostJoined (%u, %u)", static_cast<unsigned>(code), static_cast<unsigned>(hostNumber));
}

void SendCloseHost() {
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::CloseHost, {});
    ClientDebugLog("Sent CloseHost");
}

// ---- Saved games ----

const char* MiniGameSaveFolder(BYTE kind) {
    static const char* const kFolders[5] = {nullptr, "Partidas\\Ajedrez", "Partidas\\Damas", "Partidas\\Mus",
                                            "Partidas\\Poker"};
    return kind >= 1 && kind <= 4 ? kFolders[kind] : nullptr;
}

bool MiniGameSavePath(BYTE kind, int slot, char* out, std::size_t size) {
    const char* folder = MiniGameSaveFolder(kind);
    if (!out || !size) return false;
    // Emptied before the checks, so a refused kind or slot leaves an empty string and not old
    // contents. Kind 3 with slot 2 gives Partidas\Mus\slot2.game.
    out[0] = 0;
    if (!folder || slot < 0 || slot > 7) return false;
    std::snprintf(out, size, "%s\\slot%d.game", folder, slot);
    return true;
}

void MiniGameSaveDescription(const char* opponent, const char* own, char* out, std::size_t size) {
    if (!out || !size) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0, hence the 1 added. The numbers are not padded: the 5th of March at
    // 9:07 reads "5/3 9:7".
    std::string text = std::to_string(local.tm_mday) + "/" + std::to_string(local.tm_mon + 1) + " " +
                       std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min);
    if (opponent && *opponent) text.append(" - ").append(opponent);
    text.append(" - ").append(own ? own : "");
    std::snprintf(out, size, "%s", text.c_str());
}

namespace {

// A size of 0 succeeds without touching the file, which lets a save with an empty description
// pass.
bool ReadExactly(FILE* f, void* out, std::size_t size) { return !size || std::fread(out, 1, size, f) == size; }

// Opens a save and reads its header: the description length, checked
// against what the file holds.
FILE* OpenSave(const char* path, std::uint32_t& length) {
    if (!path) return nullptr;
    FILE* f = GameFileOpen(path, "rb");
    if (!f) return nullptr;
    // Stays -1 when the seek fails, and so falls under the minimum of 5 header bytes below.
    long total = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) total = std::ftell(f);
    std::rewind(f);
    BYTE header[5];
    if (total < 5 || !ReadExactly(f, header, 5)) {
        std::fclose(f);
        return nullptr;
    }
    // The length is stored low byte first: bytes 44, 1, 0, 0 give 300. The top byte is widened to
    // unsigned before its shift, since a value of 128 or more would reach the sign bit of an int.
    length = static_cast<std::uint32_t>(header[1] | header[2] << 8 | header[3] << 16) |
             static_cast<std::uint32_t>(header[4]) << 24;
    // The total is at least 5 here, so the subtraction cannot go below zero; a file of 105 bytes
    // allows a description of up to 100. On success the file stands just after the header and the
    // caller has to close it.
    if (length > static_cast<unsigned long>(total - 5)) {
        ClientDebugLog("#dERROR #aSaved game %s: a description of %u bytes in a file of %ld", path,
                       static_cast<unsigned>(length), total);
        std::fclose(f);
        return nullptr;
    }
    return f;
}

}  // namespace

bool WriteMiniGameSave(const char* path, const char* description, const void* block, std::size_t blockSize) {
    if (!path || !block) return false;
    const std::string target = path;
    const std::string temporary = target + kMiniGameSaveTemporary;
    // The game makes no folder: without its Partidas folder a save is not written.
    FILE* f = GameFileOpen(temporary.c_str(), "wb");
    if (!f) {
        ClientDebugLog("#dERROR #aSaved game %s cannot be written", path);
        return false;
    }
    const std::string text = description ? description : "";
    const auto n = static_cast<std::uint32_t>(text.size());
    const BYTE header[5] = {kMiniGameSaveVersion, static_cast<BYTE>(n), static_cast<BYTE>(n >> 8),
                            static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 24)};
    bool ok = std::fwrite(header, 1, 5, f) == 5 && std::fwrite(text.data(), 1, text.size(), f) == text.size() &&
              std::fwrite(block, 1, blockSize, f) == blockSize;
    // On the disk before it replaces the slot, and the rename on the disk
    // too: a crash leaves the old save or the new one, whole.
    ok = std::fflush(f) == 0 && ok;
    // fflush has handed the bytes to the system, and fsync then pushes them to the disk, so the
    // two cannot change places. The call stands before "&& ok" here and in the next line so that
    // it runs even after an earlier step failed.
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok ||
        !MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ClientDebugLog("#dERROR #aSaved game %s not written", path);
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

void RemoveStaleMiniGameSaves(BYTE kind) {
    for (int slot = 0; slot < 8; ++slot) {
        char path[64];
        // A kind outside 1 to 4 fails at slot 0 and ends the whole sweep. A slot file itself is
        // not touched, just the name with the temporary's ending.
        if (!MiniGameSavePath(kind, slot, path, sizeof path)) return;
        const std::string temporary = std::string(path) + kMiniGameSaveTemporary;
        if (GetFileAttributesA(temporary.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        ClientDebugLog("#dWARNING #aSaved game %s: an unfinished save removed", path);
        DeleteFileA(temporary.c_str());
    }
}

bool ReadMiniGameSave(const char* path, std::size_t maxDescription, char* description, std::size_t descriptionSize,
                      void* block, std::size_t blockSize) {
    std::uint32_t n = 0;
    FILE* f = OpenSave(path, n);
    if (!f) return false;
    if (n > maxDescription) {
        ClientDebugLog("#dERROR #aSaved game %s: description of %u bytes refused", path, static_cast<unsigned>(n));
        std::fclose(f);
        return false;
    }
    // One byte more than the description, zeroed, so that the text ends in a NUL even though the
    // file stores none.
    std::vector<char> text(n + 1, 0);
    // The block is read straight into the caller's memory, so after a false return it may be
    // partly overwritten. The description buffer is filled later and keeps its old contents on
    // failure.
    const bool ok = ReadExactly(f, text.data(), n) && ReadExactly(f, block, blockSize);
    std::fclose(f);
    if (!ok) {
        ClientDebugLog("#dERROR #aSaved game %s is shorter than its fields", path);
        return false;
    }
    if (description && descriptionSize) std::snprintf(description, descriptionSize, "%s", text.data());
    return true;
}

bool ReadMiniGameSaveDescription(const char* path, char* out, std::size_t size) {
    if (out && size) out[0] = 0;
    std::uint32_t n = 0;
    FILE* f = OpenSave(path, n);
    if (!f) return false;
    // Only what the caller can keep is read; the length was checked against the file.
    const std::size_t keep = out && size ? std::min<std::size_t>(n, size - 1) : 0;
    std::vector<char> text(keep + 1, 0);
    const bool ok = ReadExactly(f, text.data(), keep);
    std::fclose(f);
    if (!ok) return false;
    if (out && size) std::memcpy(out, text.data(), keep + 1);
    return true;
}

// ---- The mini-games' HUD bars (panels 5 and 6) and the save and load panel (7) ----

void BoardBarClick(SlidePanel* p, int button) {
    switch (button) {
    case 0:
        p->open = 0;
        ADQuit = 1;
        SendADQuit();
        break;
    case 1: RequestNewGameAD(); break;
    case 2: TurnBoardAD(); break;
    case 3: RequestUndoAD(); break;
    case 4: RequestRedoAD(); break;
    // The save and load buttons open the same panel; SaveLoadClick saves in mode 1 and loads in
    // mode 2.
    case 5: OpenPanel(7, 1); break;
    case 6: OpenPanel(7, 2); break;
    default: break;
    }
}

void CardBarClick(SlidePanel* p, int button) {
    switch (button) {
    case 0:
        p->open = 0;
        if (MusGame.MusHost)
            SendMusQuit(MusGame.MusHostId);
        else
            SendMusRequestQuit();
        MusTable.MusLeaveTable = 1;
        break;
    // Host and guest share this bar. The host's click carries out the deal or the new hand, while
    // a guest's click sends a request for it.
    case 1: MusGame.MusHost ? RequestDealMus() : SendMusAskCards(); break;
    case 2: MusGame.MusHost ? NewHandMus() : SendMusAskNewGame(); break;
    // Both buttons act as one switch: QuieroDescartarme decides whether the click cancels a
    // discard or asks for one.
    case 3:
    case 4: MusTable.QuieroDescartarme ? CancelDiscardMus() : RequestDiscardMus(); break;
    case 5: RequestShowCardsMus(); break;
    case 6: RequestGivePotMus(); break;
    case 7: OpenPanel(7, 1); break;
    case 8: OpenPanel(7, 2); break;
    default: break;
    }
}

namespace {

// The slot file of the mini-game being played, false for no mini-game.
bool SlotFile(char (&file)[64]) {
    static const char* const kFolders[5] = {nullptr, "Ajedrez", "Damas", "Mus", "Poker"};
    if (MiniGameKind < 1 || MiniGameKind > 4) return false;
    // The mask keeps the slot within 0 to 7 whatever the variable holds; 9 would become 1.
    std::snprintf(file, sizeof file, "Partidas\\%s\\slot%d.game", kFolders[MiniGameKind], SelectedSaveSlot & 7);
    return true;
}

}  // namespace

void SaveLoadClick(SlidePanel* p, int button) {
    if (button == 0 || button == 4) {
        p->open = 0;
    } else if (button == 2) {
        char file[64];
        const bool board = MiniGameKind == 1 || MiniGameKind == 2;
        // With no mini-game under way no file is touched, yet the panel still closes below.
        if (SlotFile(file)) {
            if (p->mode == 1) board ? SaveGameAD(file) : SaveGameMus(file);
            if (p->mode == 2) board ? LoadGameAD(file) : LoadGameMus(file);
        }
        p->open = 0;
    } else if (button >= 6 && button <= 13) {
        // Buttons 6 to 13 stand for slots 0 to 7, and their labels are buttons 14 to 21: button 9
        // chooses slot 3, labelled by button 17.
        SelectedSaveSlot = static_cast<BYTE>(button - 6);
        // Just the load mode looks at the label, since an empty slot is a fine place to save into.
        if (p->mode == 2) {
            // An empty slot's label reads text 790: nothing to load.
            const CheckButton& label = p->buttons[SelectedSaveSlot + 14];
            const bool empty = label.text.Text() && strcasecmp(label.text.Text(), GetText(790)) == 0;
            p->buttons[2].state = empty ? 2 : 0;
        }
    }
}
