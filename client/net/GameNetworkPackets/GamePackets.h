#pragma once
// The game packets inside the network library's transport: their ids in both
// directions and one record per payload layout, each read and written field
// by field (PacketIO.h). docs/game-packets.md is the table with a byte example
// of every family.
//
// A message procedure switches on the packet id of the library's packet block
// and reads the payload into the record of that id:
//     MovementRecord move;
//     if (PacketResult r = ReadPacket(block->data, block->size, move); r != PacketResult::Ok)
//         log the id and PacketResultName(r), drop the packet
//     else hand move to the handler
// CheckServerPacket and CheckClientPacket give the same verdict for any id
// from the tables below (UnknownId for an id the direction does not have).

#include <cstddef>
#include <vector>

#include "client/net/GameNetworkPackets/PacketIO.h"
#include "platform/types.h"

// Ids the server sends (and room packets other clients sent, relayed).
namespace ServerGamePacket {
enum : WORD {
    CONNECTIONREFUSED = 1,
    KICKED = 2,
    ROOMSTRING = 3,
    PLAYERSTATUS = 4,
    NETMSG_PASSDOORDENIED = 7,
    SERVERMESSAGE = 8,
    GC_EXITDOOR = 9,
    ROOMMOVEMENT = 10,
    PLAYERMOVEMENT = 11,
    PRIVATESTRING = 14,
    NOTICETEXT387A = 15,      // argument of language text 387
    SERVERSTRING = 16,
    NOTICETEXT389 = 18,   // argument of language text 389
    NOTICETEXT387B = 19,   // argument of language text 387
    SESSIONENDED = 20,    // ends the session with text 383
    SESSIONENDED384 = 21, // ends the session with text 384
    SERVERPARAMS = 22,
    OBJECTADDED = 23,     // an object entry added to the inventory
    VARCHANGED = 27,
    BOXESINFO = 28,
    MAPINFO = 29,
    SUPPLIESINFO = 30,
    BOTSINFO = 31,
    OBJECTSINFO = 32,
    SERVEREVENT = 33,
    BOTENTERSROOM = 35,
    BOTMOVESINROOM = 36,
    BOTLEAVESROOM = 37,
    GAMECOM_ACTION = 38,
    SETPLAYERVARS = 39,
    AGENDAPLAYERADDED = 41,
    AGENDAPLAYERREMOVED = 43,
    AGENDAPLAYERENTERED = 44,
    AGENDAPLAYERLEFT = 45,
    AGENDAPLAYERDIED = 46,
    FRIENDPLAYERSLIST = 48,
    PLAYERINFO = 50,       // read by the game windows
    PLAYERNOTICE = 51,     // u32 player id, text 848
    BANKCLOSED = 57,
    BANKOPENED = 58,
    BANKEXTRACTED = 60,
    BANKINSERTED = 62,
    BANKDESTROY = 64,
    BANKUNAVAILABLE = 65,
    BANKINUSE = 66,
    MULTICHATOPENED = 69,
    MULTICHATCLOSED = 70,
    INVITEDTOMULTICHAT = 71,
    MULTICHATJOINED = 72,
    MULTICHATLEFT = 73,
    MULTICHATSTRING = 75,
    MULTICHATBANNED = 76,
    PRIVATEMARKETOPENED = 78,
    INVITEDTOPRIVATEMARKET = 79,
    MARKETOBJECTPLACED = 82,
    MARKETPRESSEDOK = 83,
    MARKETCOMPLETED = 84,
    MULTIBETOPENED = 86,
    INVITEDTOMULTIBET = 87,
    MULTIBETRESULT = 88,
    CLAN_INFO = 90,
    CLAN_CREATED = 92,
    CLAN_DESTROYED = 94,
    CLAN_PLAYERADDED = 97,
    CLAN_PLAYERREMOVED = 99,
    CLAN_JOINEDTOCLAN = 100,
    CLAN_REMOVEDFROMCLAN = 101,
    CLAN_PLAYERENTERED = 102,
    CLAN_PLAYERLEFT = 103,
    CLAN_LEADERCHANGED = 104,
    CLAN_PARAMSCHANGED = 106,
    CLAN_NAMETAKEN = 108,
    CLAN_CLANSLIST = 110,
    PRIVATECHATOPENED = 112,
    INVITEDTOPRIVATECHAT = 113,
    CLANINVITECHATOPENED = 115,
    INVITEDTOCLANINVITECHAT = 116,
    CLANINVITEPRESSEDOK = 118,
    PLAYERALREADYINACLAN = 119,
    PLAYERNOTICE527 = 120,  // u32 player id, text 527
    JOINEDTOFIGHT = 124,
    FIGHTERJOINED = 125,
    FIGHTNOTICE = 126,
    FIGHTSTRING = 130,
    ATTACKDONE = 132,
    FIGHTTURNPASSED = 134,
    FIGHTERESCAPED = 136,
    FIGHTEND = 137,
    FIGHTERDROPPED = 138,
    Hitpoints = 139,
    GOTBOUNTY = 140,
    MONEYCHANGED = 141,
    EXP = 142,
    BOTSTATUS = 143,
    BOTLEFT = 145,
    GOTLOOT = 148,
    FIGHTERGOTLOOT = 149,
    SERVERTEXT959 = 158,   // shown after text 959
    PLAYERCHANGESASPECT = 160,
    OBJECTSTOLEN = 162,
    FAILEDTOSTEAL = 163,
    STEALNOTICE = 164,
    ITEMUSED = 167,
    GUILDMESSAGE = 169,
    CURRENTHEADARMOR = 182,
    CURRENTCHESTARMOR = 183,
    CURRENTLEGSARMOR = 184,
    CURRENTFEETARMOR = 185,
    REMOVEDHEADARMOR = 186,
    REMOVEDCHESTARMOR = 187,
    REMOVEDLEGSARMOR = 188,
    REMOVEDFEETARMOR = 189,
    CURRENTARMSARMOR = 192,
    REMOVEDARMSARMOR = 193,
    CURRENTHANDSARMOR = 196,
    REMOVEDHANDSARMOR = 197,
    CURRENTWAISTARMOR = 200,
    REMOVEDWAISTARMOR = 201,
    SUPPLYOPENED = 203,
    SUPPLYCLOSED = 205,
    GOTOBJECTSFROMSUPPLY = 207,
    OBJECTSGIVENTOSUPPLY = 209,
    SUPPLYDENIED = 210,
    CURRENTWEARCHEST = 212,
    REMOVEDWEARCHEST = 214,
    CURRENTWEARLEGS = 216,
    REMOVEDWEARLEGS = 218,
    SKILLCHANGED = 219,
    CHARACTERVALUES = 220,
    PLAYANIMATION = 221,
    MOBGAVEOBJECT = 223,  // text 894 and one unit of the object
    MOBNOTICED = 224,     // text 895; the client answers with 146
    MOBTEXT896 = 225,
    HIDDENMODEON = 227,
    HIDDENMODEOFF = 228,
    SERVERTEXT847 = 231,
};
}  // namespace ServerGamePacket

// Ids the client sends.
namespace ClientGamePacket {
enum : WORD {
    PLAYERDEFINITION = 0,
    ROOMSTRING = 3,
    INITIALPARAMS = 5,
    PASSDOOR = 6,
    ROOMMOVEMENT = 10,
    EXECUTE_GO_DIST = 12,
    PRIVATESTRING = 14,
    SERVERSTRING = 16,
    SERVERTEXT = 17,
    PLAYERLOSTOBJECT = 24,
    UNUSED25 = 25,  // never sent
    BOXUSE = 26,
    SETPLAYERVARS = 39,
    ADDFRIENDPLAYER = 40,
    REMOVEFRIENDPLAYER = 42,
    FRIENDREQUEST47 = 47,
    PLAYERINFOREQUEST = 49,
    OPENBANK = 55,
    CLOSEBANK = 56,
    BANKEXTRACT = 59,
    BANKINSERT = 61,
    BANKDESTROY = 63,
    OPENMULTICHAT = 67,
    CLOSEMULTICHAT = 68,
    SAYMULTICHAT = 74,
    OPENPRIVATEMARKET = 77,
    PLACEMARKETOBJECT = 80,
    MARKETOK81 = 81,
    OPENMULTIBET = 85,
    CLAN_CREATE = 91,
    CLAN_DESTROY = 93,
    CLAN_REMOVEPLAYER = 98,
    CLAN_CHANGEPARAMS = 105,
    CLAN_CHANGELEADER = 107,
    CLAN_LISTCLANS = 109,
    OPENPRIVATECHAT = 111,
    OPENCLANINVITECHAT = 114,
    PRESSCLANINVITEOK = 117,
    OPENFIGHT = 121,
    JOINFIGHT = 122,
    FIGHTCHAT = 129,
    FIGHTDOATTACK = 131,
    FIGHTPASSTURN = 133,
    ESCAPEFROMFIGHT = 135,
    OPENFIGHTBOT = 144,
    MOBNOTICE = 146,
    MOBAGGRESSION = 147,
    OpenHost = 150,
    HostJoined = 151,
    CloseHost = 152,
    SETDESIRE = 153,
    PLAYERBUSY = 154,
    PLAYERAVAILABLE = 156,
    RAWCOMMAND = 157,
    NEWASPECT = 159,
    STEALPLAYER = 161,
    TURNDONE = 165,
    OBJECT166 = 166,
    GUILDSTRING = 168,
    CampHere = 170,
    CANCELCAMPING = 172,
    // Put on (2 bytes) and take off (none) an equipment piece.
    PUTHEADARMOR = 174,
    PUTCHESTARMOR = 175,
    PUTLEGSARMOR = 176,
    PUTFEETARMOR = 177,
    REMOVEHEADARMOR = 178,
    REMOVECHESTARMOR = 179,
    REMOVELEGSARMOR = 180,
    REMOVEFEETARMOR = 181,
    PUTARMSARMOR = 190,
    REMOVEARMSARMOR = 191,
    PUTHANDSARMOR = 194,
    REMOVEHANDSARMOR = 195,
    PUTWAISTARMOR = 198,
    REMOVEWAISTARMOR = 199,
    OPENSUPPLY = 202,
    CLOSESUPPLY = 204,
    REQUESTOBJECTFROMSUPPLY = 206,
    GIVEOBJECTSTOSUPPLY = 208,
    PUTWEARCHEST = 211,
    REMOVEWEARCHEST = 213,
    PUTWEARLEGS = 215,
    REMOVEWEARLEGS = 217,
    PLAYANIMATION = 221,
    STEALBOT = 222,
    HIDE = 226,
    LEAVEHIDDEN = 229,
};
}  // namespace ClientGamePacket

// The character animations a PLAYANIMATION may name (the entity's animation set).
constexpr WORD kAnimationSlots = 55;
// The skills of a character record.
constexpr BYTE kSkillCount = 32;
// Door codes: 1..249 "p<n>", 250..253 pn ps pe po, 255 place me.
constexpr BYTE kDoorPlaceMe = 0xff;
// The largest unpacked info blob the client accepts (the whole object table of
// 65535 types fits with room to spare).
constexpr DWORD kMaxInfoBlobSize = 16u << 20;

// ---- Recurring groups ----

// Object entry (10 bytes): object type, count, the object's own word.
struct GameObjectEntry {
    static constexpr std::size_t kMinSize = 10;
    WORD type;
    DWORD count;
    DWORD value;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u16(r.type); io.u32(r.count); io.u32(r.value); }
};

// Movement record (19 bytes): rooms 10 both ways, server 11.
struct MovementRecord {
    DWORD playerId;
    WORD roomId;
    float x, y, z;
    BYTE mode;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.playerId); io.u16(r.roomId); io.f32(r.x); io.f32(r.y); io.f32(r.z); io.u8(r.mode);
    }
};

// Nick entry: account, character slot, playing flag, nick (41, 97; clan lists).
struct NickEntry {
    static constexpr std::size_t kMinSize = 7;
    DWORD accountId;
    BYTE slot;
    BYTE playing;
    const char* nick;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.accountId); io.u8(r.slot); io.u8(r.playing); io.text(r.nick); }
};

// Friends-list entry: one more byte (online mark) before the playing flag.
struct FriendEntry {
    static constexpr std::size_t kMinSize = 8;
    DWORD accountId;
    BYTE slot;
    BYTE online;
    BYTE playing;
    const char* nick;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.accountId); io.u8(r.slot); io.u8(r.online); io.u8(r.playing); io.text(r.nick);
    }
};

// Clan header (41 bytes).
struct ClanHeader {
    DWORD clanId;
    char name[24];
    BYTE logo;
    DWORD fee;
    DWORD rules;
    DWORD rulesMask;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.clanId); io.fixedText(r.name); io.u8(r.logo); io.u32(r.fee); io.u32(r.rules); io.u32(r.rulesMask);
    }
};

// Market offer entry (18 bytes): 82, and the lists of 78 and 86.
struct MarketOffer {
    static constexpr std::size_t kMinSize = 18;
    DWORD placingPlayer;
    DWORD secondPlayer;
    WORD type;
    DWORD count;
    DWORD value;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.placingPlayer); io.u32(r.secondPlayer); io.u16(r.type); io.u32(r.count); io.u32(r.value);
    }
};

// A bet roll of 88.
struct BetRoll {
    static constexpr std::size_t kMinSize = 6;
    DWORD playerId;
    WORD roll;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.playerId); io.u16(r.roll); }
};

// Info blob: unpacked size, packed size, the zlib bytes (exactly the packed
// size of them). Either size 0, or an unpacked size above kMaxInfoBlobSize,
// is refused; UnpackInfoBlob inflates it.
struct InfoBlob {
    DWORD unpackedSize;
    DWORD packedSize;
    const BYTE* packed;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.unpackedSize);
        io.u32(r.packedSize);
        io.check(r.unpackedSize != 0 && r.packedSize != 0);
        if (r.unpackedSize > kMaxInfoBlobSize) io.Fail(PacketResult::TooLarge);
        DWORD rest = r.packedSize;
        io.rest(r.packed, rest);
        if (rest != r.packedSize) io.Fail(rest < r.packedSize ? PacketResult::Short : PacketResult::Long);
    }
};
// Inflates a checked blob into out (exactly its unpacked size): TooLarge for a
// size no zlib stream of that length can reach, Corrupt for a stream that is
// not whole or does not give exactly that size.
PacketResult UnpackInfoBlob(const InfoBlob& blob, std::vector<BYTE>& out);
// Packs data into a blob's wire form (the writers of tests and stand-in servers).
std::vector<BYTE> PackInfoBlob(const BYTE* data, std::size_t size);

// ---- Payload families ----

// No payload.
struct NoPayload {
    template <class IO, class R>
    static void Fields(IO&, R&) {}
};

// One text: 3, 8, 15, 18, 19, 158, 231; client 3, 17, 129, 157, 168.
struct TextPacket {
    const char* text;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.text(r.text); }
};

// Nick and text: 16 both ways, 169.
struct NickTextPacket {
    const char* nick;
    const char* text;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.text(r.nick); io.text(r.text); }
};

// PRIVATESTRING 14 both ways: sender nick, receiver nick, text.
struct PrivateTextPacket {
    const char* sender;
    const char* receiver;
    const char* text;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.text(r.sender); io.text(r.receiver); io.text(r.text); }
};

// One u32 (a player, mob or clan id): 51, 71 to 73, 76, 79, 83, 87, 113, 116,
// 118 to 120, 140, 141, 145; client 40, 49, 67, 77, 81, 85, 111, 114, 117,
// 121, 144, 146, 161, 202, 222.
struct U32Packet {
    DWORD value;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.value); }
};

// One u16 object type: the worn-object packets 182 to 218.
struct ObjectTypePacket {
    WORD type;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u16(r.type); }
};

// One u8: PASSDOOR 6 (door code), SETDESIRE 153 (desire id).
struct BytePacket {
    BYTE value;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u8(r.value); }
};

// A payload of exactly N bytes that another subsystem lays out: the combat
// events (copied whole into their game command) and client packets given by
// size only.
template <std::size_t N>
struct FixedBlock {
    BYTE bytes[N];
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.bytes(r.bytes); }
};

// A payload that its own subsystem reads (50, 60, 62, 110, 124 to 126, 130,
// 162 to 164, 167), bounded by the packet; at least kMin bytes.
template <std::size_t kMin = 0>
struct OpaqueBlock {
    const BYTE* data;
    DWORD size;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.rest(r.data, r.size);
        if (r.size < kMin) io.Fail(PacketResult::Short);
    }
};

// PLAYERSTATUS 4: the status block, in its short form (the surname's bytes
// and its NUL) or padded to its fixed 31 bytes (a 16-byte surname field).
struct PlayerStatusPacket {
    static constexpr std::size_t kBlockSize = 31;
    DWORD playerId;
    WORD roomId;
    BYTE status;  // PlayerStatus in bits 0-6, link down in bit 7
    std::int32_t marker;
    WORD actionId;
    BYTE byte13;
    BYTE byte14;
    const char* surname;  // at most 15 characters are kept
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.playerId); io.u16(r.roomId); io.u8(r.status); io.i32(r.marker); io.u16(r.actionId);
        io.u8(r.byte13); io.u8(r.byte14); io.text(r.surname);
        io.padding(kBlockSize);
    }
};

// GC_EXITDOOR 9 and BOTLEAVESROOM 37: a player or mob id and a door code.
struct ExitDoorPacket {
    DWORD id;
    BYTE doorCode;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.id); io.u8(r.doorCode); }
};

// SERVERPARAMS 22 (28 bytes).
struct ServerParamsPacket {
    DWORD serverTime;
    WORD linkProblemsTime;  // seconds
    WORD linkDroppedTime;   // seconds
    DWORD pingTime;         // ms
    DWORD var1;
    DWORD var2;
    WORD campingTime;
    WORD baseBankSize;
    WORD maxBankBags;
    WORD combatTurnTime;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.serverTime); io.u16(r.linkProblemsTime); io.u16(r.linkDroppedTime); io.u32(r.pingTime);
        io.u32(r.var1); io.u32(r.var2); io.u16(r.campingTime); io.u16(r.baseBankSize); io.u16(r.maxBankBags);
        io.u16(r.combatTurnTime);
    }
};

// 23: an object entry added to the inventory.
struct ObjectAddedPacket {
    GameObjectEntry object;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { GameObjectEntry::Fields(io, r.object); }
};

// 27: a box variable's new value.
struct VarChangePacket {
    DWORD variable;
    DWORD value;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.variable); io.u32(r.value); }
};

// BOXESINFO 28: a word not read, the packed flag, then the boxes record: an
// info blob when the flag is set, else the record's own bytes.
struct BoxesInfoPacket {
    DWORD unused;
    BYTE packedFlag;
    InfoBlob blob;         // packedFlag != 0
    const BYTE* record;    // packedFlag == 0
    DWORD recordSize;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.unused);
        io.u8(r.packedFlag);
        if (r.packedFlag) InfoBlob::Fields(io, r.blob);
        else io.rest(r.record, r.recordSize);
    }
};

// SERVEREVENT 33: the sample event number; further bytes are not read.
struct ServerEventPacket {
    WORD event;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u16(r.event); io.ignoreRest(); }
};

// BOTENTERSROOM 35 (13 bytes).
struct BotEntersPacket {
    DWORD mobId;
    WORD aspectId;
    BYTE doorCode;
    DWORD lootUniqueId;
    WORD lootSupplyId;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.mobId); io.u16(r.aspectId); io.u8(r.doorCode); io.u32(r.lootUniqueId); io.u16(r.lootSupplyId);
    }
};

// BOTMOVESINROOM 36 (21 bytes); the heading is in degrees.
struct BotMovesPacket {
    DWORD mobId;
    float x, y, z;
    float heading;
    BYTE turn;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.mobId); io.f32(r.x); io.f32(r.y); io.f32(r.z); io.f32(r.heading); io.u8(r.turn);
    }
};

// GAMECOM_ACTION 38 (8 bytes).
struct GameComActionPacket {
    DWORD playerId;
    BYTE camera;
    BYTE box;
    WORD object;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.playerId); io.u8(r.camera); io.u8(r.box); io.u16(r.object); }
};

// SETPLAYERVARS 39 both ways (80 bytes).
struct PlayerVarsPacket {
    WORD statPoints;
    WORD attributes[6];
    WORD skillPoints;
    WORD skills[kSkillCount];
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u16(r.statPoints);
        for (auto& a : r.attributes) io.u16(a);
        io.u16(r.skillPoints);
        for (auto& s : r.skills) io.u16(s);
    }
};

// 41 and 97: one nick entry.
struct NickEntryPacket {
    NickEntry entry;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { NickEntry::Fields(io, r.entry); }
};

// Account and character slot: 43 to 46, 99, 102 to 104.
struct AccountSlotPacket {
    DWORD accountId;
    BYTE slot;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.accountId); io.u8(r.slot); }
};

// FRIENDPLAYERSLIST 48.
struct FriendsListPacket {
    std::vector<FriendEntry> friends;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        DWORD n = 0;
        io.count32(n, r.friends);
        io.items(r.friends, n);
    }
};

// BANKOPENED 58.
struct BankOpenedPacket {
    DWORD money;
    std::vector<GameObjectEntry> objects;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD n = 0;
        io.u32(r.money);
        io.count16(n, r.objects);
        io.items(r.objects, n);
    }
};

// BANKDESTROY 64.
struct BankDestroyPacket {
    WORD type;
    DWORD count;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u16(r.type); io.u32(r.count); }
};

// ITEMUSED 167: an object used, and how many units.
struct ItemUsedPacket {
    WORD type;
    DWORD count;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u16(r.type); io.u32(r.count); }
};

// True when no player is named twice among an activity's host and players
// (the activity openings below refuse a list that names one twice).
bool NamesEachPlayerOnce(DWORD host, const std::vector<DWORD>& players);

// A host and its players: 69, 112.
struct PlayerListPacket {
    DWORD host;
    std::vector<DWORD> players;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD n = 0;
        io.u32(r.host);
        io.count16(n, r.players);
        io.items(r.players, n);
        io.check(NamesEachPlayerOnce(r.host, r.players));
    }
};

// MULTICHATCLOSED 70.
struct MultiChatClosedPacket {
    DWORD host;
    WORD reason;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.host); io.u16(r.reason); }
};

// A player id and a text: MULTICHATSTRING 75, client SAYMULTICHAT 74.
struct PlayerTextPacket {
    DWORD playerId;
    const char* text;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.playerId); io.text(r.text); }
};

// PRIVATEMARKETOPENED 78 and MULTIBETOPENED 86.
struct MarketOpenedPacket {
    DWORD host;
    std::vector<DWORD> players;
    std::vector<MarketOffer> offers;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD players = 0, offers = 0;
        io.u32(r.host);
        io.count16(players, r.players);
        io.count16(offers, r.offers);
        io.items(r.players, players);
        io.items(r.offers, offers);
        io.check(NamesEachPlayerOnce(r.host, r.players));
    }
};

// MARKETOBJECTPLACED 82.
struct MarketOfferPacket {
    MarketOffer offer;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { MarketOffer::Fields(io, r.offer); }
};

// MULTIBETRESULT 88.
struct BetResultPacket {
    std::vector<BetRoll> rolls;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD n = 0;
        io.count16(n, r.rolls);
        io.items(r.rolls, n);
    }
};

// CLAN_INFO 90 and CLAN_JOINEDTOCLAN 100.
struct ClanInfoPacket {
    ClanHeader clan;
    std::vector<NickEntry> members;
    std::vector<DWORD> clansA;
    std::vector<DWORD> clansB;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        DWORD members = 0;
        WORD a = 0, b = 0;
        ClanHeader::Fields(io, r.clan);
        io.count32(members, r.members);
        io.count16(a, r.clansA);
        io.count16(b, r.clansB);
        io.items(r.members, members);
        io.items(r.clansA, a);
        io.items(r.clansB, b);
    }
};

// CLAN_CREATED 92.
struct ClanCreatedPacket {
    ClanHeader clan;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { ClanHeader::Fields(io, r.clan); }
};

// CLAN_PARAMSCHANGED 106.
struct ClanParamsPacket {
    DWORD fee;
    DWORD rules;
    DWORD rulesMask;
    std::vector<DWORD> clansA;
    std::vector<DWORD> clansB;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD a = 0, b = 0;
        io.u32(r.fee); io.u32(r.rules); io.u32(r.rulesMask);
        io.count16(a, r.clansA);
        io.count16(b, r.clansB);
        io.items(r.clansA, a);
        io.items(r.clansB, b);
    }
};

// CLANINVITECHATOPENED 115.
struct ClanInviteChatPacket {
    DWORD host;
    ClanHeader clan;
    std::vector<DWORD> players;
    std::vector<NickEntry> members;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD players = 0;
        DWORD members = 0;
        io.u32(r.host);
        io.count16(players, r.players);
        ClanHeader::Fields(io, r.clan);
        io.count32(members, r.members);
        io.items(r.players, players);
        io.items(r.members, members);
        io.check(NamesEachPlayerOnce(r.host, r.players));
    }
};

// CLAN_CLANSLIST 110: the clans of the server, for a leader's attitudes.
struct ClanListEntry {
    static constexpr std::size_t kMinSize = 5;
    DWORD clanId;
    const char* name;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.clanId); io.text(r.name); }
};
struct ClanListPacket {
    std::vector<ClanListEntry> clans;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD n = 0;
        io.count16(n, r.clans);
        io.items(r.clans, n);
    }
};

// BOTSTATUS 143 (17 bytes).
struct BotStatusPacket {
    DWORD mobId;
    WORD unused;
    BYTE status;
    WORD actionId;
    BYTE byte9;
    BYTE byte10;
    DWORD lootUniqueId;  // status 24
    WORD lootSupplyId;   // status 24
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.mobId); io.u16(r.unused); io.u8(r.status); io.u16(r.actionId); io.u8(r.byte9); io.u8(r.byte10);
        io.u32(r.lootUniqueId); io.u16(r.lootSupplyId);
    }
};

// PLAYERCHANGESASPECT 160: a player and its new 11-byte aspect.
struct AspectChangePacket {
    DWORD playerId;
    BYTE aspect[11];
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.playerId); io.bytes(r.aspect); }
};

// 203: a supply opened.
struct SupplyOpenedPacket {
    DWORD unused;
    WORD supplyId;
    DWORD money;
    std::vector<GameObjectEntry> objects;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD n = 0;
        io.u32(r.unused); io.u16(r.supplyId); io.u32(r.money);
        io.count16(n, r.objects);
        io.items(r.objects, n);
    }
};

// SUPPLYCLOSED 205.
struct SupplyClosedPacket {
    DWORD unused;
    WORD supplyId;  // 0xffff: a loot
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.unused); io.u16(r.supplyId); }
};

// GOTOBJECTSFROMSUPPLY 207 and OBJECTSGIVENTOSUPPLY 209: one layout, the
// entries from offset 18; the message code means something in 207 only.
struct SupplyResultPacket {
    DWORD unused;
    WORD supplyId;
    DWORD playerId;
    DWORD money;
    WORD messageCode;
    std::vector<GameObjectEntry> objects;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD n = 0;
        io.u32(r.unused); io.u16(r.supplyId); io.u32(r.playerId); io.u32(r.money); io.u16(r.messageCode);
        io.count16(n, r.objects);
        io.items(r.objects, n);
    }
};

// SUPPLYDENIED 210.
struct SupplyDeniedPacket {
    DWORD unused;
    WORD supplyId;
    BYTE reason;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.unused); io.u16(r.supplyId); io.u8(r.reason); }
};

// 219: one skill's new value; the index must name one of the 32 skills.
struct SkillChangePacket {
    BYTE skill;
    WORD value;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u8(r.skill); io.u16(r.value); io.check(r.skill < kSkillCount); }
};

// 220: five character values (15 bytes): hit points, field 278, field 274,
// field 334, field 336.
struct CharacterValuesPacket {
    DWORD hitPoints;
    DWORD field278;
    DWORD field274;
    WORD field334;
    BYTE field336;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.hitPoints); io.u32(r.field278); io.u32(r.field274); io.u16(r.field334); io.u8(r.field336);
    }
};

// PLAYANIMATION 221 both ways; the index must name an animation slot.
struct PlayAnimationPacket {
    WORD animation;
    DWORD target;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u16(r.animation); io.u32(r.target); io.check(r.animation < kAnimationSlots); }
};

// 223: a mob gives an object.
struct MobObjectPacket {
    DWORD unused;
    DWORD mobId;
    WORD type;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.unused); io.u32(r.mobId); io.u16(r.type); }
};

// 224 and 225: a mob's text.
struct MobPacket {
    DWORD unused;
    DWORD mobId;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.unused); io.u32(r.mobId); }
};

// ---- Client packets with layouts of their own ----

// INITIALPARAMS 5 (19 bytes).
struct InitialParamsPacket {
    float x, y, z;
    float heading;  // degrees for an explicit position, else radians
    WORD roomId;
    BYTE newRoom;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.f32(r.x); io.f32(r.y); io.f32(r.z); io.f32(r.heading); io.u16(r.roomId); io.u8(r.newRoom);
    }
};

// TURNDONE 165 (18 bytes): the position after a finished turn, its heading
// (radians) and the room id.
struct TurnDonePacket {
    float x, y, z;
    float heading;
    WORD roomId;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.f32(r.x); io.f32(r.y); io.f32(r.z); io.f32(r.heading); io.u16(r.roomId); }
};

// CampHere 170 (16 bytes): the position and the model's heading (radians).
struct CampHerePacket {
    float x, y, z;
    float heading;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.f32(r.x); io.f32(r.y); io.f32(r.z); io.f32(r.heading); }
};

// CLOSEMULTICHAT 68 (6 bytes): the host, then 1 and 0.
struct CloseMultiChatPacket {
    DWORD host;
    BYTE one = 1;
    BYTE zero = 0;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.host); io.u8(r.one); io.u8(r.zero); }
};

// JOINFIGHT 122 (3 bytes).
struct JoinFightPacket {
    WORD actionId;
    BYTE team;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u16(r.actionId); io.u8(r.team); }
};

// 105: 16 bytes, then a u32 per listed clan to the end of the payload.
struct ClanChangeParamsPacket {
    BYTE head[16];
    std::vector<DWORD> clans;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.bytes(r.head);
        DWORD n = static_cast<DWORD>(RestCount(io, r.clans));
        io.items(r.clans, n);
    }

private:
    static std::size_t RestCount(PacketReader& io, const std::vector<DWORD>&) {
        if (io.Remaining() % 4) io.Fail(PacketResult::BadCount);
        return io.Remaining() / 4;
    }
    static std::size_t RestCount(PacketWriter&, const std::vector<DWORD>& v) { return v.size(); }
};

// PLAYERDEFINITION 0: the character definition, 322 bytes plus 10 per object
// of the two lists. Field names are the character record's offsets.
struct PlayerDefinitionPacket {
    static constexpr std::size_t kFixedSize = 322;
    WORD marker = 0x002A;  // "*" and a NUL
    BYTE record30[11];
    BYTE aspect[11];
    DWORD maxHitPoints;
    DWORD hitPoints;
    DWORD money;
    DWORD record288;
    BYTE characterIndex;  // 0..2
    DWORD clanId;
    float clanLeadership;
    WORD statPoints;
    WORD skillPoints;
    BYTE record119;
    DWORD accountId;
    BYTE classIndex;
    WORD attributes[6];
    float experience;
    DWORD record93;
    DWORD record89;
    DWORD serverId;
    DWORD record105;
    DWORD record97;
    DWORD record190[5];
    GameObjectEntry worn[7];  // head, chest, legs, feet, arms, hands, waist
    char nick[16];        // the text at record 14
    WORD skills[kSkillCount];
    GameObjectEntry garments[2];  // chest garment, legs garment
    WORD record312;
    WORD record334;
    BYTE record336;
    DWORD record314[5];
    DWORD record278;
    DWORD record274;
    std::vector<GameObjectEntry> inventory;
    std::vector<GameObjectEntry> listB;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u16(r.marker);
        io.check(r.marker == 0x002A);
        io.bytes(r.record30); io.bytes(r.aspect);
        io.u32(r.maxHitPoints); io.u32(r.hitPoints); io.u32(r.money); io.u32(r.record288);
        io.u8(r.characterIndex);
        io.check(r.characterIndex < 3);
        io.u32(r.clanId); io.f32(r.clanLeadership);
        io.u16(r.statPoints); io.u16(r.skillPoints); io.u8(r.record119);
        io.u32(r.accountId); io.u8(r.classIndex);
        for (auto& a : r.attributes) io.u16(a);
        io.f32(r.experience);
        io.u32(r.record93); io.u32(r.record89); io.u32(r.serverId); io.u32(r.record105); io.u32(r.record97);
        for (auto& v : r.record190) io.u32(v);
        for (auto& o : r.worn) GameObjectEntry::Fields(io, o);
        io.fixedText(r.nick);
        for (auto& s : r.skills) io.u16(s);
        for (auto& o : r.garments) GameObjectEntry::Fields(io, o);
        io.u16(r.record312); io.u16(r.record334); io.u8(r.record336);
        for (auto& v : r.record314) io.u32(v);
        io.u32(r.record278); io.u32(r.record274);
        WORD inventory = 0, listB = 0;
        io.count16(inventory, r.inventory);
        io.count16(listB, r.listB);
        io.items(r.inventory, inventory);
        io.items(r.listB, listB);
    }
};

// ---- The id tables ----

// One packet id of one direction: its name, the check of its payload, and the
// payload read and written again (a relay, the stand-in server's scripts).
struct GamePacketSpec {
    WORD id;
    const char* name;
    PacketResult (*check)(const BYTE* data, std::size_t size);
    PacketResult (*rewrite)(const BYTE* data, std::size_t size, std::vector<BYTE>& out);
};
// The packet of that id the server sends, or null (an id the client ignores).
const GamePacketSpec* FindServerPacket(DWORD id);
// The packet of that id the client sends, or null.
const GamePacketSpec* FindClientPacket(DWORD id);
// Reads the payload as its id's record and gives the verdict; UnknownId for an
// id without a record in that direction.
PacketResult CheckServerPacket(DWORD id, const BYTE* data, std::size_t size);
PacketResult CheckClientPacket(DWORD id, const BYTE* data, std::size_t size);
// Every listed id of a direction, in id order (tests, the stand-in server).
const GamePacketSpec* ServerPacketTable(std::size_t* count);
const GamePacketSpec* ClientPacketTable(std::size_t* count);
