// Supplies: the SUPPLIESINFO table of shops, quests, combinators, containers
// and stores, and the supply opened by the server.

#include <cstdio>
#include <cstring>

#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/ItemLists.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/world/zone.h"
#include "client/windows/GameWinId.h"

SupplyInfo* SupplyList = nullptr;
DWORD SupplyCount = 0;

namespace {

// Least wire sizes: a count larger than the rest of the table can hold is
// refused before anything is allocated.
constexpr std::size_t kSupplyMinSize = 2 + 1 + 4 + 2 + 2 + 2 + 2;
constexpr std::size_t kObjectMinSize = 2 + 6 + 1 + 8 + 1 + 2 + 2;
constexpr std::size_t kComponentSize = 6;
constexpr std::size_t kExtraSize = 7;

void FreeComponents(SupplyComponent* c) {
    while (c) {
        SupplyComponent* next = c->next;
        delete c;
        c = next;
    }
}

void FreeObject(SupplyObject* o) {
    FreeComponents(o->components);
    StrFree(&o->name);
    delete[] o->extraWords;
    delete[] o->extraBytes;
    delete[] o->extraValues;
    delete o;
}

void FreeSupply(SupplyInfo* s) {
    for (SupplyObject* o = s->objects; o;) {
        SupplyObject* next = o->next;
        FreeObject(o);
        o = next;
    }
    StrFree(&s->name);
    delete s;
}

template <class T>
void Append(T*& head, T* item) {
    if (!head) {
        head = item;
    } else {
        head->tail->next = item;
    }
    head->tail = item;
}

void ReadObject(PacketReader& in, SupplyObject* o) {
    in.u8(o->byte26);
    in.u8(o->byte59);
    in.u8(o->requiredLevel);
    in.u8(o->byte60);
    in.u8(o->byte35);
    in.u8(o->byte58);
    const char* name = nullptr;
    in.netString(name);
    o->name = name ? StrDup(name) : nullptr;
    in.u16(o->value30);
    in.u16(o->classMask);
    in.u16(o->value36);
    in.u16(o->value56);
    in.u8(o->byte61);
    WORD components = 0;
    in.u16(components);
    if (!in.ok()) return;
    if (components > in.Remaining() / kComponentSize) return in.Fail(PacketResult::BadCount);
    for (WORD k = 0; k < components; ++k) {
        WORD id = 0;
        DWORD amount = 0;
        in.u16(id);
        in.u32(amount);
        AddSupplyComponent(id)->amount = amount;
    }
    WORD extras = 0;
    in.u16(extras);
    if (!in.ok()) return;
    if (extras > in.Remaining() / kExtraSize) return in.Fail(PacketResult::BadCount);
    o->extraCount = extras;
    o->extraWords = new WORD[extras ? extras : 1]{};
    o->extraValues = new DWORD[extras ? extras : 1]{};
    o->extraBytes = new BYTE[extras ? extras : 1]{};
    for (WORD k = 0; k < extras; ++k) {
        in.u16(o->extraWords[k]);
        in.u32(o->extraValues[k]);
        in.u8(o->extraBytes[k]);
    }
    o->lastIndex = static_cast<std::int32_t>(extras) - 1;
}

void ReadSupply(PacketReader& in, SupplyInfo* s) {
    const char* name = nullptr;
    in.netString(name);
    s->name = name ? StrDup(name) : nullptr;
    in.u8(s->byte22);
    in.u8(s->byte17);
    in.u8(s->byte18);
    in.u8(s->type);
    in.u16(s->vendorTextId);
    in.u8(s->byte23);
    in.u8(s->byte24);
    WORD unused = 0;
    in.u16(unused);
    WORD objects = 0;
    in.u16(objects);
    if (!in.ok()) return;
    if (objects > in.Remaining() / kObjectMinSize) return in.Fail(PacketResult::BadCount);
    for (WORD k = 0; k < objects && in.ok(); ++k) {
        WORD id = 0;
        in.u16(id);
        SupplyObject* o = CreateSupplyObject(id);
        o->lastIndex = -1;
        ReadObject(in, o);
    }
}

}  // namespace

SupplyInfo* CreateSupplyInfo(WORD supplyId) {
    auto* s = new SupplyInfo{};
    s->supplyId = supplyId;
    Append(SupplyList, s);
    ++SupplyCount;
    return s;
}

SupplyObject* CreateSupplyObject(WORD objectId) {
    SupplyInfo* s = SupplyList ? SupplyList->tail : nullptr;
    if (!s) return nullptr;
    auto* o = new SupplyObject{};
    o->objectId = objectId;
    Append(s->objects, o);
    ++s->objectCount;
    s->current = o;
    return o;
}

SupplyComponent* AddSupplyComponent(WORD componentId) {
    SupplyInfo* s = SupplyList ? SupplyList->tail : nullptr;
    SupplyObject* o = s ? s->current : nullptr;
    if (!o) return nullptr;
    for (SupplyComponent* c = o->components; c; c = c->next)
        if (c->id == componentId) {
            ++c->amount;
            return o->current = c;
        }
    auto* c = new SupplyComponent{};
    c->id = componentId;
    c->amount = 1;
    Append(o->components, c);
    ++o->componentCount;
    return o->current = c;
}

void FreeSuppliesInfo() {
    for (SupplyInfo* s = SupplyList; s;) {
        SupplyInfo* next = s->next;
        FreeSupply(s);
        s = next;
    }
    SupplyList = nullptr;
    SupplyCount = 0;
}

SupplyInfo* GetSupplyInfo(WORD supplyId) {
    for (SupplyInfo* s = SupplyList; s; s = s->next)
        if (s->supplyId == supplyId) return s;
    return nullptr;
}

PacketResult ReadSuppliesInfo(const BYTE* data, std::size_t size) {
    FreeSuppliesInfo();
    PacketReader in(data, size);
    WORD unused = 0, count = 0;
    in.u16(unused);
    in.u16(count);
    if (in.ok() && count > in.Remaining() / kSupplyMinSize) in.Fail(PacketResult::BadCount);
    for (WORD k = 0; k < count && in.ok(); ++k) {
        WORD id = 0;
        in.u16(id);
        ReadSupply(in, CreateSupplyInfo(id));
    }
    const PacketResult result = in.Finish();
    if (result != PacketResult::Ok) FreeSuppliesInfo();
    return result;
}

int LeechSuppliesInfoPacket(const BYTE* data, DWORD size) {
    const PacketResult result = ReadSuppliesInfo(data, size);
    if (result != PacketResult::Ok) {
        ClientDebugLog("#dERROR #aSUPPLIESINFO refused: %s", PacketResultName(result));
        return 0;
    }
    ClientDebugLog("   [%d] supplies leeched", static_cast<int>(SupplyCount));
    return 1;
}

namespace {

constexpr WORD kLootSupply = 0xffff;
constexpr WORD kMoneyType = 1;
constexpr int kLootListWidth = 133, kLootListHeight = 150;

int FrameTop() { return WinFrameSet[1] ? WinFrameSet[1]->height : 0; }
// The toolkit makes a text button's bitmap one font-15 line high, less 2.
int TextButtonHeight() {
    const BitmapFont* font = FontOf(15);
    return font ? font->lineHeight - 2 : 0;
}

// Window 66: a framed modal window around the loot list, its drag bar, its
// button and, for a clan member, a second button (texts 779 and 780).
void OpenLootWindow(const GameObjectEntry* objects, WORD count, DWORD money) {
    // A loot opened again replaces the window; its lines go with it.
    CloseWin(FindWin(kSupplyWin));
    const int barHeight = FrameTop();
    const int width = kLootListWidth + 10;
    const int height = kLootListHeight + barHeight + TextButtonHeight() + 40;
    WindowDesc* desc = NewWindowDesc(kSupplyWin, (640 - width) / 2, (480 - height) / 2, width, height, GameWinEvent);
    desc->layer = 3;
    desc->frame = kWinFrameShaded;
    BuildWinFrameSurface(desc);
    if (desc->background) {
        UseFontOwnColours(20, GetText(778));
        PrintFontText(20, desc->background, 20, 3, GetText(778), 1, 0);
    }
    const bool clan = ClientClanId() != 0;
    WinControlTable* controls = NewWinControlTable(clan ? 3 : 2);
    WinControl* c = controls->controls;
    c[0].type = 3;
    c[0].width = static_cast<WORD>(width);
    c[0].height = static_cast<WORD>(barHeight);
    c[1].type = 7;
    c[1].layout = 2;
    c[1].text = CopyString(GetText(779));
    if (clan) {
        c[2].type = 51;
        c[2].layout = 2;
        c[2].text = CopyString(GetText(780));
    }
    WindowRec* win = CreateWin(desc, controls);
    if (!win) return;
    auto* list = new ListBoxDesc{};
    list->kind = 2;
    list->type = 2;
    list->font = 1;
    list->x = 5;
    list->y = barHeight + 10;
    list->lineHeight = static_cast<WORD>(GetFontLineHeight(1) + 2);
    list->width = kLootListWidth;
    list->height = kLootListHeight;
    LootListBox = CreateListBox(win, list);
    FreeInvItemList(&LootItems, &LootItemCount);
    if (money) NewInvItem(&LootItems, &LootItemCount, kMoneyType, 0, money);
    for (WORD i = 0; i < count; ++i)
        NewInvItem(&LootItems, &LootItemCount, objects[i].type, objects[i].value, objects[i].count);
    if (LootListBox) {
        for (InvItem* line = LootItems; line; line = line->next)
            ListBoxAddItem(LootListBox, reinterpret_cast<DWORD_PTR>(line), 0);
        RenderListBox(LootListBox, 1);
    }
}

void AddTradeItems(const GameObjectEntry* objects, WORD count) {
    for (WORD i = 0; i < count; ++i)
        NewInvItem(&OtherItems, &OtherItemCount, objects[i].type, objects[i].value, objects[i].count);
}

// The title of a combinator or store: the box's name, or the name of the
// object remembered with it after its first blank.
void SetBoxTitle(bool objectName) {
    const char* title = BoxInUse && BoxInUse->name ? BoxInUse->name : "";
    if (objectName && BoxInUse && BoxInUseVar) {
        const char* name = ObjectTypeName(BoxInUseVar);
        const char* blank = std::strchr(name, ' ');
        title = blank ? blank + 1 : name;
    }
    std::snprintf(SupplyWinTitle, sizeof SupplyWinTitle, "%s", title);
}

// The vendor's phrase on channel 0: its supply text, said by SupplyActor or
// by no one. A supply without a text (id 0) says nothing.
void SayVendorPhrase(const SupplyInfo* supply, const char* logFormat) {
    if (SupplyActor) ClientDebugLog(logFormat, static_cast<int>(supply->vendorTextId));
    if (supply->vendorTextId == 0) {
        ClientDebugLog("Supply [%d] has no vendor text", static_cast<int>(supply->supplyId));
        return;
    }
    const char* text = GetSupplyText(supply->vendorTextId - 1u);
    if (SupplyActor) {
        const char* name = GetPlayerComName(SupplyActor);
        NetChatPrintf(0, "#r%s dice '#x%s#r'", CapitalizeFirstLetter(name ? name : ""), text);
    } else {
        NetChatPrintf(0, "#x'%s'", text);
    }
}

}  // namespace

void NetMsg_SupplyOpened(WORD supplyId, DWORD, WORD count, const GameObjectEntry* objects, DWORD money) {
    if (!objects) count = 0;
    if (supplyId == kLootSupply) {
        OpenLootWindow(objects, count, money);
        SetBusyCursor(0);
        return;
    }
    SupplyInfo* supply = GetSupplyInfo(supplyId);
    if (!supply) {
        ClientDebugLog("#dERROR #aCan't get pointer to SUPPLYinfo [Invalid SupplyID[%d]] ??", supplyId);
        NetOpenConsole();
        return;
    }
    FreeInvItemList(&OtherItems, &OtherItemCount);
    FreeCatalogList(&CatalogItems, &CatalogItemCount);
    switch (supply->type) {
    case 0:
        ShopSupplyId = supplyId;
        for (WORD i = 0; i < count; ++i) NewCatalogItem(&CatalogItems, &CatalogItemCount, objects[i].type);
        OpenShopWindow();
        SayVendorPhrase(supply, "supply->vendortextID==%d");
        break;
    case 1: {
        SupplyWinSupplyId = supplyId;
        SupplyWinMode = 2;
        const char* name = SupplyActor ? GetPlayerComName(SupplyActor) : nullptr;
        std::snprintf(SupplyWinTitle, sizeof SupplyWinTitle, "%s", name ? name : "");
        OpenSupplyWindow();
        SayVendorPhrase(supply, "supply->vendortextID==%d (-1)");
        break;
    }
    case 2:
        AddTradeItems(objects, count);
        SupplyWinSupplyId = supplyId;
        SupplyWinMode = 1;
        SetBoxTitle(true);
        OpenSupplyWindow();
        break;
    case 3: break;
    case 4:
        BankMoney = money;
        if (money) NewInvItem(&OtherItems, &OtherItemCount, kMoneyType, 0, money);
        SetBoxTitle(false);
        AddTradeItems(objects, count);
        OpenBankWindow(2);
        break;
    default:
        ClientDebugLog("#dERROR #aSupply [%d] of unknown type %d", static_cast<int>(supplyId),
                       static_cast<int>(supply->type));
        break;
    }
}

BYTE CheckSupplyForClass(WORD supplyId) {
    const SupplyInfo* supply = GetSupplyInfo(supplyId);
    if (!supply) return 2;
    const BYTE characterClass = ClientCharacter[64];
    float experience = 0;
    std::memcpy(&experience, ClientCharacter + 77, sizeof experience);
    const BYTE level = LevelFromExperience(experience);
    BYTE result = 2;
    for (const SupplyObject* o = supply->objects; o; o = o->next) {
        // A class past the mask's 16 bits can use nothing.
        if (characterClass >= 16 || !(o->classMask >> characterClass & 1)) continue;
        if (o->requiredLevel <= level) return 0;
        result = 1;
    }
    return result;
}
