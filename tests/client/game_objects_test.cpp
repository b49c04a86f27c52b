// The object types as the game uses them: valid ids, names, weights; using an
// object from the inventory (the requests on the wire, the refusals in the
// chat, the amount window for a stack); the server's confirmation of a use
// (its texts and the inventory's change); the use and loss requests.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Ident.h"
#include "Orvane/Video.h"
#include "client/gameplay/GameObjects.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "object_table.h"
#include "pcx_writer.h"
#include "platform/byteorder.h"
#include "window_events.h"

namespace {

using object_table::Type;



// Classes: 1 weapon, 2 chemical, 3 healing, 4 restoring, 5 light, 8 game sets,
// 9 recipes, 12 head armour, 17 books, 20 shirts.
const std::initializer_list<Type> kTypes = {
    {1, nullptr, 0},
    {2, "una espada corta", 1, 0, 1, 0, 30, 0, 0xFFFF, {}, 0, 0, 0, 1},
    {3, "una poción roja", 3, 1, 1, 40, 3},
    {4, "una hierba de monte", 3, 1, 5, 20, 3},
    {5, "un vino dulce", 4, 4, 1, 0, 5},
    {6, "una piedra", 2, 0, 1, 0, 3},
    {7, "una pluma de grulla", 4, 13, 1, 0, 1},
    {8, "un pan de centeno", 4, 1, 1, 15, 2},
    {9, "un trapo", 3, 2, 1, 0, 1},
    {10, "oro", 3, 1, 1, 5, 1},
    {11, "un casco de hierro", 12, 0, 3, 0, 40, 0, 0x0001},
    {12, "una pluma ligera", 6, 0, 1, 0, 25, 4},
    {13, "una receta de pan", 9, 0, 1, 30, 1},
    {14, "una receta de sopa", 9, 0, 1, 31, 1},
    {15, "una receta de caldo", 9, 0, 1, 32, 1},
    {16, "una receta de olla", 9, 0, 1, 33, 1},
    {17, "un libro vacío", 17, 0, 1, 0, 10},
    {18, "una manta", 5, 0, 1, 0, 25},
    {19, "un 3 de copas", 7, 0, 1, 0, 1},
    {20, "un arco largo", 1, 0, 1, 0, 10, 0, 0xFFFF, {}, 0, 0, 0, 2},
    {21, "una honda", 1, 0, 1, 0, 10, 0, 0xFFFF, {}, 0, 0, 0, 7},
    {22, "una caja de mus", 8, 8},
    {93, "un tablero de ajedrez", 8},
    {94, "una baraja de póquer", 8},
    {95, "un tablero de damas", 8},
    {96, "una baraja de mus", 8},
    {97, "un dado", 8},
    {1064, "una blusa de lino", 20, 0, 1},
    {1142, "una camisa de lino", 20, 0, 1},
};

class GameObjectsTest : public WindowSetTest {
protected:
    // Loads the types and classes before choosing the character, here class 0, sex 1 (a man) and
    // level 3. The final NewChat and NewLog move the read marks past the set-up's own output.
    void SetUp() override {
        WindowSetTest::SetUp();
        DebugLogFlag = 1;
        OpenChatWin();
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        object_table::Load(kTypes);
        object_table::LoadClasses();
        object_table::SetCharacter(0, 1, 3);
        // Supplies 30 (anyone), 31 (a skill byte below 100), 32 (skill 1: class 2 may not) and 33 (skill 9, unknown).
        const BYTE skill[] = {0, 50, 101, 109};
        // Supply 30 + i gets skill[i]. The recipes 13 to 16 name these supplies in turn, so recipe
        // 15 leads to supply 32 with byte 101. Values from 100 up mean a skill, the byte less 100;
        // 0 is open to anyone.
        for (int i = 0; i < 4; ++i) CreateSupplyInfo(static_cast<WORD>(30 + i))->byte22 = skill[i];
        game_status = BRENMOOR;
        SentWire.clear();
        GamePacketSinkHook = CatchHex;
        NewChat();
        NewLog();
    }
    // Also undoes what using an object leaves behind: the pending window action, the object being
    // studied and the busy cursor. Freeing the types works even when a test has already freed
    // them.
    void TearDown() override {
        GamePacketSinkHook = nullptr;
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
        FreeSuppliesInfo();
        FreeObjectTypes();
        FreeClassInfo();
        PendingWinAction = 0;
        ActionObjectId = 0;
        SetBusyCursor(0);
        game_status = MENU;
        CloseConsole();
        DebugLogFlag = 0;
        WindowSetTest::TearDown();
    }
    std::vector<std::string> NewChat() { return game_room::NewListLines(2, chatSeen_); }
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }
    InvItem* Hold(WORD id, DWORD count, DWORD extra = 0) {
        // NewInvItem takes the extra word before the count, the reverse of this helper's order.
        return NewInvItem(&InventoryItems, &InventoryItemCount, id, extra, count);
    }
    // Pairs of id and count in the order of the list, so a comparison also checks the order of the
    // entries.
    std::vector<std::pair<WORD, DWORD>> Inventory() const {
        std::vector<std::pair<WORD, DWORD>> out;
        for (const InvItem* e = InventoryItems; e; e = e->next) out.emplace_back(e->id, e->count);
        return out;
    }
    int chatSeen_ = 0;
    std::size_t logSeen_ = 0;
};

TEST_F(GameObjectsTest, ValidIdsNeedTheTableARecordANameAndAnImageNameAndMoneyIsAlwaysValid) {
    // Three records are spoiled in different ways: 20 keeps an empty image name and stays valid,
    // 21 loses its image name and 22 its id, and both of these become invalid. Id 23 lies inside
    // the table but has no record, and 1143 is one past the last.
    ObjectInfo[20].imageName[0] = 0;  // an empty name is still a name
    StrFree(&ObjectInfo[21].imageName);
    ObjectInfo[22].id = 0;
    struct Case {
        WORD id;
        bool valid;
    } const cases[] = {{0, false}, {1, true}, {2, true}, {23, false}, {20, true}, {21, false},
                       {22, false}, {1142, true}, {1143, false}, {0xFFFF, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidObjectId(c.id), c.valid) << c.id;
        // The lookup and the check must agree for every id, as a null record is how the lookup
        // reports an invalid one.
        EXPECT_EQ(FindObjectTypeInList(c.id) != nullptr, c.valid) << c.id;
    }
    // Without a table even money, valid above with no name, is refused.
    FreeObjectTypes();
    EXPECT_FALSE(IsValidObjectId(1));
    EXPECT_EQ(FindObjectTypeInList(1), nullptr);
}

TEST_F(GameObjectsTest, NamesComeFromTheRecordTheClassAndTheKindTables) {
    // The short name drops the first word and puts the next in upper case: "una espada corta"
    // gives "Espada corta". A name of one word, like "oro", leaves nothing.
    struct Case {
        WORD id;
        const char* shortName;
        const char* className;
        const char* kindName;
        const char* narration;
    } const cases[] = {
        {2, "Espada corta", "Arma de tiro", "---", "---"},  // weapon kind 1; kind 0
        {20, "Arco largo", "Arma cortante", "---", "---"},
        {21, "Honda", "<undefined weapon>", "---", "---"},
        {3, "Poción roja", "Comida y bebida", "Vida", "PUNTOS DE VIDA"},  // kind 1
        {7, "Pluma de grulla", "Química arrojadiza", "Rapidez", "Rapidez"},  // kind 13
        {22, "Caja de mus", "Juegos", "---", "---"},  // kind 8
        {10, "", "Comida y bebida", "Vida", "PUNTOS DE VIDA"},  // one word: no short name
        {19, "3 de copas", "Bolsa", "---", "---"},  // a digit is not upper-cased
        {1, "", "", "---", "---"},                         // money: no name, class 0
        {500, "", "", "", ""},                             // past the table
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetObjectShortName(c.id), c.shortName) << c.id;
        EXPECT_STREQ(GetWeaponName(c.id), c.className) << c.id;
        // Each result is compared before the next call, because both functions write to the same
        // buffer; two stored pointers would both show the later text.
        EXPECT_STREQ(GetObjectKindName(c.id), c.kindName) << c.id;
        EXPECT_STREQ(GetObjectAttributeText(c.id), c.narration) << c.id;
    }
    // The kind names share one buffer: the later call's text is the one read.
    const char* kind = GetObjectKindName(3);
    GetObjectAttributeText(3);
    EXPECT_STREQ(kind, "PUNTOS DE VIDA");
}

TEST_F(GameObjectsTest, WeightsAreTenthsForLightObjectsTruncatedButNeverZeroAndMoneyWeighsNothing) {
    // The last two rows guard the arithmetic at the top of the range. Three times 0xFFFFFFFF does
    // not fit in 32 bits and is held at the maximum. 0.3 times it is 1288490188.5, which needs a
    // double: a float of that size moves in steps of 128.
    struct Case {
        WORD id;
        DWORD count;
        DWORD weight;
    } const cases[] = {
        {3, 25, 7},    // class 3, weight 3: 7.5 truncated
        {3, 1, 1},     // 0.3 raised to 1
        {3, 0, 1},     // even no units
        {6, 25, 75},   // class 2: whole units
        {18, 3, 7},    // class 5 in tenths: 7.5
        {12, 4, 10},   // flag bit 2 in tenths
        {1, 1000, 0},  // money
        {500, 3, 0},   // no such object
        {6, 0xFFFFFFFF, 0xFFFFFFFF},  // 3 x u32 saturates
        {3, 0xFFFFFFFF, 1288490188},  // 0.3 x u32 in double
    };
    for (const Case& c : cases) EXPECT_EQ(GetObjectWeight(c.id, c.count), c.weight) << c.id << " x " << c.count;
    // Money adds 0, the 25 potions 7 and the two stones 6, which makes 13.
    Hold(1, 500);
    Hold(3, 25);
    Hold(6, 2);
    GetCarriedWeight();
    EXPECT_EQ(CarriedWeight, 13u);
    // The sum is held at the maximum as well. A plain 32-bit addition of 13 and 0xFFFFFFFF would
    // wrap round to 12 and make a huge load look light.
    Hold(6, 0xFFFFFFFF);
    GetCarriedWeight();
    EXPECT_EQ(CarriedWeight, 0xFFFFFFFFu);
}

TEST_F(GameObjectsTest, UseAndLossRequestsCarryTheIdTheAmountAndTheExtraWordAsHeld) {
    // The extra word has four different bytes, so the wire shows its order: 0xA1B2C3D4 goes out as
    // d4 c3 b2 a1, after a 16-bit id and a 32-bit amount.
    InvItem* poison = Hold(3, 3, 0xA1B2C3D4);
    SendUseObject(poison, 2);
    SendPlayerLostObject(poison, 10);  // capped to the 3 held
    // The three units are still held after the first loss request, so this one is sent in full
    // too.
    SendPlayerLostObject(poison, 1);
    // A null item sends nothing, which is why five calls make three packets.
    SendUseObject(nullptr, 1);
    SendPlayerLostObject(nullptr, 1);
    const std::vector<std::string> expected = {"166: 03 00 02 00 00 00 d4 c3 b2 a1",
                                           "24: 03 00 03 00 00 00 d4 c3 b2 a1",
                                           "24: 03 00 01 00 00 00 d4 c3 b2 a1"};
    EXPECT_EQ(SentLines(), expected);
    const std::string log = NewLog();
    EXPECT_NE(log.find("Petición de uso de una poción roja"), std::string::npos) << log;
    EXPECT_NE(log.find("Sent PLAYERLOSTOBJECT [3]"), std::string::npos) << log;
    // A request leaves the inventory as it was; units go when the server's confirmation arrives.
    EXPECT_EQ(Inventory(), (std::vector<std::pair<WORD, DWORD>>{{3, 3}})) << "the server answers the use";
}

TEST_F(GameObjectsTest, RemovingOneUnitDropsTheEntryAtZeroAndIgnoresObjectsNotHeld) {
    Hold(3, 2);
    Hold(6, 1);
    RemoveOneInventoryItem(3);
    EXPECT_EQ(Inventory(), (std::vector<std::pair<WORD, DWORD>>{{3, 1}, {6, 1}}));
    // Takes the last unit of 6, so the whole entry goes instead of staying at 0. The two calls
    // after it name an object not held and the id 0, and must change nothing.
    RemoveOneInventoryItem(6);
    RemoveOneInventoryItem(7);
    RemoveOneInventoryItem(0);
    EXPECT_EQ(Inventory(), (std::vector<std::pair<WORD, DWORD>>{{3, 1}}));
    EXPECT_EQ(InventoryItemCount, 1u);
    // Removing the last entry has to leave the list head null and the count 0 together.
    RemoveOneInventoryItem(3);
    EXPECT_EQ(InventoryItems, nullptr);
    EXPECT_EQ(InventoryItemCount, 0u);
    void* block = std::malloc(16);
    // Frees the block and clears the caller's pointer through its address, which makes the second
    // call below a call on null that does nothing.
    FreeHeldBlock(&block);
    EXPECT_EQ(block, nullptr);
    FreeHeldBlock(&block);
}

TEST_F(GameObjectsTest, UsingAnObjectSendsItAsksForAnAmountOrSaysWhyNot) {
    struct Case {
        const char* what;
        WORD id;
        DWORD count;
        BYTE characterClass, sex, level;
        std::vector<std::string> wire;
        std::vector<std::string> chat;
        // 18 marks the amount window as waiting for an answer. In that state no request has gone
        // out yet.
        DWORD pendingAction;
    };
    // The level limit is inclusive: object 4 asks for 5, so level 4 is refused and 5 passes. The
    // helmet's class mask is 0x0001, so class 0 finds its bit set and class 4, testing bit 4, does
    // not. The ids on the wire are little-endian words: 28 04 is 0x0428, or 1064.
    const Case cases[] = {
        {"a single healing object is used at once", 3, 1, 0, 1, 3, {"166: 03 00 01 00 00 00 00 00 00 00"}, {}, 0},
        {"a stack of 5 opens the amount window", 3, 5, 0, 1, 3, {}, {}, 18},
        {"a healing object above the level", 4, 1, 0, 1, 4, {}, {"No tienes nivel suficiente para usar una hierba de monte."}, 0},
        {"the required level itself passes", 4, 1, 0, 1, 5, {"166: 04 00 01 00 00 00 00 00 00 00"}, {}, 0},
        {"kinds 4 and 11 skip the level", 5, 2, 0, 1, 1, {}, {}, 18},
        {"kind 13 sends one unit of a stack", 7, 4, 0, 1, 1, {"166: 07 00 01 00 00 00 00 00 00 00"}, {}, 0},
        {"another kind of consumable", 9, 1, 0, 1, 3, {}, {"No puedes usar un trapo."}, 0},
        {"a chemical", 6, 1, 0, 1, 3, {}, {"No puedes usar una piedra."}, 0},
        {"a game set", 94, 1, 0, 1, 3, {"166: 5e 00 01 00 00 00 00 00 00 00"}, {}, 0},
        {"another class-8 object", 97, 1, 0, 1, 3, {}, {"No puedes usar un dado."}, 0},
        {"a helmet for class 0", 11, 1, 0, 1, 3, {"174: 0b 00"}, {"Te pones un casco de hierro."}, 0},
        {"a helmet whose class bit is clear", 11, 1, 4, 1, 3, {}, {"Un Monjo no puede llevar un casco de hierro."}, 0},
        {"a helmet below its level", 11, 1, 0, 1, 2, {}, {"No tienes nivel suficiente para usar un casco de hierro."}, 0},
        {"a woman's shirt on a man", 1064, 1, 0, 1, 3, {}, {"una blusa de lino es ropa de mujer."}, 0},
        {"a woman's shirt on a woman", 1064, 1, 0, 0, 3, {"211: 28 04"}, {"Te pones una blusa de lino."}, 0},
        {"a man's shirt on a woman", 1142, 1, 0, 0, 3, {}, {"una camisa de lino es ropa de hombre."}, 0},
        {"a recipe anyone may study", 13, 2, 0, 1, 3, {"166: 0d 00 01 00 00 00 00 00 00 00"}, {"Estudias una receta de pan."}, 0},
        {"a recipe of a skill byte below 100", 14, 1, 0, 1, 3, {}, {"Estudias una receta de sopa."}, 0},
        {"a recipe of a skill the class may use", 15, 1, 0, 1, 3, {"166: 0f 00 01 00 00 00 00 00 00 00"}, {"Estudias una receta de caldo."}, 0},
        {"a recipe of a skill the class may not use", 15, 1, 2, 0, 3, {}, {"Estudias una receta de caldo.", "Un ladrona no sabe nada de alquimia."}, 0},
        {"a recipe of an unknown skill", 16, 1, 0, 1, 3, {}, {"Estudias una receta de olla."}, 0},
        {"a recipe without its supply", 12, 1, 0, 1, 3, {}, {"No puedes usar una pluma ligera."}, 0},
    };
    for (const Case& c : cases) {
        object_table::SetCharacter(c.characterClass, c.sex, c.level);
        // One object is held per case, so the check at the end can compare the full inventory.
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
        InvItem* item = Hold(c.id, c.count);
        SentWire.clear();
        // The earlier case may have left a window pending or a study under way with the busy
        // cursor on, and these would spill into the next one.
        PendingWinAction = 0;
        ActionObjectId = 0;
        SetBusyCursor(0);
        UseInventoryObject(item, nullptr);
        EXPECT_EQ(SentLines(), c.wire) << c.what;
        std::vector<std::string> chat;
        for (const std::string& line : c.chat) chat.push_back(Ch0(line));
        EXPECT_EQ(NewChat(), chat) << c.what;
        EXPECT_EQ(PendingWinAction, c.pendingAction) << c.what;
        // A recipe counts as being studied once its request has gone out. Recipe 14 says
        // "Estudias" in the chat but sends nothing, so the object id and the busy cursor both stay
        // at 0.
        const bool study = c.id >= 13 && c.id <= 16 && !c.wire.empty();
        EXPECT_EQ(ActionObjectId, study ? c.id : 0) << c.what;
        EXPECT_EQ(BusyCursor, study ? 1 : 0) << c.what;
        // Even where a request was sent the units stay, because OnObjectUsed is what takes them
        // away.
        EXPECT_EQ(Inventory(), (std::vector<std::pair<WORD, DWORD>>{{c.id, c.count}})) << c.what;
    }
    // SentWire is still empty from the last case, a refusal, so this shows that the null item sent
    // nothing either.
    UseInventoryObject(nullptr, nullptr);
    EXPECT_TRUE(SentWire.empty());
}

TEST_F(GameObjectsTest, ABookWithoutItsTextEndsTheGame) {
    InvItem* book = Hold(17, 1);
    // The call ends the process, so it runs in a child process and the test goes on. The pattern
    // is matched against the child's error output, hence the escaped square brackets around the
    // id.
    EXPECT_EXIT(UseInventoryObject(book, nullptr), ::testing::ExitedWithCode(1),
                "You tried to open a NULL TextBookID\n\\[17\\] <un libro vacío>");
}

TEST_F(GameObjectsTest, AConfirmedUseSaysWhatHappenedAndTakesTheUnitsFromTheInventory) {
    struct Case {
        const char* what;
        WORD id;
        // The amount confirmed may exceed what is held. Nine units of the bread with two held
        // still report 9 * 15 = 135, and the entry drops to nothing instead of going below zero.
        DWORD held, used;
        // 500 is 50 of 100, exactly half, and does not earn the "mucho mejor" ending; 501 does.
        DWORD health;  // tenths, against a maximum of 100
        std::vector<std::string> chat;
        // Units that remain, 0 meaning that the entry is gone. The game sets and the objects that
        // do nothing keep theirs.
        DWORD left;
    };
    const Case cases[] = {
        {"one healing unit, above half health", 3, 3, 1, 600, {"Tomas una poción roja y te sientes mucho mejor."}, 2},
        {"one healing unit, at half health", 3, 3, 1, 500, {"Tomas una poción roja."}, 2},
        {"two healing units, above half", 3, 3, 2, 501, {"Tomas 2 de Poción roja y te sientes mucho mejor."}, 1},
        {"three healing units, below half", 3, 3, 3, 100, {"Tomas 3 de Poción roja."}, 0},
        {"several of a one-word name say nothing", 10, 4, 2, 100, {}, 2},
        {"another kind of class 3 does nothing", 9, 2, 1, 100, {}, 2},
        {"one restoring unit", 8, 5, 1, 100, {"Usas un pan de centeno y recuperas 15."}, 4},
        {"four restoring units", 8, 5, 4, 100, {"Usas 4 de Pan de centeno y recuperas 60."}, 1},
        {"one drink", 5, 2, 1, 900, {"Tomas un vino dulce."}, 1},
        {"two drinks", 5, 2, 2, 900, {"Tomas 2 de Vino dulce."}, 0},
        {"a feather", 7, 1, 1, 100, {"Tomas una pluma de grulla y te sientes ligero."}, 0},
        {"more than held", 8, 2, 9, 100, {"Usas 9 de Pan de centeno y recuperas 135."}, 0},
        {"the chess set is not consumed", 93, 1, 1, 100, {"Preparas el tablero de ajedrez."}, 1},
        {"the poker set", 94, 1, 1, 100, {"Repartes las cartas de póquer."}, 1},
        {"the checkers set", 95, 1, 1, 100, {"Preparas el tablero de damas."}, 1},
        {"the mus set", 96, 1, 1, 100, {"Repartes las cartas del mus."}, 1},
        {"another game object", 97, 1, 1, 100, {}, 1},
        {"a weapon", 2, 1, 1, 100, {}, 1},
    };
    // The maximum at offset 52 is in whole points while the health at 278 is in tenths, so the two
    // must be brought to one scale before they are compared.
    plat::StoreU32(ClientCharacter + 52, 100);
    for (const Case& c : cases) {
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
        // A bystander placed ahead of the used object. It has to survive every case with its one
        // unit, which shows that the right entry was changed.
        Hold(6, 1);
        Hold(c.id, c.held);
        plat::StoreU32(ClientCharacter + 278, c.health);
        // Clears the speed flag so that the check below sees whether this use set it; object 7 is
        // the one that does.
        plat::StoreU32(ClientCharacter + 274, 0);
        OnObjectUsed({c.id, c.used});
        std::vector<std::string> chat;
        for (const std::string& line : c.chat) chat.push_back(Ch0(line));
        EXPECT_EQ(NewChat(), chat) << c.what;
        std::vector<std::pair<WORD, DWORD>> left = {{6, 1}};
        if (c.left) left.emplace_back(c.id, c.left);
        EXPECT_EQ(Inventory(), left) << c.what;
        EXPECT_EQ(plat::LoadU32(ClientCharacter + 274), c.id == 7 ? 1u : 0u) << c.what;
        // A handled use leaves a log line. Object 10 is the silent exception: its units are taken
        // and logged, but several units of it have no short name to put in the chat.
        const bool handled = !c.chat.empty() || c.id == 10;
        EXPECT_EQ(NewLog().find("Usado Objeto " + std::to_string(c.id)) != std::string::npos, handled) << c.what;
    }
    // An object the inventory does not hold, and a use of no units, change nothing.
    FreeInvItemList(&InventoryItems, &InventoryItemCount);
    Hold(6, 1);
    // The bread is not in the inventory here, so the confirmation is dropped without a line in the
    // chat. The call after it confirms 0 units of an object that is held, which is logged and
    // takes nothing.
    OnObjectUsed({8, 1});
    OnObjectUsed({6, 0});
    EXPECT_TRUE(NewChat().empty());
    EXPECT_EQ(Inventory(), (std::vector<std::pair<WORD, DWORD>>{{6, 1}}));
    EXPECT_NE(NewLog().find("ITEMUSED of [6] with no units"), std::string::npos);
}

TEST_F(GameObjectsTest, PicturesLoadOnceFromTheObjectFolderWithTheirKeyAndDrawClipped) {
    std::vector<std::uint32_t> pixels(8 * 6, 0x00FF00FF);
    // Index 6 * 8 / 2 is 24, the start of row 3, so that whole row of eight pixels turns green and
    // the rest stays in the magenta key.
    for (int i = 0; i < 8; ++i) pixels[static_cast<std::size_t>(6 * 8 / 2 + i)] = 0x0000FF00;
    Write("DATA/OBJETOS/objeto3.PCX", WritePcx24(8, 6, pixels));
    ObjectInfoEntry* potion = FindObjectTypeInList(3);
    LoadObjectImage(potion);
    ASSERT_NE(potion->image, nullptr);
    // Keeping the pointer shows that the second load returns without replacing the picture; a
    // reload would lose the first block or leave users of it with a stale pointer.
    BLOCK* first = potion->image;
    LoadObjectImage(potion);
    EXPECT_EQ(potion->image, first) << "loaded once";
    // A missing picture, and a name that leaves the folder, load nothing.
    Write("DATA/otro.PCX", WritePcx24(8, 6, pixels));
    // The old name is freed and the new one allocated with StrDup, since the table frees its names
    // itself. The file named does exist one folder up, so the picture stays null because the name
    // is refused and not because the file is absent.
    StrFree(&ObjectInfo[6].imageName);
    ObjectInfo[6].imageName = StrDup("..\\otro.PCX");
    LoadObjectImage(FindObjectTypeInList(6));
    LoadObjectImage(FindObjectTypeInList(8));
    EXPECT_EQ(ObjectInfo[6].image, nullptr);
    EXPECT_EQ(ObjectInfo[8].image, nullptr);
    EXPECT_NE(NewLog().find("Object [6] has an image name outside its folder"), std::string::npos);
    // The magenta key leaves the row of green alone; the clip rectangle trims it.
    FillRect(BackBlock->surface, 0, 0, 640, 480, 0);
    SetClipRect(640, 480, 0, 0);
    // Drawn at x 636 the picture is 8 wide but has 4 columns inside the 640, so 4 green pixels
    // show. The black count right after proves that no magenta was copied.
    DrawObjectImage(BackBlock, potion, 636, 10);
    EXPECT_EQ(CountColour(BackBlock, 0, 0, 640, 480, Rgb16(0, 255, 0)), 4);
    EXPECT_EQ(CountColour(BackBlock, 0, 0, 640, 480, 0), 640 * 480 - 4);
    // An object without a picture and a missing target both draw nothing, so the count stays as it
    // was.
    DrawObjectImage(BackBlock, FindObjectTypeInList(8), 0, 0);
    DrawObjectImage(nullptr, potion, 0, 0);
    EXPECT_EQ(CountColour(BackBlock, 0, 0, 640, 480, 0), 640 * 480 - 4);
}

TEST_F(GameObjectsTest, TheEndOfTheGameFreesTheTableWithItsPicturesAndLeavesTheFolder) {
    BLOCK* image = new BLOCK;
    // The table entry takes over the block; FreeObjectTypes disposes of it, and the test must not
    // delete it.
    ObjectInfo[3].image = image;
    // Added by hand, as loading a picture is not part of this test, so that the removal checked
    // below has something to remove.
    SearchPath.Add("DATA\\OBJETOS\\");
    FreeObjectTypes();
    EXPECT_EQ(ObjectInfo, nullptr);
    EXPECT_EQ(ObjectInfoCount, 0);
    EXPECT_FALSE(SearchPath.Contains("DATA\\OBJETOS\\"));
    // A second call finds the table already null and must do nothing; the tear-down relies on this
    // too.
    FreeObjectTypes();
}

}  // namespace
