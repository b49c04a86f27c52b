// The game packets' id tables, the texts of the bounded reader and the info
// blobs.

#include "client/net/GameNetworkPackets/GamePackets.h"

#include <algorithm>
#include <zlib.h>

#include "platform/inflate.h"

// Validates game packets by id, reads and writes their two text forms, and packs and unpacks
// compressed info blobs. Two constant tables, one for each direction, bind a packet id to a name
// and to check and rewrite functions generated from one record type. A check runs from the public
// function through a binary search of the table to the entry's function, which has ReadPacket
// parse the bytes. The search works only while both tables stay sorted by id. Problems come back
// as PacketResult values, and texts that were read point into the packet's own bytes, so those
// bytes must outlive the record.
const char* PacketResultName(PacketResult result) {
    switch (result) {
        case PacketResult::Ok: return "ok";
        case PacketResult::Short: return "short";
        case PacketResult::Long: return "long";
        case PacketResult::BadCount: return "bad count";
        case PacketResult::NoNul: return "text without its NUL";
        case PacketResult::BadValue: return "value out of range";
        case PacketResult::UnknownId: return "unknown id";
        case PacketResult::TooLarge: return "packed block too large";
        case PacketResult::Corrupt: return "packed block corrupt";
    }
    // Reached only by a value that matches none of the cases above. Leaving out a default case
    // lets a compiler's switch warning point at a result that was added without a name.
    return "?";
}

// Reads a text that runs up to its NUL, without copying it: v ends up pointing into the packet's
// buffer and is valid only as long as that buffer.
void PacketReader::text(const char*& v) {
    // Set before any check, so a caller that looks at v after a failure still finds a terminated
    // string and not an unset pointer.
    v = "";
    if (!ok()) return;
    const BYTE* start = data_ + pos_;
    // The search is bounded by the bytes left, so a text missing its terminator cannot run past
    // the packet. With no bytes left the search is skipped, and the result is NoNul, not Short.
    const void* nul = Remaining() ? std::memchr(start, 0, Remaining()) : nullptr;
    if (!nul) return Fail(PacketResult::NoNul);
    v = reinterpret_cast<const char*>(start);
    // The extra 1 steps over the NUL. For the bytes 'a', 'b', 0 starting at position 4, nul -
    // start is 2 and the position becomes 7, the first byte of the next field.
    pos_ += static_cast<const BYTE*>(nul) - start + 1;
}

// Reads a text preceded by a length byte that includes the NUL. Length 0 means no text and leaves
// v null without an error, while length 1 followed by a single NUL is an empty string. Callers
// must therefore expect null even from a good packet.
void PacketReader::ReadNetString(const char*& v) {
    v = nullptr;
    BYTE length = 0;
    u8(length);
    // Covers two cases with one return: a length byte that could not be read, where the failure is
    // already recorded, and a length of 0, which is a valid absent text.
    if (!ok() || length == 0) return;
    // Must come before the terminator test below, which reads start[length - 1] and would
    // otherwise look beyond the packet.
    if (length > Remaining()) return Fail(PacketResult::Short);
    const char* start = reinterpret_cast<const char*>(data_ + pos_);
    // The NUL the length counts must be its last byte, and the only one.
    if (start[length - 1] != 0 || std::memchr(start, 0, length - 1)) return Fail(PacketResult::NoNul);
    // Assigned only once both tests have passed, so v stays null on each failure path. As in
    // text(), it points into the packet's buffer.
    v = start;
    pos_ += length;
}

// The writing counterpart of ReadNetString: null becomes a single 0 byte, an empty string becomes
// 1 and a NUL, and "ab" becomes 3, 'a', 'b', NUL.
void PacketWriter::netString(const char* const& v) {
    if (!v) return u8(0);
    const std::size_t length = std::strlen(v) + 1;
    // The count has to fit one byte and includes the NUL, so the longest text accepted has 254
    // characters. A longer one is reported as BadValue and not cut short.
    if (length > 0xFF) {
        Fail(PacketResult::BadValue);
        return u8(0);
    }
    u8(static_cast<BYTE>(length));
    // Because length counts the NUL, the range v to v + length copies the terminator too, which
    // the reader insists on finding as the last byte.
    out_.insert(out_.end(), v, v + length);
}

// Tells whether the host and the listed players are all different ids. It sorts a copy so that
// equal ids become neighbours, leaving the caller's list in its order. Host 7 with players 3 and 7
// gives 3, 7, 7 and returns false; an empty list returns true.
bool NamesEachPlayerOnce(DWORD host, const std::vector<DWORD>& players) {
    std::vector<DWORD> ids = players;
    // The host joins the list before sorting, so a host that also appears among the players counts
    // as a duplicate.
    ids.push_back(host);
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// Inflates a blob into out, which is left empty on each failure. The size checks run first because
// unpackedSize is only the packet's claim. The ratio test divides instead of multiplying
// packedSize, which could overflow, and it rounds down: with 10 packed bytes a claim of 11351
// passes (11351 / 1032 is 10), while 11352 gives 11 and is refused.
PacketResult UnpackInfoBlob(const InfoBlob& blob, std::vector<BYTE>& out) {
    out.clear();
    // A zero size on either side is an error here, so an info table without entries still has to
    // arrive as a blob with some unpacked bytes.
    if (!blob.packed || blob.unpackedSize == 0 || blob.packedSize == 0) return PacketResult::BadValue;
    // Caps the allocation below, however large a size the packet states.
    if (blob.unpackedSize > kMaxInfoBlobSize) return PacketResult::TooLarge;
    // A deflate stream cannot grow its input more than about 1032 times; a
    // larger claim is refused before anything is allocated for it.
    if (blob.unpackedSize / 1032 > blob.packedSize) return PacketResult::TooLarge;
    out.resize(blob.unpackedSize);
    if (plat::Inflate(blob.packed, blob.packedSize, out.data(), out.size()) != plat::InflateResult::Ok) {
        // Inflating may have filled part of the buffer before it failed; clearing keeps a caller
        // from parsing a half-written table.
        out.clear();
        return PacketResult::Corrupt;
    }
    return PacketResult::Ok;
}

// Compresses data and returns the finished packet bytes, sizes included, in the form
// UnpackInfoBlob takes once they are read back as an InfoBlob. An empty vector means compression
// failed. Size 0 produces a blob whose unpackedSize is 0, which UnpackInfoBlob answers with
// BadValue.
std::vector<BYTE> PackInfoBlob(const BYTE* data, std::size_t size) {
    // This is zlib's upper limit for the compressed size, so the compress call below has enough
    // room even for data that does not shrink.
    uLongf packedSize = compressBound(static_cast<uLong>(size));
    std::vector<BYTE> packed(packedSize);
    // packedSize works both ways: it goes in as the buffer's capacity and comes back as the number
    // of bytes actually written.
    if (compress(packed.data(), &packedSize, data, static_cast<uLong>(size)) != Z_OK) return {};
    // Drops the unused tail of the worst-case buffer.
    packed.resize(packedSize);
    // The blob only borrows the compressed bytes, so packed has to stay alive and unchanged until
    // WritePacket has copied them into out.
    InfoBlob blob{static_cast<DWORD>(size), static_cast<DWORD>(packedSize), packed.data()};
    std::vector<BYTE> out;
    WritePacket(blob, out);
    return out;
}

namespace {

// Parses the bytes as a T and keeps nothing but the result. Each record type used in the tables
// gets its own instance, and all of them share one signature, which is what lets a table entry
// hold a plain function pointer.
template <class T>
PacketResult Check(const BYTE* data, std::size_t size) {
    T record;
    return ReadPacket(data, size, record);
}

// Parses the bytes as a T and serialises the record again, so a caller can compare out with the
// input to see whether the layout reproduces it. If the parse fails, its result is returned and
// out stays empty.
template <class T>
PacketResult Rewrite(const BYTE* data, std::size_t size, std::vector<BYTE>& out) {
    T record;
    // Emptied before the input is read, so data must not point into out.
    out.clear();
    const PacketResult r = ReadPacket(data, size, record);
    // The record may hold text pointers into data, so data must still be valid while the record is
    // written.
    return r == PacketResult::Ok ? WritePacket(record, out) : r;
}

// Builds one table entry. Naming T once for both functions keeps an entry from checking with one
// layout and rewriting with another.
#define P(id, name, T) {id, name, &Check<T>, &Rewrite<T>}

namespace S = ServerGamePacket;

// Ordered by id.
const GamePacketSpec kServerPackets[] = {
    P(S::CONNECTIONREFUSED, "CONNECTIONREFUSED", NoPayload),
    P(S::KICKED, "KICKED", NoPayload),
    P(S::ROOMSTRING, "ROOMSTRING", TextPacket),
    P(S::PLAYERSTATUS, "PLAYERSTATUS", PlayerStatusPacket),
    P(S::NETMSG_PASSDOORDENIED, "NETMSG_PASSDOORDENIED", NoPayload),
    P(S::SERVERMESSAGE, "SERVERMESSAGE", TextPacket),
    P(S::GC_EXITDOOR, "GC_EXITDOOR", ExitDoorPacket),
    P(S::ROOMMOVEMENT, "ROOMMOVEMENT", MovementRecord),
    P(S::PLAYERMOVEMENT, "PLAYERMOVEMENT", MovementRecord),
    P(S::PRIVATESTRING, "PRIVATESTRING", PrivateTextPacket),
    P(S::NOTICETEXT387A, "NOTICETEXT387A", TextPacket),
    P(S::SERVERSTRING, "SERVERSTRING", NickTextPacket),
    P(S::NOTICETEXT389, "NOTICETEXT389", TextPacket),
    P(S::NOTICETEXT387B, "NOTICETEXT387B", TextPacket),
    P(S::SESSIONENDED, "SESSIONENDED", NoPayload),
    P(S::SESSIONENDED384, "SESSIONENDED384", NoPayload),
    P(S::SERVERPARAMS, "SERVERPARAMS", ServerParamsPacket),
    P(S::OBJECTADDED, "OBJECTADDED", ObjectAddedPacket),
    P(S::VARCHANGED, "VARCHANGED", VarChangePacket),
    P(S::BOXESINFO, "BOXESINFO", BoxesInfoPacket),
    P(S::MAPINFO, "MAPINFO", InfoBlob),
    P(S::SUPPLIESINFO, "SUPPLIESINFO", InfoBlob),
    P(S::BOTSINFO, "BOTSINFO", InfoBlob),
    P(S::OBJECTSINFO, "OBJECTSINFO", InfoBlob),
    P(S::SERVEREVENT, "SERVEREVENT", ServerEventPacket),
    P(S::BOTENTERSROOM, "BOTENTERSROOM", BotEntersPacket),
    P(S::BOTMOVESINROOM, "BOTMOVESINROOM", BotMovesPacket),
    P(S::BOTLEAVESROOM, "BOTLEAVESROOM", ExitDoorPacket),
    P(S::GAMECOM_ACTION, "GAMECOM_ACTION", GameComActionPacket),
    P(S::SETPLAYERVARS, "SETPLAYERVARS", PlayerVarsPacket),
    P(S::AGENDAPLAYERADDED, "AGENDAPLAYERADDED", NickEntryPacket),
    P(S::AGENDAPLAYERREMOVED, "AGENDAPLAYERREMOVED", AccountSlotPacket),
    P(S::AGENDAPLAYERENTERED, "AGENDAPLAYERENTERED", AccountSlotPacket),
    P(S::AGENDAPLAYERLEFT, "AGENDAPLAYERLEFT", AccountSlotPacket),
    P(S::AGENDAPLAYERDIED, "AGENDAPLAYERDIED", AccountSlotPacket),
    P(S::FRIENDPLAYERSLIST, "FRIENDPLAYERSLIST", FriendsListPacket),
    P(S::PLAYERINFO, "PLAYERINFO", OpaqueBlock<>),
    P(S::PLAYERNOTICE, "PLAYERNOTICE", U32Packet),
    P(S::BANKCLOSED, "BANKCLOSED", NoPayload),
    P(S::BANKOPENED, "BANKOPENED", BankOpenedPacket),
    P(S::BANKEXTRACTED, "BANKEXTRACTED", OpaqueBlock<>),
    P(S::BANKINSERTED, "BANKINSERTED", OpaqueBlock<>),
    P(S::BANKDESTROY, "BANKDESTROY", BankDestroyPacket),
    P(S::BANKUNAVAILABLE, "BANKUNAVAILABLE", NoPayload),
    P(S::BANKINUSE, "BANKINUSE", NoPayload),
    P(S::MULTICHATOPENED, "MULTICHATOPENED", PlayerListPacket),
    P(S::MULTICHATCLOSED, "MULTICHATCLOSED", MultiChatClosedPacket),
    P(S::INVITEDTOMULTICHAT, "INVITEDTOMULTICHAT", U32Packet),
    P(S::MULTICHATJOINED, "MULTICHATJOINED", U32Packet),
    P(S::MULTICHATLEFT, "MULTICHATLEFT", U32Packet),
    P(S::MULTICHATSTRING, "MULTICHATSTRING", PlayerTextPacket),
    P(S::MULTICHATBANNED, "MULTICHATBANNED", U32Packet),
    P(S::PRIVATEMARKETOPENED, "PRIVATEMARKETOPENED", MarketOpenedPacket),
    P(S::INVITEDTOPRIVATEMARKET, "INVITEDTOPRIVATEMARKET", U32Packet),
    P(S::MARKETOBJECTPLACED, "MARKETOBJECTPLACED", MarketOfferPacket),
    P(S::MARKETPRESSEDOK, "MARKETPRESSEDOK", U32Packet),
    P(S::MARKETCOMPLETED, "MARKETCOMPLETED", NoPayload),
    P(S::MULTIBETOPENED, "MULTIBETOPENED", MarketOpenedPacket),
    P(S::INVITEDTOMULTIBET, "INVITEDTOMULTIBET", U32Packet),
    P(S::MULTIBETRESULT, "MULTIBETRESULT", BetResultPacket),
    P(S::CLAN_INFO, "CLAN_INFO", ClanInfoPacket),
    P(S::CLAN_CREATED, "CLAN_CREATED", ClanCreatedPacket),
    P(S::CLAN_DESTROYED, "CLAN_DESTROYED", NoPayload),
    P(S::CLAN_PLAYERADDED, "CLAN_PLAYERADDED", NickEntryPacket),
    P(S::CLAN_PLAYERREMOVED, "CLAN_PLAYERREMOVED", AccountSlotPacket),
    P(S::CLAN_JOINEDTOCLAN, "CLAN_JOINEDTOCLAN", ClanInfoPacket),
    P(S::CLAN_REMOVEDFROMCLAN, "CLAN_REMOVEDFROMCLAN", NoPayload),
    P(S::CLAN_PLAYERENTERED, "CLAN_PLAYERENTERED", AccountSlotPacket),
    P(S::CLAN_PLAYERLEFT, "CLAN_PLAYERLEFT", AccountSlotPacket),
    P(S::CLAN_LEADERCHANGED, "CLAN_LEADERCHANGED", AccountSlotPacket),
    P(S::CLAN_PARAMSCHANGED, "CLAN_PARAMSCHANGED", ClanParamsPacket),
    P(S::CLAN_NAMETAKEN, "CLAN_NAMETAKEN", NoPayload),
    P(S::CLAN_CLANSLIST, "CLAN_CLANSLIST", ClanListPacket),
    P(S::PRIVATECHATOPENED, "PRIVATECHATOPENED", PlayerListPacket),
    P(S::INVITEDTOPRIVATECHAT, "INVITEDTOPRIVATECHAT", U32Packet),
    P(S::CLANINVITECHATOPENED, "CLANINVITECHATOPENED", ClanInviteChatPacket),
    P(S::INVITEDTOCLANINVITECHAT, "INVITEDTOCLANINVITECHAT", U32Packet),
    P(S::CLANINVITEPRESSEDOK, "CLANINVITEPRESSEDOK", U32Packet),
    P(S::PLAYERALREADYINACLAN, "PLAYERALREADYINACLAN", U32Packet),
    P(S::PLAYERNOTICE527, "PLAYERNOTICE527", U32Packet),
    P(S::JOINEDTOFIGHT, "JOINEDTOFIGHT", OpaqueBlock<>),
    P(S::FIGHTERJOINED, "FIGHTERJOINED", OpaqueBlock<>),
    P(S::FIGHTNOTICE, "FIGHTNOTICE", OpaqueBlock<>),
    P(S::FIGHTSTRING, "FIGHTSTRING", OpaqueBlock<>),
    P(S::ATTACKDONE, "ATTACKDONE", FixedBlock<25>),
    P(S::FIGHTTURNPASSED, "FIGHTTURNPASSED", FixedBlock<6>),
    P(S::FIGHTERESCAPED, "FIGHTERESCAPED", FixedBlock<1>),
    P(S::FIGHTEND, "FIGHTEND", FixedBlock<1>),
    P(S::FIGHTERDROPPED, "FIGHTERDROPPED", FixedBlock<1>),
    P(S::Hitpoints, "Hitpoints", FixedBlock<8>),
    P(S::GOTBOUNTY, "GOTBOUNTY", FixedBlock<4>),
    P(S::MONEYCHANGED, "MONEYCHANGED", FixedBlock<4>),
    P(S::EXP, "EXP", FixedBlock<20>),
    P(S::BOTSTATUS, "BOTSTATUS", BotStatusPacket),
    P(S::BOTLEFT, "BOTLEFT", U32Packet),
    P(S::GOTLOOT, "GOTLOOT", FixedBlock<10>),
    P(S::FIGHTERGOTLOOT, "FIGHTERGOTLOOT", FixedBlock<11>),
    P(S::SERVERTEXT959, "SERVERTEXT959", TextPacket),
    P(S::PLAYERCHANGESASPECT, "PLAYERCHANGESASPECT", AspectChangePacket),
    P(S::OBJECTSTOLEN, "OBJECTSTOLEN", OpaqueBlock<>),
    P(S::FAILEDTOSTEAL, "FAILEDTOSTEAL", OpaqueBlock<>),
    P(S::STEALNOTICE, "STEALNOTICE", OpaqueBlock<>),
    P(S::ITEMUSED, "ITEMUSED", ItemUsedPacket),
    P(S::GUILDMESSAGE, "GUILDMESSAGE", NickTextPacket),
    P(S::CURRENTHEADARMOR, "CURRENTHEADARMOR", ObjectTypePacket),
    P(S::CURRENTCHESTARMOR, "CURRENTCHESTARMOR", ObjectTypePacket),
    P(S::CURRENTLEGSARMOR, "CURRENTLEGSARMOR", ObjectTypePacket),
    P(S::CURRENTFEETARMOR, "CURRENTFEETARMOR", ObjectTypePacket),
    P(S::REMOVEDHEADARMOR, "REMOVEDHEADARMOR", ObjectTypePacket),
    P(S::REMOVEDCHESTARMOR, "REMOVEDCHESTARMOR", ObjectTypePacket),
    P(S::REMOVEDLEGSARMOR, "REMOVEDLEGSARMOR", ObjectTypePacket),
    P(S::REMOVEDFEETARMOR, "REMOVEDFEETARMOR", ObjectTypePacket),
    P(S::CURRENTARMSARMOR, "CURRENTARMSARMOR", ObjectTypePacket),
    P(S::REMOVEDARMSARMOR, "REMOVEDARMSARMOR", ObjectTypePacket),
    P(S::CURRENTHANDSARMOR, "CURRENTHANDSARMOR", ObjectTypePacket),
    P(S::REMOVEDHANDSARMOR, "REMOVEDHANDSARMOR", ObjectTypePacket),
    P(S::CURRENTWAISTARMOR, "CURRENTWAISTARMOR", ObjectTypePacket),
    P(S::REMOVEDWAISTARMOR, "REMOVEDWAISTARMOR", ObjectTypePacket),
    P(S::SUPPLYOPENED, "SUPPLYOPENED", SupplyOpenedPacket),
    P(S::SUPPLYCLOSED, "SUPPLYCLOSED", SupplyClosedPacket),
    P(S::GOTOBJECTSFROMSUPPLY, "GOTOBJECTSFROMSUPPLY", SupplyResultPacket),
    P(S::OBJECTSGIVENTOSUPPLY, "OBJECTSGIVENTOSUPPLY", SupplyResultPacket),
    P(S::SUPPLYDENIED, "SUPPLYDENIED", SupplyDeniedPacket),
    P(S::CURRENTWEARCHEST, "CURRENTWEARCHEST", ObjectTypePacket),
    P(S::REMOVEDWEARCHEST, "REMOVEDWEARCHEST", ObjectTypePacket),
    P(S::CURRENTWEARLEGS, "CURRENTWEARLEGS", ObjectTypePacket),
    P(S::REMOVEDWEARLEGS, "REMOVEDWEARLEGS", ObjectTypePacket),
    P(S::SKILLCHANGED, "SKILLCHANGED", SkillChangePacket),
    P(S::CHARACTERVALUES, "CHARACTERVALUES", CharacterValuesPacket),
    P(S::PLAYANIMATION, "PLAYANIMATION", PlayAnimationPacket),
    P(S::MOBGAVEOBJECT, "MOBGAVEOBJECT", MobObjectPacket),
    P(S::MOBNOTICED, "MOBNOTICED", MobPacket),
    P(S::MOBTEXT896, "MOBTEXT896", MobPacket),
    P(S::HIDDENMODEON, "HIDDENMODEON", NoPayload),
    P(S::HIDDENMODEOFF, "HIDDENMODEOFF", NoPayload),
    P(S::SERVERTEXT847, "SERVERTEXT847", TextPacket),
};

namespace C = ClientGamePacket;

// This table must be sorted by id as well: an entry out of place can make the binary search miss
// it or its neighbours. The directions are kept apart because a name can carry a different layout
// in each; BANKDESTROY is a BankDestroyPacket from the server but a FixedBlock<10> from the
// client.
const GamePacketSpec kClientPackets[] = {
    P(C::PLAYERDEFINITION, "PLAYERDEFINITION", PlayerDefinitionPacket),
    P(C::ROOMSTRING, "ROOMSTRING", TextPacket),
    P(C::INITIALPARAMS, "INITIALPARAMS", InitialParamsPacket),
    P(C::PASSDOOR, "PASSDOOR", BytePacket),
    P(C::ROOMMOVEMENT, "ROOMMOVEMENT", MovementRecord),
    P(C::EXECUTE_GO_DIST, "EXECUTE_GO_DIST", FixedBlock<29>),
    P(C::PRIVATESTRING, "PRIVATESTRING", PrivateTextPacket),
    P(C::SERVERSTRING, "SERVERSTRING", NickTextPacket),
    P(C::SERVERTEXT, "SERVERTEXT", TextPacket),
    P(C::PLAYERLOSTOBJECT, "PLAYERLOSTOBJECT", FixedBlock<10>),
    P(C::UNUSED25, "UNUSED25", FixedBlock<8>),
    P(C::BOXUSE, "BOXUSE", FixedBlock<22>),
    P(C::SETPLAYERVARS, "SETPLAYERVARS", PlayerVarsPacket),
    P(C::ADDFRIENDPLAYER, "ADDFRIENDPLAYER", U32Packet),
    P(C::REMOVEFRIENDPLAYER, "REMOVEFRIENDPLAYER", FixedBlock<5>),
    P(C::FRIENDREQUEST47, "FRIENDREQUEST47", FixedBlock<6>),
    P(C::PLAYERINFOREQUEST, "PLAYERINFOREQUEST", U32Packet),
    P(C::OPENBANK, "OPENBANK", FixedBlock<8>),
    P(C::CLOSEBANK, "CLOSEBANK", NoPayload),
    P(C::BANKEXTRACT, "BANKEXTRACT", FixedBlock<10>),
    P(C::BANKINSERT, "BANKINSERT", FixedBlock<10>),
    P(C::BANKDESTROY, "BANKDESTROY", FixedBlock<10>),
    P(C::OPENMULTICHAT, "OPENMULTICHAT", U32Packet),
    P(C::CLOSEMULTICHAT, "CLOSEMULTICHAT", CloseMultiChatPacket),
    P(C::SAYMULTICHAT, "SAYMULTICHAT", PlayerTextPacket),
    P(C::OPENPRIVATEMARKET, "OPENPRIVATEMARKET", U32Packet),
    P(C::PLACEMARKETOBJECT, "PLACEMARKETOBJECT", FixedBlock<18>),
    P(C::MARKETOK81, "MARKETOK81", U32Packet),
    P(C::OPENMULTIBET, "OPENMULTIBET", U32Packet),
    P(C::CLAN_CREATE, "CLAN_CREATE", FixedBlock<37>),
    P(C::CLAN_DESTROY, "CLAN_DESTROY", NoPayload),
    P(C::CLAN_REMOVEPLAYER, "CLAN_REMOVEPLAYER", FixedBlock<5>),
    P(C::CLAN_CHANGEPARAMS, "CLAN_CHANGEPARAMS", ClanChangeParamsPacket),
    P(C::CLAN_CHANGELEADER, "CLAN_CHANGELEADER", FixedBlock<5>),
    P(C::CLAN_LISTCLANS, "CLAN_LISTCLANS", NoPayload),
    P(C::OPENPRIVATECHAT, "OPENPRIVATECHAT", U32Packet),
    P(C::OPENCLANINVITECHAT, "OPENCLANINVITECHAT", U32Packet),
    P(C::PRESSCLANINVITEOK, "PRESSCLANINVITEOK", U32Packet),
    P(C::OPENFIGHT, "OPENFIGHT", U32Packet),
    P(C::JOINFIGHT, "JOINFIGHT", JoinFightPacket),
    P(C::FIGHTCHAT, "FIGHTCHAT", TextPacket),
    P(C::FIGHTDOATTACK, "FIGHTDOATTACK", FixedBlock<12>),
    P(C::FIGHTPASSTURN, "FIGHTPASSTURN", NoPayload),
    P(C::ESCAPEFROMFIGHT, "ESCAPEFROMFIGHT", NoPayload),
    P(C::OPENFIGHTBOT, "OPENFIGHTBOT", U32Packet),
    P(C::MOBNOTICE, "MOBNOTICE", U32Packet),
    P(C::MOBAGGRESSION, "MOBAGGRESSION", FixedBlock<6>),
    P(C::OpenHost, "OpenHost", FixedBlock<1>),
    P(C::HostJoined, "HostJoined", FixedBlock<3>),
    P(C::CloseHost, "CloseHost", NoPayload),
    P(C::SETDESIRE, "SETDESIRE", BytePacket),
    P(C::PLAYERBUSY, "PLAYERBUSY", NoPayload),
    P(C::PLAYERAVAILABLE, "PLAYERAVAILABLE", NoPayload),
    P(C::RAWCOMMAND, "RAWCOMMAND", TextPacket),
    P(C::NEWASPECT, "NEWASPECT", FixedBlock<11>),
    P(C::STEALPLAYER, "STEALPLAYER", U32Packet),
    P(C::TURNDONE, "TURNDONE", TurnDonePacket),
    P(C::OBJECT166, "OBJECT166", FixedBlock<10>),
    P(C::GUILDSTRING, "GUILDSTRING", TextPacket),
    P(C::CampHere, "CampHere", FixedBlock<16>),
    P(C::CANCELCAMPING, "CANCELCAMPING", NoPayload),
    P(C::PUTHEADARMOR, "PUTHEADARMOR", FixedBlock<2>),
    P(C::PUTCHESTARMOR, "PUTCHESTARMOR", FixedBlock<2>),
    P(C::PUTLEGSARMOR, "PUTLEGSARMOR", FixedBlock<2>),
    P(C::PUTFEETARMOR, "PUTFEETARMOR", FixedBlock<2>),
    P(C::REMOVEHEADARMOR, "REMOVEHEADARMOR", NoPayload),
    P(C::REMOVECHESTARMOR, "REMOVECHESTARMOR", NoPayload),
    P(C::REMOVELEGSARMOR, "REMOVELEGSARMOR", NoPayload),
    P(C::REMOVEFEETARMOR, "REMOVEFEETARMOR", NoPayload),
    P(C::PUTARMSARMOR, "PUTARMSARMOR", FixedBlock<2>),
    P(C::REMOVEARMSARMOR, "REMOVEARMSARMOR", NoPayload),
    P(C::PUTHANDSARMOR, "PUTHANDSARMOR", FixedBlock<2>),
    P(C::REMOVEHANDSARMOR, "REMOVEHANDSARMOR", NoPayload),
    P(C::PUTWAISTARMOR, "PUTWAISTARMOR", FixedBlock<2>),
    P(C::REMOVEWAISTARMOR, "REMOVEWAISTARMOR", NoPayload),
    P(C::OPENSUPPLY, "OPENSUPPLY", U32Packet),
    P(C::CLOSESUPPLY, "CLOSESUPPLY", NoPayload),
    P(C::REQUESTOBJECTFROMSUPPLY, "REQUESTOBJECTFROMSUPPLY", FixedBlock<10>),
    P(C::GIVEOBJECTSTOSUPPLY, "GIVEOBJECTSTOSUPPLY", OpaqueBlock<12>),
    P(C::PUTWEARCHEST, "PUTWEARCHEST", FixedBlock<2>),
    P(C::REMOVEWEARCHEST, "REMOVEWEARCHEST", NoPayload),
    P(C::PUTWEARLEGS, "PUTWEARLEGS", FixedBlock<2>),
    P(C::REMOVEWEARLEGS, "REMOVEWEARLEGS", NoPayload),
    P(C::PLAYANIMATION, "PLAYANIMATION", PlayAnimationPacket),
    P(C::STEALBOT, "STEALBOT", U32Packet),
    P(C::HIDE, "HIDE", NoPayload),
    P(C::LEAVEHIDDEN, "LEAVEHIDDEN", NoPayload),
};

#undef P

// Binary search by id. The table is taken by reference to an array, so its length N is deduced by
// the compiler and follows the table when entries are added.
template <std::size_t N>
const GamePacketSpec* Find(const GamePacketSpec (&table)[N], DWORD id) {
    const GamePacketSpec* end = table + N;
    // Finds the first entry whose id is not below the wanted one, which is not necessarily a
    // match.
    const GamePacketSpec* it =
        std::lower_bound(table, end, id, [](const GamePacketSpec& s, DWORD v) { return s.id < v; });
    // Sorts out the two kinds of miss. With ids 10, 20 and 30, looking for 25 stops at 30, which
    // differs, and looking for 31 stops at end, which must not be dereferenced, so the end test
    // comes first. Both give null.
    return it != end && it->id == id ? it : nullptr;
}

// Runs the found entry's check. A null spec, meaning the id is not in the table, gives UnknownId
// without looking at the data.
PacketResult CheckIn(const GamePacketSpec* spec, const BYTE* data, std::size_t size) {
    return spec ? spec->check(data, size) : PacketResult::UnknownId;
}

}  // namespace

// Returns null for an id the server table lacks. A found entry belongs to the constant table, so
// callers may keep the pointer but must not free it.
const GamePacketSpec* FindServerPacket(DWORD id) { return Find(kServerPackets, id); }
const GamePacketSpec* FindClientPacket(DWORD id) { return Find(kClientPackets, id); }

// Checks a payload's layout without handing out the parsed record; a caller that needs the values
// has to read the packet itself.
PacketResult CheckServerPacket(DWORD id, const BYTE* data, std::size_t size) {
    return CheckIn(FindServerPacket(id), data, size);
}
PacketResult CheckClientPacket(DWORD id, const BYTE* data, std::size_t size) {
    return CheckIn(FindClientPacket(id), data, size);
}

// Gives access to the whole table, for example to walk over its entries, since the array itself is
// visible only inside this source file. count is written unconditionally and must not be null.
const GamePacketSpec* ServerPacketTable(std::size_t* count) {
    *count = std::size(kServerPackets);
    return kServerPackets;
}
// The client table under the same terms: count must point to valid storage, and the entries come
// in ascending id order.
const GamePacketSpec* ClientPacketTable(std::size_t* count) {
    *count = std::size(kClientPackets);
    return kClientPackets;
}
