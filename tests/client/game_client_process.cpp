#include "game_client_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginClient.h"
#include "Orvane/AppFrame.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/toolkit/GameMouse.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/minigames/MiniGames.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ChatWindow.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameObjects.h"
#include "client/gameplay/Relations.h"
#include "client/gameplay/ClanWindows.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameInterface.h"
#include "client/windows/GameActions.h"
#include "client/windows/ListWindows.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/GameActions.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/ItemLists.h"
#include "client/windows/MessageWin.h"
#include "client/windows/WornEquipment.h"
#include "client/windows/HotZoneWin.h"
#include "client/world/Detect2D.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
// Card table commands.
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/minigames/CardTable.h"
#include "card_table_commands.h"
#include "net_peer.h"
#include "platform/backend.h"
#include "platform/byteorder.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "room_entry.h"
#include "sample_game.h"

namespace {

// ---- The client's side: runs inside the forked client ----------------------------------------

struct Watched {
    bool moving = false;
    bool present = true;
};

struct SeenNPC {
    bool present = true;
    int status = -1;  // a mob's bot status as last reported
    bool placed = false;  // its entity's place was told
};

struct ClientRun {
    GameClientPlan plan;
    int reportFd = -1;
    int commandFd = -1;
    int frame = 0;
    int lastStatus = -1, lastNet = -1, lastMenu = -1, lastLogin = -1;
    int loginAt = -1;
    bool menuClicked = false;
    bool leaving = false;
    WORD roomShown = 0xFFFF;
    bool ownWalking = false;
    bool ownMoved = false;  // the own figure walks by itself (following), not by "walk"
    std::map<std::string, Watched> others;
    std::map<DWORD, SeenNPC> npcs;      // vendors and mobs reported, by id
    std::map<DWORD, DWORD> vars;        // the running room's variables as last reported
    DWORD supplyProc = 0;               // the watch on supplies opened
    int lootLines = -1;                 // the loot window's lines as last reported, -1 closed
    int stripLines = 0;                 // the modal window's chat strip lines reported
    std::string pendingCommand;
    std::deque<std::function<void()>> steps;  // one a frame
    int clickAt = -1, clickX = 0, clickY = 0;
};
ClientRun* g_run = nullptr;

void Tell(const std::string& line) { nettest::Report(g_run->reportFd, line); }

// A character's aspect as 22 hex digits.
std::string Looks(const ENTITY* e) {
    char text[2 * sizeof e->aspect + 1] = {};
    for (std::size_t i = 0; i < sizeof e->aspect; ++i) std::snprintf(text + 2 * i, 3, "%02x", e->aspect[i]);
    return text;
}

std::string Point(const VECTOR& p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f", static_cast<double>(p.x), static_cast<double>(p.z));
    return text;
}

// A click as three frames (move, press, release); false while one is under way.
bool ClickStep(int x, int y) {
    ClientRun& r = *g_run;
    if (r.clickAt < 0) {
        r.clickAt = r.frame;
        r.clickX = x;
        r.clickY = y;
    }
    const int at = r.clickAt;
    if (r.frame == at) plat::MouseMoveInput(MainWindow, r.clickX, r.clickY);
    if (r.frame == at + 1) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, true, r.clickX, r.clickY);
    if (r.frame == at + 2) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, false, r.clickX, r.clickY);
    if (r.frame < at + 3) return false;
    r.clickAt = -1;
    return true;
}

void ClickButton(int i) {
    const CheckButton& b = MenuButtons[i];
    const int x = b.align == 1 ? b.x : b.align == 2 ? b.x - b.width / 2 : b.x + b.width / 2;
    ClickStep(x, b.y + b.height / 2);
}

void TypeText(const std::string& text) {
    for (char c : text) {
        const char one[2] = {c, 0};
        plat::TextInput(MainWindow, one);
    }
}

void Key(unsigned vk, bool down) { plat::KeyInput(MainWindow, vk, down); }

// The account put into the login screen's fields, then Enter (one step a
// frame: the screen takes a key once a frame). Typing into the fields is the
// login road test's; here the fields are filled.
void EnterLogin() {
    ClientRun& r = *g_run;
    if (r.loginAt < 0) r.loginAt = r.frame;
    const int at = r.frame - r.loginAt;
    if (at == 2) {
        SetLoginName(r.plan.account.c_str());
        SetLoginPassword(r.plan.password.c_str());
    }
    if (at == 4) Key(VK_RETURN, true);
    if (at == 5) Key(VK_RETURN, false);
}

// What the character choice's play button does for a player's character: the
// login server left for the server of the character record (its end starts
// the game-server connection).
void LeaveForGameServer(ServerEntry* server) {
    LoginCommand(LOGINCMD_DISCONNECT);
    LoginState = 3;
    LoginConnectMode = 2;
    SelectedSlot = 0;
    std::snprintf(ServerAddress, sizeof ServerAddress, "%s", server->address);
    std::snprintf(ServerName, sizeof ServerName, "%s", server->name);
    ChosenServerId = server->id;
}

// From the main menu to the game server.
void LoginRoad() {
    ClientRun& r = *g_run;
    if (r.leaving) return;
    if (game_status == INFO_MODELOS) {
        // The character choice: play the first character once its server is listed.
        if (LoginState != 2 || !FindServerById(r.plan.gameNumber)) return;
        if (ConsoleOpen) CloseConsole();
        if (MenuButtonCount > 3) {
            ClickButton(3);
            if (r.clickAt < 0) r.leaving = true;
        }
        return;
    }
    if (game_status != MENU) return;
    // The menu's "Conectar", clicked once (a click runs to its end whatever the screen does).
    if (!r.menuClicked && (MenuState == 0 || r.clickAt >= 0)) {
        ClickButton(0);
        r.menuClicked = r.clickAt < 0;
        return;
    }
    if (MenuState != 3) return;
    if (LoginState == 2) {
        // No character choice screen yet: its play button's road, taken directly.
        if (ServerEntry* server = FindServerById(r.plan.gameNumber)) {
            LeaveForGameServer(server);
            r.leaving = true;
        }
        return;
    }
    EnterLogin();
}

bool IsOtherPlayer(const PlayerCom* actor) {
    return actor->kind == PLAYERCOM_PLAYER && actor->player && actor->player->nick && actor->entity &&
           actor->entity != ClientEntity;
}

bool StandsStill(const ENTITY* e) { return IsGameComStackEmpty(e) && e->Status == STOP; }

void SetModelShown(ENTITY* e, bool shown) {
    for (COMPLEX* model : {static_cast<COMPLEX*>(e->model), e->shadow, static_cast<COMPLEX*>(e->skeletonShadow)}) {
        if (!model) continue;
        if (shown) model->flags |= COMPLEX_ACTIVE;
        else model->flags &= ~COMPLEX_ACTIVE;
    }
}

void SetOthersShown(bool shown) {
    for (PlayerCom* a = FirstPlayerCom(); a; a = NextPlayerCom(a))
        if (IsOtherPlayer(a)) SetModelShown(a->entity, shown);
}

// The room, the own figure and the other players' figures as they change.
void WatchRoom() {
    ClientRun& r = *g_run;
    if (game_status != BRENMOOR || !RoomRunning || NetState != NETSTATE_NORMAL || !ClientEntity) return;
    if (CurrentRoomId != r.roomShown) {
        r.roomShown = CurrentRoomId;
        r.vars.clear();  // another room's variables
        Tell("room " + std::to_string(CurrentRoomId) + " " + Point(ClientEntity->position));
        Tell("own looks " + Looks(ClientEntity));
    }
    for (auto& [nick, w] : r.others) w.present = false;
    for (PlayerCom* a = FirstPlayerCom(); a; a = NextPlayerCom(a)) {
        if (!IsOtherPlayer(a)) continue;
        const std::string nick = a->player->nick;
        auto found = r.others.find(nick);
        if (found == r.others.end()) {
            found = r.others.emplace(nick, Watched{}).first;
            Tell("sees " + nick + " " + Point(a->entity->position));
            Tell("looks " + nick + " " + Looks(a->entity));
        }
        Watched& w = found->second;
        w.present = true;
        if (!StandsStill(a->entity)) w.moving = true;
        else if (w.moving) {
            w.moving = false;
            Tell("stopped " + nick + " " + Point(a->entity->position));
        }
    }
    for (auto it = r.others.begin(); it != r.others.end();) {
        if (it->second.present) {
            ++it;
            continue;
        }
        Tell("gone " + it->first);
        it = r.others.erase(it);
    }
    if (r.ownWalking && StandsStill(ClientEntity)) {
        r.ownWalking = false;
        Tell("at " + Point(ClientEntity->position));
    }
    if (!r.ownWalking && ClientEntity) {
        if (!StandsStill(ClientEntity)) {
            r.ownMoved = true;
        } else if (r.ownMoved) {
            r.ownMoved = false;
            Tell("moved " + Point(ClientEntity->position));
        }
    }
}

// The room's vendors and mobs as their actors come and go.
void WatchNPCs() {
    ClientRun& r = *g_run;
    for (auto& [id, seen] : r.npcs) seen.present = false;
    for (PlayerCom* a = FirstPlayerCom(); a; a = NextPlayerCom(a)) {
        DWORD id = 0;
        int status = -1;
        std::string line;
        if (a->kind == PLAYERCOM_VENDOR && a->vendor) {
            id = a->vendor->vendorId;
            line = "npc vendor " + std::to_string(id) + " " + std::to_string(a->vendor->aspectId) + " " +
                   (a->vendor->name ? a->vendor->name : "");
        } else if (a->kind == PLAYERCOM_MOB && a->mob) {
            id = a->mob->serverId;
            status = a->mob->botStatus;
            const NPCType* type = GetNPCType(a->mob->info);
            line = "npc mob " + std::to_string(id) + " " + std::to_string(type ? type->aspectId : 0) + " " +
                   std::to_string(a->mob->botStatus) + " " + (type && type->info.name ? type->info.name : "");
        } else {
            continue;
        }
        auto [it, added] = r.npcs.emplace(id, SeenNPC{true, status});
        it->second.present = true;
        if (added) Tell(line);
        else if (it->second.status != status) Tell("npc status " + std::to_string(id) + " " + std::to_string(status));
        it->second.status = status;
        if (a->entity && !it->second.placed) {
            it->second.placed = true;
            Tell("npcat " + std::to_string(id) + " " + Point(a->entity->position));
        }
    }
    for (auto it = r.npcs.begin(); it != r.npcs.end();) {
        if (it->second.present) {
            ++it;
            continue;
        }
        Tell("npc gone " + std::to_string(it->first));
        it = r.npcs.erase(it);
    }
}

// The running room's variables: each once, then each change.
void WatchVars() {
    ClientRun& r = *g_run;
    if (!ActiveNetRoom || !ActiveNetRoom->vars) return;
    for (WORD i = 0; i < ActiveNetRoom->varCount; ++i) {
        const RoomVar& v = ActiveNetRoom->vars[i];
        auto [it, added] = r.vars.emplace(v.var, v.value);
        if (!added && it->second == v.value) continue;
        it->second = v.value;
        Tell("var " + std::to_string(v.var) + " " + std::to_string(v.value));
    }
}

// After the client's own procedures (which go on to the next): a supply
// opened, as NetMsg_SupplyOpened got it.
DWORD WatchSupplies(HWND, UINT message, WPARAM, DWORD_PTR data, DWORD) {
    const auto* block = reinterpret_cast<const NetPacketBlock*>(data);
    if ((message != NETMSG_SERVERPACKET && message != NETMSG_SERVERPACKET_NG) || !block ||
        block->type != ServerGamePacket::SUPPLYOPENED)
        return 1;
    SupplyOpenedPacket p;
    if (ReadPacket(block->data, block->size, p) == PacketResult::Ok)
        Tell("supply " + std::to_string(p.supplyId) + " " + std::to_string(p.money) + " " +
             std::to_string(p.objects.size()));
    return 1;
}

// The loot window: its lines when it opens (object type and count, money
// being type 1), their count as it changes, its closing.
void WatchLoot() {
    ClientRun& r = *g_run;
    const WindowRec* win = FindWin(kSupplyWin);
    const int lines = !win ? -1 : LootListBox ? static_cast<int>(LootListBox->itemCount) : 0;
    if (lines == r.lootLines) return;
    const std::string head = "window " + std::to_string(kSupplyWin);
    if (!win) {
        Tell(head + " closed");
    } else if (r.lootLines < 0) {
        std::string text = head + " open " + std::to_string(lines);
        for (const ListBoxItem* item = LootListBox ? LootListBox->items : nullptr; item; item = item->next)
            if (const auto* line = reinterpret_cast<const InvItem*>(item->data))
                text += " " + std::to_string(line->id) + ":" + std::to_string(line->count);
        Tell(text);
    } else {
        Tell(head + " lines " + std::to_string(lines));
    }
    r.lootLines = lines;
}

// The chat lines the modal window's strip (window 12) gets, each once.
void WatchStrip() {
    ClientRun& r = *g_run;
    const WindowRec* win = FindWin(kAuxChatWin);
    const ListBox* list = win ? win->listBoxes : nullptr;
    if (!list) {
        r.stripLines = 0;
        return;
    }
    int n = 0;
    for (const ListBoxItem* item = list->items; item; item = item->next, ++n)
        if (n >= r.stripLines && item->data) Tell(std::string("strip ") + reinterpret_cast<const char*>(item->data));
    r.stripLines = n;
}

// What the running room holds besides the players.
void WatchContent() {
    ClientRun& r = *g_run;
    if (!RoomRunning || NetState != NETSTATE_NORMAL || !ClientEntity) return;
    // A box action may open a modal window (the ticket office its bank) in
    // the frame it changes a variable: the variables are watched there too.
    if (game_status == BRENMOOR || game_status == AUX_LOOP) WatchVars();
    if (game_status != BRENMOOR) return;
    WatchNPCs();
    WatchLoot();
    // Registered once the game runs, so it comes after the client's own procedures.
    if (!r.supplyProc) r.supplyProc = RegisterProc(WatchSupplies);
}

RoomBox* FindRoomBox(const std::string& name) {
    for (BYTE c = 0; ActiveNetRoom && ActiveNetRoom->cameras && c < ActiveNetRoom->cameraCount; ++c) {
        CameraBoxes& camera = ActiveNetRoom->cameras[c];
        for (WORD i = 0; camera.boxes && i < camera.count; ++i)
            if (camera.boxes[i].name && name == camera.boxes[i].name) return &camera.boxes[i];
    }
    return nullptr;
}

// The screen box of a figure as the room's camera shows it: its bones and
// the point its label hangs from (GetEntityHeadPosition), widened on each side
// by half a limb at the figure's depth. False when it has no bones or lies
// behind the camera.
bool FigureBox(const ENTITY* e, float box[4]) {
    const CAMERA* camera = ActiveWorld ? ActiveWorld->currentCamera : nullptr;
    if (!e || !e->model || !camera) return false;
    const COMPLEX* level = e->model;
    if (level->classId == kClassDetail && e->model->currentBand && e->model->currentBand->model)
        level = e->model->currentBand->model;
    if (level->classId != kClassSkinned) return false;
    const auto* skinned = static_cast<const SKINNEDCOMPLEX*>(level);
    if (!skinned->vertexGroups || skinned->vertexGroupCount <= 0) return false;
    std::vector<VECTOR> points{GetEntityHeadPosition(e)};
    for (int i = 0; i < skinned->vertexGroupCount; ++i) points.push_back(skinned->vertexGroups[i].currentMatrix.Translation());
    constexpr float kHalfLimb = 12.0f;  // world units
    box[0] = box[1] = 1e9f;
    box[2] = box[3] = -1e9f;
    for (const VECTOR& p : points) {
        const VECTOR v = p * camera->view;
        if (!(v.z > 1.0f)) return false;
        const float x = camera->focal * v.x / v.z + camera->centreX;
        const float y = camera->centreY - camera->focal * v.y / v.z;
        const float pad = camera->focal * kHalfLimb / v.z;
        box[0] = std::min(box[0], x - pad);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x + pad);
        box[3] = std::max(box[3], y);
    }
    return true;
}

// The box of an actor's label where the room draws it; false when not drawn.
bool LabelBox(const PlayerCom* actor, float box[4]) {
    const ENTITY* e = PlayerComEntity(actor);
    const BLOCK* label = PlayerComLabel(actor);
    if (!e || !label || !label->surface || !e->model || !e->model->visible || !(e->model->flags & COMPLEX_ACTIVE))
        return false;
    const VECTOR head = GetEntityHeadPosition(e);
    const float p[3] = {head.x, head.y, head.z};
    float screen[3];
    const float lift = static_cast<float>((e->StatusIcon ? 18 : 0) + label->height);
    if (!IsPointInFrontOfScenery(p, screen) || screen[1] - lift < 28.0f) return false;
    box[0] = std::floor(screen[0] - static_cast<float>(label->width / 2));
    box[1] = std::floor(screen[1] - lift);
    box[2] = box[0] + static_cast<float>(label->width);
    box[3] = box[1] + static_cast<float>(label->height);
    return true;
}

std::string BoxText(const float box[4]) {
    char text[96];
    std::snprintf(text, sizeof text, "%.0f %.0f %.0f %.0f", box[0], box[1], box[2], box[3]);
    return text;
}

// The room's view above the chat panel, then each figure of the room: the own
// one ("own") and each NPC by its id, with its label's box when one is drawn;
// a corpse 64 times, at every 64th of a turn from heading 0, so the answer
// does not hang on the random heading it was laid at.
void TellFigures() {
    const float bottom = ChatWin ? std::min(ViewBottom, static_cast<float>(ChatWin->desc.y)) : ViewBottom;
    const float view[4] = {ViewLeft, ViewTop, ViewRight, bottom};
    Tell("figures view " + BoxText(view));
    for (PlayerCom* a = FirstPlayerCom(); a; a = NextPlayerCom(a)) {
        const ENTITY* e = PlayerComEntity(a);
        std::string name;
        if (e && e == ClientEntity) name = "own";
        else if (a->kind == PLAYERCOM_VENDOR && a->vendor) name = std::to_string(a->vendor->vendorId);
        else if (a->kind == PLAYERCOM_MOB && a->mob) name = std::to_string(a->mob->serverId);
        else if (a->kind == PLAYERCOM_PLAYER && a->player && a->player->nick) name = a->player->nick;
        else continue;
        const auto tell = [&] {
            float figure[4], label[4];
            std::string text = "figure " + name + " " + (FigureBox(e, figure) ? BoxText(figure) : std::string("none"));
            if (LabelBox(a, label)) text += " label " + BoxText(label);
            Tell(text);
        };
        if (!IsPlayerComDeadMob(a) || !e || !e->model) {
            tell();
            continue;
        }
        // A corpse lies turned at random: it is told turned every 64th of a turn.
        const VECTOR angles = e->model->angles;
        for (int k = 0; k < 64; ++k) {
            e->model->SetRotation(angles.x, static_cast<float>(k) * 0.09817477f, angles.z);
            e->model->UpdateFrame();
            tell();
        }
        e->model->SetRotation(angles.x, angles.y, angles.z);
        e->model->UpdateFrame();
    }
}

// The inventory as "inventory <id>:<count> ...", in list order.
void TellInventory() {
    std::string text = "inventory";
    for (const InvItem* e = InventoryItems; e; e = e->next)
        text += " " + std::to_string(e->id) + ":" + std::to_string(e->count);
    Tell(text);
}

// The object each of the nine equipment slots holds, and the worn armour's
// bonus to the first attribute: "worn <head> ... <trousers> bonus <n>".
void TellWorn() {
    static constexpr std::size_t kSlots[] = {120, 130, 140, 150, 160, 170, 180, 292, 302};
    std::string text = "worn";
    for (std::size_t at : kSlots)
        text += " " + std::to_string(ClientCharacter[at] | ClientCharacter[at + 1] << 8);
    Tell(text + " bonus " + std::to_string(SumWornStatBonus(0)));
}

// The line an amount window works on: an inventory panel's line of the
// entry (the panel itself is not open in these runs).
ListBoxItem AmountLine{};

// ---- The mouse in the room: injected moves and clicks of the headless backend ----

// A left click at a screen point as the player makes it: the pointer moves
// there, the button goes down and up a frame later each, then the frames the
// world interface waits before a single click fires.
void QueueClick(int x, int y, std::function<void()> beforePress = {}) {
    ClientRun& r = *g_run;
    r.steps.push_back([x, y] { plat::MouseMoveInput(MainWindow, x, y); });
    if (beforePress) {
        r.steps.push_back([] {});
        r.steps.push_back(std::move(beforePress));
    }
    r.steps.push_back([x, y] { plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, true, x, y); });
    r.steps.push_back([x, y] { plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, false, x, y); });
    for (int i = 0; i < 30; ++i) r.steps.push_back([] { ::usleep(10000); });
}

// A screen point of a room box that no figure (but the own one, which the
// pick skips) nor door covers: the outline's middle (the mean of its points,
// well inside it: a corner lies on its edge, where the pick may miss it) or
// the rectangle's centre when free, else the free point of the box nearest to
// it on a 4-pixel grid. False (the middle given) when figures cover it all.
bool FreePointOfBox(const RoomBox& box, int& x, int& y) {
    const bool polygon = box.pointCount && box.points;
    std::vector<Point2D> outline;
    float mx = 0, my = 0, l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (BYTE k = 0; polygon && k < box.pointCount; ++k) {
        const Point2D p{static_cast<float>(box.points[k].x), static_cast<float>(box.points[k].y)};
        outline.push_back(p);
        mx += p.x, my += p.y;
        l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    }
    if (polygon) {
        mx /= box.pointCount, my /= box.pointCount;
    } else {
        l = static_cast<float>(box.rect.x), t = static_cast<float>(box.rect.y);
        r = l + static_cast<float>(box.rect.width) - 1, b = t + static_cast<float>(box.rect.height) - 1;
        mx = static_cast<float>(box.rect.x + box.rect.width / 2), my = static_cast<float>(box.rect.y + box.rect.height / 2);
    }
    x = static_cast<int>(mx), y = static_cast<int>(my);
    const auto inside = [&](float px, float py) {
        return polygon ? PointInPolygon2D(outline.data(), static_cast<int>(outline.size()), px, py)
                       : px >= l && px <= r && py >= t && py <= b;
    };
    const auto uncovered = [](float px, float py) {
        const float point[2] = {px, py};
        return !PickEntityAtScreen(point, PICK_NEAREST, ClientEntity) && !PickZoneDoorAtScreen(point, PICK_NEAREST);
    };
    if (uncovered(static_cast<float>(x), static_cast<float>(y))) return true;
    float best = 1e18f;
    bool found = false;
    for (float py = t + 2; py <= b - 2; py += 4)
        for (float px = l + 2; px <= r - 2; px += 4) {
            const float d = (px - mx) * (px - mx) + (py - my) * (py - my);
            if (d >= best || !inside(px, py) || !uncovered(px, py)) continue;
            best = d, found = true;
            x = static_cast<int>(px), y = static_cast<int>(py);
        }
    return found;
}

// "mouse <x> <y>", "click <x> <y>", "rclick <x> <y>" (a right click; screen
// points), "clickfloor <x> <z>" (the
// room's floor point at the own figure's height, clicked where the camera shows
// it, then "at" where the figure stops; refused when the scenery hides it), "clickbox <name>" (the current
// camera's box of that name clicked at a point no figure covers, FreePointOfBox).
// 0 for another verb, 1 done, 2 refused.
int RunMouseCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
    if (verb == "mouse") {
        int x = 0, y = 0;
        in >> x >> y;
        g_run->steps.push_back([x, y] { plat::MouseMoveInput(MainWindow, x, y); });
    } else if (verb == "click") {
        int x = 0, y = 0;
        in >> x >> y;
        QueueClick(x, y);
    } else if (verb == "rclick") {
        int x = 0, y = 0;
        in >> x >> y;
        ClientRun& r = *g_run;
        r.steps.push_back([x, y] { plat::MouseMoveInput(MainWindow, x, y); });
        r.steps.push_back([x, y] { plat::MouseButtonInput(MainWindow, plat::MouseButton::Right, true, x, y); });
        r.steps.push_back([x, y] { plat::MouseButtonInput(MainWindow, plat::MouseButton::Right, false, x, y); });
        for (int i = 0; i < 10; ++i) r.steps.push_back([] { ::usleep(10000); });
    } else if (verb == "clickfloor") {
        float x = 0, z = 0;
        in >> x >> z;
        if (!ClientEntity) {
            Tell("refused " + line);
            return 2;
        }
        // The point is looked for on the frames to come (a room that has just
        // started may not have its camera's depth yet), then clicked.
        struct Aim {
            static void Try(float x, float z, int left, const std::string& line) {
                const float point[3] = {x, ClientEntity ? ClientEntity->position.y : 0.0f, z};
                float screen[3] = {};
                if (ClientEntity && IsPointInFrontOfScenery(point, screen)) {
                    std::deque<std::function<void()>> rest;
                    rest.swap(g_run->steps);
                    QueueClick(static_cast<int>(screen[0]), static_cast<int>(screen[1]));
                    // Once the click has fired the figure walks: "at" tells where it stops.
                    g_run->steps.push_back([] { g_run->ownWalking = true; });
                    for (auto& step : rest) g_run->steps.push_back(std::move(step));
                } else if (left > 0) {
                    g_run->steps.push_front([x, z, left, line] { Try(x, z, left - 1, line); });
                } else {
                    Tell("refused " + line);
                }
            }
        };
        g_run->steps.push_back([x, z, line] { Aim::Try(x, z, 100, line); });
    } else if (verb == "clickbox") {
        std::string name;
        std::getline(in >> std::ws, name);
        const ZONE* zone = GetCurZone();
        const int c = zone ? zone->currentCamera : -1;
        RoomBox* box = nullptr;
        if (ActiveNetRoom && ActiveNetRoom->cameras && c >= 0 && c < ActiveNetRoom->cameraCount) {
            CameraBoxes& camera = ActiveNetRoom->cameras[c];
            for (WORD i = 0; camera.boxes && i < camera.count && !box; ++i)
                if (camera.boxes[i].name && name == camera.boxes[i].name) box = &camera.boxes[i];
        }
        if (!box || (!box->pointCount && !box->rectFlag)) {
            Tell("refused " + line + " on camera " + std::to_string(c) + (box ? " without a place" : ""));
            return 2;
        }
        // The point is chosen on the frame the click starts from: a figure
        // drawn over part of the box (a corpse lying before it) takes the
        // pointer there, so a player aims at the part left free.
        g_run->steps.push_back([name, c, line] {
            const ZONE* now = GetCurZone();
            RoomBox* found = nullptr;
            if (now && now->currentCamera == c && ActiveNetRoom && ActiveNetRoom->cameras && c < ActiveNetRoom->cameraCount) {
                CameraBoxes& camera = ActiveNetRoom->cameras[c];
                for (WORD i = 0; camera.boxes && i < camera.count && !found; ++i)
                    if (camera.boxes[i].name && name == camera.boxes[i].name) found = &camera.boxes[i];
            }
            if (!found) return Tell("refused " + line + " (the camera changed)");
            int x = 0, y = 0;
            const bool free = FreePointOfBox(*found, x, y);
            std::deque<std::function<void()>> rest;
            rest.swap(g_run->steps);
            // What the pointer rests on before the press: the box's name ("hover none" when nothing).
            QueueClick(x, y, [free] {
                const char* hovered = HoveredBox && HoveredBox->name ? HoveredBox->name : "none";
                Tell(std::string("hover ") + hovered + (MouseOverWin ? " over a window" : "") +
                     (free ? "" : " (figures over the whole box)"));
            });
            for (auto& step : rest) g_run->steps.push_back(std::move(step));
        });
    } else {
        return 0;
    }
    return 1;
}

// ---- The relations' commands ----

// "relation <nick> <category> <colour> <letter> <friend|stranger> label <n>":
// what the client makes of the nick, and how many pixels of the name's colour
// the label over its figure has (-1 without a figure or label).
void TellRelation(const std::string& nick) {
    const WORD colour = GetPlayerNameColour(nick.c_str());
    int pixels = -1;
    for (PlayerCom* a = FirstPlayerCom(); a; a = NextPlayerCom(a)) {
        if (a->kind != PLAYERCOM_PLAYER || !a->player || !a->player->nick || nick != a->player->nick || !a->label)
            continue;
        pixels = 0;
        void* bits = nullptr;
        int pitch = 0, w = 0, h = 0;
        if (!Lock2DSurface(a->label->surface, &bits, &pitch, &w, &h)) continue;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(bits) + y * pitch);
            pixels += static_cast<int>(std::count(row, row + w, colour));
        }
        Unlock2DSurface(a->label->surface);
    }
    char text[160];
    std::snprintf(text, sizeof text, "relation %s %u %04x %c %s label %d", nick.c_str(),
                  static_cast<unsigned>(GetPlayerRelationCategory(nick.c_str())), static_cast<unsigned>(colour),
                  GetPlayerChatColourCode(nick.c_str()), IsFriend(nick.c_str()) ? "friend" : "stranger", pixels);
    Tell(text);
}

// "agenda <nick> <category>": the agenda's list made, the nick's line clicked
// in the category's column, and the choice confirmed as its OK does (the
// changed categories sent, the list closed, the labels rebuilt). The modal
// state that shows the whole window is not run here.
bool AgendaChoice(const std::string& nick, int category) {
    static constexpr int kColumnX[] = {155, 175, 193, 212};
    if (category < 0 || category > 3 || !FindNickInList(AgendaList, nick.c_str())) return false;
    CreateAgendaListWindow();
    ListBoxItem* item = AgendaListBox ? AgendaListBox->items : nullptr;
    while (item && nick != reinterpret_cast<const NickRecord*>(item->data)->nick) item = item->next;
    if (item) AgendaRowClick(AgendaListBox, item, kColumnX[category]);
    SendAgendaCategoryChanges();
    CloseWin(FindWin(kAgendaWin));
    RefreshActorLabels();
    return item != nullptr;
}


// ---- The trade, bet, bank and container windows ----

// The line of a list box whose item (an InvItem) is of that object, or null.
ListBoxItem* ObjectLine(ListBox* lb, unsigned id) {
    for (ListBoxItem* item = lb ? lb->items : nullptr; item; item = item->next)
        if (item->data && reinterpret_cast<const InvItem*>(item->data)->id == id) return item;
    return nullptr;
}

std::string ItemsText(const InvItem* head) {
    std::string text;
    for (const InvItem* e = head; e; e = e->next) text += " " + std::to_string(e->id) + ":" + std::to_string(e->count);
    return text;
}

// "objwin": the open window type, the money, the bank's money and counters,
// the offers and the stored objects, as "objwin <type> money <m> bank <b>
// slots <used>/<capacity> bags <n> accept <3 selected, else 0> offers <id:count>...
// stored <id:count>...".
void TellObjectWindow() {
    const BankCounters& c = CurrentBankCounters();
    std::string text = "objwin " + std::to_string(AuxWindowType) + " money " + std::to_string(ClientMoney()) +
                       " bank " + std::to_string(BankMoney) + " slots " + std::to_string(c.used) + "/" +
                       std::to_string(c.capacity) + " bags " + std::to_string(c.bags) + " accept " +
                       std::to_string(MenuButtons[0].state == 3 ? 3 : 0) + " offers";
    for (const OfferEntry* o = OfferEntries; o; o = o->next) text += " " + std::to_string(o->id) + ":" + std::to_string(o->count);
    Tell(text + " stored" + ItemsText(OtherItems));
}

// "trade <nick>", "bet <nick>" (the hot zone's market and bet requests),
// "offer <id>" (a click on the trade inventory's line: the amount window),
// "button <slot>" (a click on the window's shared button), "bank" (the bank
// asked for), "opensupply <unique>", "deposit <id>" and "withdraw <id>" (a
// click on the line of window 16 or 17: the amount window), "objwin". 0 for
// another verb, 1 done, 2 refused.
int RunTradeCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
    ClientRun& r = *g_run;
    if (verb == "trade" || verb == "bet") {
        std::string nick;
        in >> nick;
        if (verb == "trade") SendOpenPrivateMarket(nick.c_str());
        else SendOpenMultiBet(nick.c_str());
    } else if (verb == "offer" || verb == "deposit" || verb == "withdraw") {
        unsigned id = 0;
        in >> id;
        const DWORD winId = verb == "offer" ? kTradeInventoryWin : verb == "deposit" ? kBankInventoryWin : kBankStoredWin;
        ListBox* lb = verb == "offer" ? TradeInventoryListBox : verb == "deposit" ? BankInventoryListBox : BankStoredListBox;
        WindowRec* win = FindWin(winId);
        ListBoxItem* item = ObjectLine(lb, id);
        if (!win || !item) {
            Tell("refused " + line);
            return 2;
        }
        GameWinEvent(win, nullptr, lb, item, kWinListItem, 7, 0, 0);
    } else if (verb == "button") {
        int slot = -1;
        in >> slot;
        if (slot < 0 || slot >= static_cast<int>(MenuButtonCount) || !MenuButtons[slot].width) {
            Tell("refused " + line);
            return 2;
        }
        // At the button's middle by its alignment (1 centred on x, 2 ending at x).
        const CheckButton& b = MenuButtons[slot];
        const int x = b.align == 1 ? b.x : b.align == 2 ? b.x - b.width / 2 : b.x + b.width / 2;
        QueueClick(x, b.y + b.height / 2);
    } else if (verb == "bank") {
        SendOpenBank();
    } else if (verb == "opensupply") {
        unsigned unique = 0;
        in >> unique;
        SendMSG_OPENSUPPLY(unique);
    } else if (verb == "objwin") {
        r.steps.push_back(TellObjectWindow);
    } else {
        return 0;
    }
    return 1;
}

// Card table: the table's state as one line.
void TellTable() {
    std::string line = "table " + std::to_string(game_status) + " host " + std::to_string(MusGame.MusHost) +
                       " running " + std::to_string(MusTable.MusTableRunning) + " seat " +
                       std::to_string(MusGame.MusNumPlayer) + " players";
    for (DWORD id : MusGame.MusPlayer) line += " " + std::to_string(static_cast<int>(id));
    line += " waiting " + std::to_string(MusGame.MusWaitingJoin);
    Tell(line);
}

// Card table: hostile messages to the host of the table, each of a kind the
// host must drop: a forged sender, a short one, a seat out of range, an
// unknown type, table info without a running table, a chat without its end.
void SendHostileTableMessages() {
    const DWORD host = MusGame.MusHostId;
    auto send = [host](DWORD type, std::vector<BYTE> payload) {
        NetworkCommand(NETCMD_SENDPLAYER, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(),
                       GameConnection, host);
    };
    auto u32 = [](std::vector<BYTE>& b, DWORD v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    int sent = 0;
    std::vector<BYTE> forged;
    u32(forged, host);  // in the host's own name
    send(REQUEST_MUS_QUIT, forged), ++sent;
    std::vector<BYTE> forgedJoin;
    u32(forgedJoin, OwnPlayerId + 1000);
    send(MUS_REQUEST_JOIN, forgedJoin), ++sent;
    send(MUS_QUIT, {1, 2}), ++sent;  // shorter than its sender id
    std::vector<BYTE> seat;
    u32(seat, OwnPlayerId);
    u32(seat, 7);
    u32(seat, OwnPlayerId);
    send(MUS_QUIT, seat), ++sent;  // only the host sends it, and seat 7 is none
    std::vector<BYTE> info;
    u32(info, OwnPlayerId);
    info.resize(kMusGameInfoSize, 0);  // table info to the host: only the host sends it
    send(MUS_SEND_GAME_INFO, info), ++sent;
    std::vector<BYTE> chat;
    u32(chat, OwnPlayerId);
    for (int i = 0; i < 40; ++i) chat.push_back('%');  // no NUL
    send(MUS_REQUEST_CHAT, chat), ++sent;
    std::vector<BYTE> unknown;
    u32(unknown, OwnPlayerId);
    send(6999, unknown), ++sent;
    send(MUS_GIVE_CARDS, seat), ++sent;  // shorter than its cards, and the play's
    Tell("table hostile sent " + std::to_string(sent));
}

// Card table commands: "table mus|poker [host]" (host a table or ask the host
// for a seat), "table accept <button>" (the host's first join-request window's
// button: 7 opponent, 9 partner or Poker accept, 8 or 10 refuse), "table
// leave" (the bar's leave button), "table chat <line>", "table hostile",
// "table state". False for another verb.
bool RunCardTableCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
    if (verb != "table") return false;
    ClientRun& r = *g_run;
    std::string what;
    in >> what;
    if (what == "mus" || what == "poker") {
        std::string host;
        in >> host;
        r.steps.push_back([what, host] {
            if (what == "mus") JoinOrHostMus(host.empty() ? nullptr : host.c_str());
            else JoinOrHostPoker(host.empty() ? nullptr : host.c_str());
        });
    } else if (what == "accept") {
        int button = 0;
        in >> button;
        r.steps.push_back([button, line] {
            for (DWORD id = 23; id <= 28; ++id)
                if (FindWin(id)) {
                    if (id <= 25) OnJoinRequestButtonMus(id, button);
                    else OnJoinRequestButtonPoker(id, button);
                    return;
                }
            Tell("refused " + line);
        });
    } else if (what == "leave") {
        r.steps.push_back([] {
            if (MusGame.MusHost) SendMusQuit(MusGame.MusHostId);
            else SendMusRequestQuit();
            MusTable.MusLeaveTable = 1;
        });
    } else if (what == "chat") {
        std::string text;
        std::getline(in >> std::ws, text);
        r.steps.push_back([text] {
            if (MusGame.MusHost) SendMusChat(0, MusGame.MusHostId, text.c_str());
            else SendMusRequestChat(text.c_str());
        });
    } else if (what == "hostile") {
        r.steps.push_back(SendHostileTableMessages);
    } else if (what == "state") {
        r.steps.push_back(TellTable);
    } else if (RunCardTableRunCommand(
                   what, in, line, [](std::function<void()> step) { g_run->steps.push_back(std::move(step)); },
                   [](const std::string& text) { Tell(text); })) {
        // The four-player run's commands (card_table_commands.h).
    } else {
        Tell("unknown " + line);
    }
    return true;
}

// The relations' commands; false for another verb.
bool RunRelationsCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
    ClientRun& r = *g_run;
    std::string nick;
    if (verb == "relation") {
        in >> nick;
        r.steps.push_back([nick] { TellRelation(nick); });
    } else if (verb == "agenda") {
        int category = -1;
        in >> nick >> category;
        if (!AgendaChoice(nick, category)) Tell("refused " + line);
    } else {
        return false;
    }
    return true;
}

// ---- The shop and supply windows ----
// "money" ("money <n>"), "modal" ("modal <window type>", 0 none), "title"
// ("title <text>": the supply window's title label, empty in another), "listclick
// <window> <object id>" (that object's line of the window's list clicked, as
// the list's click event does); the modal windows' "button <slot>" is the
// trade commands'. False for another verb.
bool RunSupplyCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
    if (verb == "money") {
        g_run->steps.push_back([] { Tell("money " + std::to_string(ClientMoney())); });
    } else if (verb == "modal") {
        g_run->steps.push_back(
            [] { Tell("modal " + std::to_string(game_status == AUX_LOOP ? AuxWindowType : 0)); });
    } else if (verb == "title") {
        g_run->steps.push_back([] {
            const char* title = game_status == AUX_LOOP && AuxWindowType == 13 ? MenuButtons[4].text.Text() : nullptr;
            Tell(std::string("title ") + (title ? title : ""));
        });
    } else if (verb == "listclick") {
        unsigned winId = 0, id = 0;
        in >> winId >> id;
        WindowRec* win = FindWin(winId);
        ListBox* box = win ? win->listBoxes : nullptr;
        ListBoxItem* item = box ? box->items : nullptr;
        while (item && (!item->data || reinterpret_cast<const InvItem*>(item->data)->id != id)) item = item->next;
        if (!item) {
            Tell("refused " + line);
            return true;
        }
        GameWinEvent(win, nullptr, box, item, kWinListItem, 7, 0, 0);
    } else {
        return false;
    }
    return true;
}

// ---- The clan windows' and the level-up window's commands ----

// The modal window type as it changes: "aux <type>" (0 none).
void WatchAux() {
    static DWORD told = 0;
    const DWORD type = game_status == AUX_LOOP ? AuxWindowType : 0;
    if (type != told) Tell("aux " + std::to_string(told = type));
}

// "clan <id> <name|-> leader <0|1> money <n> members <nick,...>": the clan the client keeps.
void TellClan() {
    std::string members;
    for (const NickRecord* r = ClanMembers; r; r = r->next) members += (members.empty() ? "" : ",") + std::string(r->nick);
    Tell("clan " + std::to_string(ClientClanId()) + " " + (ClanName[0] ? ClanName : "-") + " leader " +
         (ClientLeadsClan() ? "1" : "0") + " money " + std::to_string(ClientMoney()) + " members " +
         (members.empty() ? "-" : members));
}

// "busy <reason>" (the busy request of the interface: 1 clan information, 2
// clan creation, 4 level-up), "type <text>" (typed into the focused field),
// "invite <nick>"
// (the hot zone's clan invitation), "member <nick>" (a click on the clan
// members' line), "answer yes" (the clan question's yes), "clan" (TellClan).
bool RunClanCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
    ClientRun& r = *g_run;
    if (verb == "busy") {
        int reason = 0;
        in >> reason;
        SetClientBusy(reason, 0);
    } else if (verb == "type") {
        std::string text;
        std::getline(in >> std::ws, text);
        r.steps.push_back([text] { TypeText(text); });
    } else if (verb == "invite") {
        std::string nick;
        in >> nick;
        SendOpenClanInviteChat(nick.c_str());
    } else if (verb == "member") {
        std::string nick;
        in >> nick;
        WindowRec* win = FindWin(kClanMembersWin);
        ListBoxItem* item = ClanMembersListBox ? ClanMembersListBox->items : nullptr;
        while (item && nick != reinterpret_cast<const NickRecord*>(item->data)->nick) item = item->next;
        if (!win || !item) {
            Tell("refused " + line);
            return true;
        }
        GameWinEvent(win, nullptr, ClanMembersListBox, item, kWinListItem, 7, 0, 0);
    } else if (verb == "answer") {
        WindowRec* win = FindWin(kClanQuestionWin);
        WinControl* yes = win ? FindControlByType(win, 7) : nullptr;
        if (!yes) {
            Tell("refused " + line);
            return true;
        }
        GameWinEvent(win, yes, nullptr, nullptr, kWinControl, 7, 0, 0);
        CloseWin(win);
    } else if (verb == "clan") {
        r.steps.push_back(TellClan);
    } else {
        return false;
    }
    return true;
}

// ---- Fights and thefts ----

// "fight <nick>" (the fight request on a player), "fightmob <id>" (the
// player's fight action on that mob's figure), "steal <nick>" (the timed
// theft on that player's figure), in a fight "attack <slot> [object]" (as a
// click on that fighter with the object chosen, 0 or none the bare hand),
// "pass", "flee" (the wheel's entries) and "fightstate" (told as "fight turn
// <record> points <n> attacks <n> over <0|1> hp <n> waiting <0|1> queue <the
// own figure's queued commands>"); false for another verb.
bool RunFightCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
    ClientRun& r = *g_run;
    if (verb == "fight" || verb == "steal") {
        std::string nick;
        in >> nick;
        const NetPlayerRecord* record = GetNetPlayerRecord(FindPlayerIdByName(nick.c_str()));
        if (!record || !record->entity) {
            Tell("refused " + line);
            return true;
        }
        // As the action on a player does once it is launched: the request, or the timed theft.
        if (verb == "fight") SendOpenFight(record->id);
        else StartClientAction(kTimedStealPlayer, record->entity);
    } else if (verb == "fightmob") {
        unsigned id = 0;
        in >> id;
        PlayerCom* mob = GetMobPlayerCom(id);
        ENTITY* e = mob ? PlayerComEntity(mob) : nullptr;
        if (!e) {
            Tell("refused " + line);
            return true;
        }
        ClientGoExecuteAction(EP_HOSTFIGHT, e, GetPlayerComName(mob), 0, nullptr);
    } else if (verb == "attack") {
        unsigned slot = 255, object = 0;
        in >> slot >> object;
        SelectFightItem(object ? FindFightItem(Combat.FightItemList, object) : nullptr);
        Combat.ChoiceKind = CHOICE_WEAPON;
        Combat.ChoiceSpecial = SPECIAL_NONE;
        if (!IsInCombat() || !DoCombatAttack(FighterIndexOfSlot(static_cast<BYTE>(slot)), 0)) {
            Tell("refused " + line);
            return true;
        }
    } else if (verb == "pass") {
        if (!IsInCombat()) {
            Tell("refused " + line);
            return true;
        }
        SendFightPassTurn();
    } else if (verb == "flee") {
        if (!IsInCombat()) {
            Tell("refused " + line);
            return true;
        }
        SendEscapeFromFight();
        Combat.LocalState = 3;
    } else if (verb == "fightstate") {
        r.steps.push_back([] {
            Tell("fight turn " + std::to_string(Combat.TurnFighter) + " points " + std::to_string(Combat.ActionPoints) +
                 " attacks " + std::to_string(Combat.AttacksLeft) + " over " + std::to_string(Combat.FightOver) +
                 " hp " + std::to_string(plat::LoadU32(ClientCharacter + 56)) + " waiting " +
                 std::to_string(Combat.WaitingForResult) + " queue " +
                 std::to_string(ClientPlayerCom ? ClientPlayerCom->count : 0));
        });
    } else {
        return false;
    }
    return true;
}

// ---- The board games' commands ----

// The board as "<64 pieces, -1 empty, by i * 8 + j> box <32 flags> kind <32 kinds> hist <rel> <abs> <max> turned <t>".
std::string BoardText() {
    std::string text;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) text += std::to_string(Casillas[i][j].piece) + " ";
    text += "box ";
    for (const PieceBox& b : PieceBoxInfo) text += std::to_string(b.inBox);
    text += " kind ";
    for (int k : PieceKind) text += std::to_string(k);
    text += " hist " + std::to_string(BoardPlay.HistorialPosRel) + " " + std::to_string(BoardPlay.HistorialPosAbs) +
            " " + std::to_string(BoardPlay.HistorialMax) + " turned " + std::to_string(TableroGirado);
    return text;
}

// The screen point at the middle of the square map's pixels of a value (-1, -1 when none).
void MapPoint(int value, int& x, int& y) {
    long sx = 0, sy = 0, n = 0;
    const int w = CasillasMapWidth / 2, h = CasillasMapHeight / 2;
    for (int py = 0; CasillasMap && py < h; ++py)
        for (int px = 0; px < w; ++px)
            if (CasillasMap[py * w + px] == value) sx += px, sy += py, ++n;
    x = n ? static_cast<int>(2 * sx / n + 1) : -1;
    y = n ? static_cast<int>(2 * sy / n + 1) : -1;
}

// Once the board is at rest (no move asked, none running, both ready): "board idle <board>".
void WaitBoardIdle(DWORD until) {
    if (ADRunning && CanActAD() && !BoardPlay.FichaMoviendose && BoardPlay.FichaCajaSel == -1)
        return Tell("board idle " + BoardText());
    if (static_cast<int>(GetTickCount() - until) >= 0) return Tell("board busy " + BoardText());
    g_run->steps.push_front([until] { WaitBoardIdle(until); });
}

// Joins the named host's chess or checkers table as the player's click on it
// does, once the host's status, with its table's number, has reached this
// client (until then a frame at a time, up to `until`).
void JoinTableWhenOpen(const std::string& game, const std::string& nick, DWORD until) {
    const NetPlayerRecord* h = GetNetPlayerRecord(FindPlayerIdByName(nick.c_str()));
    const PlayerCom* actor = h && h->entity ? GetPlayerCom(h->entity) : nullptr;
    const WORD table = actor && actor->player ? actor->player->actionId : 0;
    if ((!table || table == 0xFFFF) && static_cast<int>(GetTickCount() - until) < 0) {
        g_run->steps.push_front([game, nick, until] { JoinTableWhenOpen(game, nick, until); });
        return;
    }
    game == "checkers" ? JoinOrHostDamas(nick.c_str()) : JoinOrHostAjedrez(nick.c_str());
}

// After the client's own procedures: every board-game message that reaches
// it, "adpacket <type> <sender> <payload hex>".
DWORD WatchBoardPackets(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD) {
    const auto* block = reinterpret_cast<const NetPacketBlock*>(data);
    if (message != NETMSG_PLAYERPACKET || !block || block->type < 6001 || block->type > 6016) return 1;
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (DWORD k = 0; k < block->size; ++k) hex += kHex[block->data[k] >> 4], hex += kHex[block->data[k] & 15];
    Tell("adpacket " + std::to_string(block->type) + " " + std::to_string(wParam) + " " + hex);
    return 1;
}

// The opponent as it changes: "board opponent <id>" (-1 none).
void WatchBoard() {
    static DWORD told = 0xFFFFFFFFu;
    static DWORD proc = 0;
    if (!proc && game_status == BRENMOOR && RoomRunning) proc = RegisterProc(WatchBoardPackets);
    if (OponenteAD == told) return;
    told = OponenteAD;
    Tell("board opponent " + std::to_string(static_cast<int>(told)));
}

// "board host chess|checkers" (a table hosted as the console's command and a
// game set do), "board joinat chess|checkers <nick>" (the host's table
// clicked), "board join <nick> <host number>", "board
// accept" (the join question's accept button), "board click <i> <j>" (the
// square clicked where the square map has it), "board box" (the box area
// clicked), "board boxpiece <n>" (the open box's cell of piece n clicked),
// "board undo|redo|new|turn|leave", "board save|load <slot>" (the bars' and
// the save panel's buttons), "board wait" ("board idle ..." once at rest),
// "board tell" ("board state ..."), "board dismiss" (the message window's
// button). False for another verb.
bool RunBoardCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
    if (verb != "board") return false;
    std::string what;
    in >> what;
    ClientRun& r = *g_run;
    const auto clickAt = [&](int x, int y) {
        if (x < 0) return Tell("refused " + line);
        QueueClick(x, y);
    };
    if (what == "host") {
        std::string game;
        in >> game;
        game == "checkers" ? JoinOrHostDamas(nullptr) : JoinOrHostAjedrez(nullptr);
    } else if (what == "joinat") {
        // As a click on the host's table, once the host's status (its table's number) reached this client.
        std::string game, nick;
        in >> game >> nick;
        const DWORD until = GetTickCount() + 30000;
        r.steps.push_back([game, nick, until] { JoinTableWhenOpen(game, nick, until); });
    } else if (what == "join") {
        std::string nick;
        unsigned number = 0;
        in >> nick >> number;
        const DWORD host = FindPlayerIdByName(nick.c_str());
        if (host == 0 || host == 0xFFFFFFFFu) return Tell("refused " + line), true;
        MiniGameHostNumber = static_cast<WORD>(number);
        std::snprintf(MiniGameTitle, sizeof MiniGameTitle, "%s", GetText(35));
        PostMessageA(MainWindow, WM_AD_REQUEST_JOIN, host, 0);
    } else if (what == "accept") {
        if (!FindWin(kBoardJoinWin)) return Tell("refused " + line), true;
        OnJoinDialogButtonAD(9);
        CloseWin(FindWin(kBoardJoinWin));
    } else if (what == "click") {
        int i = -1, j = -1, x = -1, y = -1;
        in >> i >> j;
        if (i >= 0 && i < 8 && j >= 0 && j < 8) MapPoint(j * 8 + i, x, y);
        clickAt(x, y);
    } else if (what == "box") {
        int x = -1, y = -1;
        MapPoint(kBoxAreaValue, x, y);
        clickAt(x, y);
    } else if (what == "boxpiece") {
        int n = -1;
        in >> n;
        if (n < 0 || n >= kBoardPieces) return Tell("refused " + line), true;
        const PieceBox& b = PieceBoxInfo[n];
        clickAt((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    } else if (what == "undo") {
        r.steps.push_back(RequestUndoAD);
    } else if (what == "redo") {
        r.steps.push_back(RequestRedoAD);
    } else if (what == "new") {
        r.steps.push_back(RequestNewGameAD);
    } else if (what == "turn") {
        r.steps.push_back(TurnBoardAD);
    } else if (what == "leave") {
        r.steps.push_back([] {
            ADQuit = 1;
            SendADQuit();
        });
    } else if (what == "save" || what == "load") {
        int slot = 0;
        in >> slot;
        char path[64];
        if (!MiniGameSavePath(MiniGameKind, slot, path, sizeof path)) return Tell("refused " + line), true;
        const std::string file = path;
        if (what == "save") r.steps.push_back([file] { Tell(SaveBoardGameAD(file.c_str()) ? "board saved" : "board not saved"); });
        else r.steps.push_back([file] { LoadGameAD(file.c_str()); });
    } else if (what == "wait") {
        // A few frames first: a click's move request is under way by then.
        for (int k = 0; k < 3; ++k) r.steps.push_back([] {});
        r.steps.push_back([] { WaitBoardIdle(GetTickCount() + 30000); });
    } else if (what == "tell") {
        r.steps.push_back([] { Tell("board state " + BoardText()); });
    } else if (what == "models") {
        // Each piece model: "board model <n> <flags> <visible> <x> <y> <z> <screen x> <screen y>".
        r.steps.push_back([] {
            const CAMERA* camera = BoardWorld.currentCamera;
            for (int n = 0; n < kBoardPieces; ++n) {
                const COMPLEX* m = PieceModel[n];
                if (!m) continue;
                char text[200];
                float sx = -1, sy = -1;
                if (camera) {
                    const VECTOR v = m->position * camera->view;
                    if (v.z > 1.0f) sx = camera->focal * v.x / v.z + camera->centreX, sy = camera->centreY - camera->focal * v.y / v.z;
                }
                std::snprintf(text, sizeof text, "board model %d %x %d %.1f %.1f %.1f %.1f %.1f objects %d", n,
                              static_cast<unsigned>(m->flags), m->visible, static_cast<double>(m->position.x),
                              static_cast<double>(m->position.y), static_cast<double>(m->position.z),
                              static_cast<double>(sx), static_cast<double>(sy), m->objectCount);
                Tell(text);
            }
        });
    } else if (what == "dismiss") {
        // The message window's button, as the player clicks it: "board dismissed <1 when one was open>".
        r.steps.push_back([] {
            const bool open = ModalWin != nullptr;
            CloseMessageWins();
            Tell(std::string("board dismissed ") + (open ? "1" : "0"));
        });
    } else {
        Tell("unknown " + line);
    }
    return true;
}

// ---- The combat commands ----

// "arena": a scripted fight start without a server's fight: the own figure
// takes side A and up to three of the room's mobs sides B to D in the fighter
// table, the arena is built as the combat screen's start builds it, and each
// frame of the world after it also draws the options wheel open on its
// commands in the middle of the screen.
StateFunc ArenaWorldFrame = nullptr;

// The world's frame with the wheel drawn over it, as the combat screen draws it.
int ArenaFrame() {
    UpdateCombatMarks();
    // The world's frame draws the actors' labels already.
    const int result = ArenaWorldFrame ? ArenaWorldFrame() : 1;
    DrawHeadMarkers();
    CombatInterfaceOptions.Track(MouseState.X, MouseState.Y, false, 7);
    return result;
}

// The combat commands; false for another verb.
bool RunCombatCommand(const std::string& verb) {
    if (verb != "arena") return false;
    if (!ClientEntity || Combat.CombatRunning) {
        Tell("refused arena");
        return true;
    }
    ResetFightState();
    for (BYTE& t : Combat.TeamOrder) t = 255;
    // A record of the table: its fight slot, team and hit points.
    const auto enter = [](int record, BYTE team, int hitPoints, int maxHitPoints) {
        CombatPlayer& f = CombatPlayers[record];
        f.entry.slot = static_cast<BYTE>(record == kLocalFighter ? 0 : record);
        f.entry.team = team;
        f.entry.hitPoints = hitPoints;
        f.entry.maxHitPoints = maxHitPoints;
        f.previousHitPoints = hitPoints;
    };
    enter(kLocalFighter, 0, 30, 40);
    int team = 1;
    for (PlayerCom* a = FirstPlayerCom(); a && team <= 3; a = NextPlayerCom(a)) {
        if (a->kind != PLAYERCOM_MOB || !a->entity) continue;
        enter(16 * team, static_cast<BYTE>(team), 20, 40);
        CombatPlayers[16 * team].entity = a->entity;
        ++team;
    }
    InitCombat3D();
    Combat.TurnFighter = kLocalFighter;
    CombatInterfaceOptions.Open(1, 320, 240);
    // The loop runs the frame it took when the world's loop began.
    ArenaWorldFrame = CurrentFrame;
    CurrentFrame = ArenaFrame;
    Tell("arena " + std::to_string(team - 1));
    return true;
}

void RunCommand(const std::string& line) {
    ClientRun& r = *g_run;
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "walk") {
        float x = 0, z = 0;
        in >> x >> z;
        if (!ClientEntity) return Tell("refused " + line);
        NewGC_GOTO3D(ClientEntity, 1, MD_GOTOFENCEDOOR, x, ClientEntity->position.y, z, WALK, nullptr);
        r.ownWalking = true;
    } else if (verb == "say" || verb == "console") {
        // A console command is typed into the text line as a chat line is.
        std::string text;
        std::getline(in >> std::ws, text);
        r.steps.push_back([text] { TypeText(text); });
        r.steps.push_back([] { Key(VK_RETURN, true); });
        r.steps.push_back([] { Key(VK_RETURN, false); });
    } else if (verb == "door") {
        int index = -1;
        in >> index;
        const ZONE* zone = GetCurZone();
        if (!zone || index < 0 || index >= zone->doorCount || !ClientEntity) return Tell("refused " + line);
        ClientGotoDoor(static_cast<BYTE>(index), WALK);
    } else if (verb == "hide" || verb == "show") {
        SetOthersShown(verb == "show");
    } else if (verb == "where") {
        // Where a mob's figure (or the own one, "own") stands now: "where <id> <x> <z>".
        std::string which;
        in >> which;
        r.steps.push_back([which, line] {
            const ENTITY* e = nullptr;
            if (which == "own") {
                e = ClientEntity;
            } else {
                PlayerCom* mob = GetMobPlayerCom(static_cast<DWORD>(std::strtoul(which.c_str(), nullptr, 10)));
                e = mob ? PlayerComEntity(mob) : nullptr;
            }
            if (!e) return Tell("refused " + line);
            Tell("where " + which + " " + Point(e->position));
        });
    } else if (verb == "npcturn") {
        // A mob's figure turned to a heading (degrees), as a corpse laid at random may lie.
        unsigned id = 0;
        float degrees = 0;
        in >> id >> degrees;
        PlayerCom* mob = GetMobPlayerCom(id);
        ENTITY* e = mob ? PlayerComEntity(mob) : nullptr;
        if (!e || !e->model) return Tell("refused " + line);
        const VECTOR angles = e->model->angles;
        e->model->SetRotation(angles.x, degrees * 0.017453292f, angles.z);
        e->model->UpdateFrame();
    } else if (verb == "figures") {
        // After frames that have posed every figure placed so far.
        for (int i = 0; i < 3; ++i) r.steps.push_back([] {});
        r.steps.push_back(TellFigures);
    } else if (verb == "frames") {
        // That many frames drawn and presented before "done": a screen settles
        // by frames, not by a time that a loaded machine may not keep.
        int n = 0;
        in >> n;
        if (n < 1 || n > 1000) return Tell("refused " + line);
        for (int i = 0; i < n; ++i) r.steps.push_back([] {});
    } else if (verb == "alone") {
        ShowRoomAlone();
    } else if (verb == "usebox") {
        std::string name;
        std::getline(in >> std::ws, name);
        if (!FindRoomBox(name)) return Tell("refused " + line);
        // Used once the own figure has faded back in after a trade or a bet, as
        // a player sees it: the walk to the box cleans the figure's command
        // stack, and a fade-in cleaned before it ran leaves the figure unable to walk.
        struct Use {
            static void Try(const std::string& name, int left) {
                if (left > 0 && ClientEntity && FindGameCom(ClientEntity, GC_ENABLE))
                    return g_run->steps.push_front([name, left] { Try(name, left - 1); });
                if (RoomBox* box = FindRoomBox(name)) UseBoxObject(box, 0, 3);
            }
        };
        r.steps.push_back([name] { Use::Try(name, 600); });
    } else if (verb == "hostile") {
        // As a hostile player: every packet id only the server may send, to the
        // room and to the named player, each with the smallest payload of zeros
        // that reads as the server's packet.
        std::string nick;
        in >> nick;
        const DWORD target = FindPlayerIdByName(nick.c_str());
        if (target == 0 || target == 0xFFFFFFFFu) return Tell("refused " + line);
        std::size_t count = 0;
        const GamePacketSpec* table = ServerPacketTable(&count);
        int sent = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const WORD id = table[i].id;
            std::vector<BYTE> zeros;
            while (zeros.size() < 400 && CheckServerPacket(id, zeros.data(), zeros.size()) != PacketResult::Ok)
                zeros.push_back(0);
            const auto payload = reinterpret_cast<DWORD_PTR>(zeros.data());
            if (id != 3 && id != 10 && id != 38 && id != 221) {
                NetworkCommand(NETCMD_SENDROOM, id, payload, zeros.size(), GameConnection);
                ++sent;
            }
            NetworkCommand(NETCMD_SENDPLAYER, id, payload, zeros.size(), GameConnection, target);
            ++sent;
        }
        Tell("hostile sent " + std::to_string(sent));
    } else if (verb == "inventory") {
        r.steps.push_back(TellInventory);
    } else if (verb == "worn") {
        r.steps.push_back(TellWorn);
    } else if (verb == "use") {
        // As a double click on the object's inventory line.
        unsigned id = 0;
        in >> id;
        InvItem* item = FindInvItem(InventoryItems, static_cast<WORD>(id));
        if (!item) return Tell("refused " + line);
        AmountLine = {};
        AmountLine.data = reinterpret_cast<DWORD_PTR>(item);
        UseInventoryObject(item, &AmountLine);
    } else if (verb == "drop") {
        // As a right click on the object's inventory line: the amount window.
        unsigned id = 0;
        in >> id;
        InvItem* item = FindInvItem(InventoryItems, static_cast<WORD>(id));
        if (!item) return Tell("refused " + line);
        AmountLine = {};
        AmountLine.data = reinterpret_cast<DWORD_PTR>(item);
        PendingWinAction = 7;
        OpenMoneyWin(item->id, 1, &AmountLine, 5);
    } else if (verb == "amount") {
        // The open amount window's number typed over and accepted with Enter.
        std::string number;
        in >> number;
        if (!FindWin(kMoneyAmountWin) && !FindWin(kAmountWin)) return Tell("refused " + line);
        for (int i = 0; i < 12; ++i) {
            r.steps.push_back([] { Key(VK_BACK, true); });
            r.steps.push_back([] { Key(VK_BACK, false); });
        }
        r.steps.push_back([number] { TypeText(number); });
        r.steps.push_back([] { Key(VK_RETURN, true); });
        r.steps.push_back([] { Key(VK_RETURN, false); });
    } else if (verb == "remove") {
        // As a double click on the equipment panel's slot.
        std::string slot;
        in >> slot;
        static const std::map<std::string, void (*)()> kRemove = {
            {"head", SendRemoveHeadArmor},   {"chest", SendRemoveChestArmor}, {"legs", SendRemoveLegsArmor},
            {"feet", SendRemoveFeetArmor},   {"arms", SendRemoveArmsArmor},   {"hands", SendRemoveHandsArmor},
            {"waist", SendRemoveWaistArmor}, {"shirt", SendRemoveWearChest},  {"trousers", SendRemoveWearLegs}};
        const auto it = kRemove.find(slot);
        if (it == kRemove.end()) return Tell("refused " + line);
        it->second();
    } else if (verb == "take") {
        // As a click on the loot window's line of that object.
        unsigned id = 0;
        in >> id;
        WindowRec* win = FindWin(kSupplyWin);
        ListBoxItem* item = LootListBox ? LootListBox->items : nullptr;
        while (item && (!item->data || reinterpret_cast<const InvItem*>(item->data)->id != id)) item = item->next;
        if (!win || !item) return Tell("refused " + line);
        GameWinEvent(win, nullptr, LootListBox, item, kWinListItem, 7, 0, 0);
    } else if (verb == "escape") {
        // The Escape key pressed and let go, a frame each.
        r.steps.push_back([] { Key(VK_ESCAPE, true); });
        r.steps.push_back([] { Key(VK_ESCAPE, false); });
    } else if (const int mouse = RunMouseCommand(verb, in, line)) {
        if (mouse == 2) return;
    } else if (verb == "chat") {
        // The chat window's lines not told before, one "chat <line>" each.
        r.steps.push_back([] {
            static int told = 0;
            const WindowRec* win = FindWin(2);
            int index = 0;
            for (ListBoxItem* item = win && win->listBoxes ? win->listBoxes->items : nullptr; item; item = item->next)
                if (index++ >= told && item->data) Tell(std::string("chat ") + reinterpret_cast<const char*>(item->data));
            told = index;
        });
    } else if (verb == "hotzone") {
        // "hotzone <nick>": the hot-zone window of the activity that player
        // hosts, as a click on its figures opens it; "hotzone join": its join
        // button clicked. Told: "hotzone <kind> <involved> <lines>".
        std::string what;
        in >> what;
        if (what == "join") {
            WindowRec* win = FindWin(kHotZoneWin);
            WinControl* join = win ? FindControlByType(win, 15) : nullptr;
            if (!join || join->hidden) return Tell("refused " + line);
            GameWinEvent(win, join, nullptr, nullptr, kWinControl, 7, 0, 0);
        } else {
            ActionZone* zone = ActionZoneList;
            for (; zone; zone = zone->next) {
                const char* host = GetPlayerComName(GetHotZoneHost(zone));
                if (host && what == host) break;
            }
            if (!zone) return Tell("refused " + line);
            OpenHotZoneWin(zone);
            r.steps.push_back([] {});
            r.steps.push_back([] {
                const ActionZone* z = HotZoneWindowZone();
                if (z) Tell("hotzone " + std::to_string(z->kind) + " " + std::to_string(z->involved) + " " +
                            std::to_string(HotZoneWindow.count));
            });
        }
    } else if (verb == "quit") {
        QuitGame();  // as the console's quit command, from whatever screen runs
    } else if (RunRelationsCommand(verb, in, line)) {
    } else if (const int trade = RunTradeCommand(verb, in, line)) {
        if (trade == 2) return;
    } else if (RunSupplyCommand(verb, in, line)) {
    } else if (RunClanCommand(verb, in, line)) {
    } else if (RunFightCommand(verb, in, line)) {
    } else if (RunBoardCommand(verb, in, line)) {
    } else if (RunCardTableCommand(verb, in, line)) {
    } else if (RunCombatCommand(verb)) {
    } else {
        return Tell("unknown " + line);
    }
    // Told once the frame that shows it has been presented.
    r.steps.push_back([] {});
    r.steps.push_back([line] { Tell("done " + line); });
}

void ReadCommands() {
    ClientRun& r = *g_run;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(r.commandFd, buffer, sizeof buffer)) > 0) r.pendingCommand.append(buffer, std::size_t(n));
    for (std::size_t end; (end = r.pendingCommand.find('\n')) != std::string::npos;) {
        const std::string line = r.pendingCommand.substr(0, end);
        r.pendingCommand.erase(0, end + 1);
        RunCommand(line);
    }
}

// Once a frame of every screen, before the screen's own frame.
void Tick() {
    ClientRun& r = *g_run;
    ++r.frame;
    if (game_status != r.lastStatus) {
        Tell("status " + std::to_string(r.lastStatus = game_status));
    }
    if (NetState != r.lastNet) Tell("net " + std::to_string(r.lastNet = NetState));
    if (int(MenuState) != r.lastMenu || int(LoginState) != r.lastLogin)
        Tell("login " + std::to_string(r.lastMenu = int(MenuState)) + " " + std::to_string(r.lastLogin = int(LoginState)));
    if (!r.steps.empty()) {
        std::function<void()> step = std::move(r.steps.front());
        r.steps.pop_front();
        step();
    }
    LoginRoad();
    WatchRoom();
    WatchContent();
    WatchStrip();
    WatchAux();
    WatchBoard();
    ReadCommands();
}

StateFunc g_screenFrames[kGameScreenCount];
template <int S>
int WatchedFrame() {
    Tick();
    return g_screenFrames[S]();
}
template <int... S>
void WatchScreens(std::integer_sequence<int, S...>) {
    ((g_screenFrames[S] = GameScreens[S].frame,
      GameScreens[S].frame =
          (S == BRENMOOR || S == MENU || !GameScreens[S].frame) ? GameScreens[S].frame : WatchedFrame<S>),
     ...);
}

int RunPlannedClient(const GameClientPlan& plan, int reportFd, int commandFd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // also when the test itself is killed
    std::filesystem::current_path(plan.game);
    setenv("BRENMOOR_WINDOWS_DIR", plan.windows.c_str(), 1);
    if (plan.display && !plat::UseDisplayBackend()) return 125;
    static ClientRun run;
    run.plan = plan;
    run.reportFd = reportFd;
    run.commandFd = commandFd;
    g_run = &run;
    GetLoginClient().SetServerNumbers(plan.loginNumber, plan.loginNumber);
    // The menu and the world have the sample game's own hooks; the other screens are wrapped here.
    WatchScreens(std::make_integer_sequence<int, kGameScreenCount>{});
    MenuFrameHook = [](int) { Tick(); };
    WorldFrameHook = [](int) { Tick(); };
    const int result = RunClient();
    // The process ends without its exit handlers: the message boxes are told here.
    for (const plat::MessageBoxRecord& box : plat::TakeMessageBoxes()) Tell("box " + box.caption + "|" + box.text);
    std::fflush(nullptr);  // the logs: the process ends without its exit handlers
    Tell("ended " + std::to_string(result));
    return result;
}

}  // namespace

// ---- The test's side ---------------------------------------------------------------------------

GameClientProcess::GameClientProcess() = default;

GameClientProcess::~GameClientProcess() {
    if (commandFd_ >= 0) ::close(commandFd_);
}

void GameClientProcess::Start(const GameClientPlan& plan) {
    // A command to a client that has already ended must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe(fds) != 0) return;
    errors_ = plan.game / "client-stderr.txt";
    const std::filesystem::path errors = errors_;
    process_ = std::make_unique<nettest::PeerProcess>([&plan, fds, errors](int reportFd) {
        // Pipes of the servers and other clients forked before it stay theirs:
        // a command pipe of the test must end when the test closes it.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != reportFd && fd != fds[0]) ::close(fd);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        if (!std::freopen(errors.c_str(), "w", stderr)) return 126;
        return RunPlannedClient(plan, reportFd, fds[0]);
    });
    ::close(fds[0]);
    commandFd_ = fds[1];
}

void GameClientProcess::Command(const std::string& line) {
    const std::string l = line + "\n";
    if (commandFd_ >= 0) (void)!::write(commandFd_, l.data(), l.size());
}

std::optional<std::string> GameClientProcess::WaitForLine(const std::string& prefix, unsigned timeoutMs) {
    return WaitForMatch(prefix, false, timeoutMs);
}

bool GameClientProcess::WaitForExactLine(const std::string& line, unsigned timeoutMs) {
    return WaitForMatch(line, true, timeoutMs).has_value();
}

std::optional<std::string> GameClientProcess::WaitForMatch(const std::string& prefix, bool whole, unsigned timeoutMs) {
    if (!process_) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::vector<std::string>& lines = process_->Lines();
        taken_.resize(lines.size(), false);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (taken_[i] || lines[i].compare(0, prefix.size(), prefix) != 0) continue;
            if (whole && lines[i].size() != prefix.size()) continue;
            taken_[i] = true;
            return lines[i].substr(prefix.size());
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        if (!lines.empty() && lines.back().rfind("ended ", 0) == 0) return std::nullopt;  // it will say no more
        // Reads what the client reported meanwhile ("\n" starts no line); an
        // ended client returns at once, so wait a little here.
        process_->WaitForLine("\n", 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<std::string> GameClientProcess::Lines() const {
    return process_ ? process_->Lines() : std::vector<std::string>{};
}

int GameClientProcess::Finish(unsigned timeoutMs) {
    if (commandFd_ >= 0) {
        ::close(commandFd_);
        commandFd_ = -1;
    }
    return process_ ? process_->Wait(timeoutMs) : -1;
}

std::string GameClientProcess::Errors() const {
    std::ifstream in(errors_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string GameClientProcess::ErrorTail() const {
    std::string out;
    // Its standard error, then the end of the game's own log.
    for (const std::filesystem::path& file :
         {errors_, errors_.parent_path() / "ZRN2debug.txt", errors_.parent_path() / "networkdebug.txt"}) {
        std::ifstream in(file, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out += "== " + file.filename().string() + "\n" + (all.size() > 5000 ? all.substr(all.size() - 5000) : all) + "\n";
    }
    return out;
}

bool ReadPoint(const std::string& text, float& x, float& z) {
    std::istringstream in(text);
    // "sees <nick> x z" and "stopped <nick> x z" carry the nick first; "at x z" does not.
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() < 2) return false;
    x = std::strtof(words[words.size() - 2].c_str(), nullptr);
    z = std::strtof(words[words.size() - 1].c_str(), nullptr);
    return true;
}
