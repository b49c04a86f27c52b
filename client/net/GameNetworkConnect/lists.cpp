// The lists the login server fills (servers, channels, class table, block
// lists) and the name and clan record lists.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/net/GameNetwork.h"
#include "client/services/log.h"
#include "client/toolkit/GameInput.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "common/ByteReader.h"
#include "platform/rand.h"

// Keeps the lists of one login in memory and fills two of them from raw data blocks. The linked
// lists share the small templates Append, Remove, FindIf and FreeAll, which take head and count by
// reference so that both change together. Clan records add a step of their own because they own a
// separately allocated name. The class table and the block lists are vectors, emptied and read
// anew from each block through a ByteReader. Block lists look up their server names in ServerList
// while being read, so the servers have to be listed first.
ServerEntry* ServerList = nullptr;
DWORD ServerCount = 0;
ChannelRecord* ChannelList = nullptr;
DWORD ChannelCount = 0;
ChannelRecord* CurrentChannel = nullptr;
NickRecord* ChannelPlayers = nullptr;
DWORD ChannelPlayerCount = 0;
DWORD ClassCount = 0, StatNameCount = 0, SkillNameCount = 0;
std::vector<std::string> StatNames, SkillNames;
std::vector<ClassInfo> ClassTable;
std::vector<BlockList> BlockLists;
DWORD BlockListCount = 0;

namespace {

// Copies text into a field of n bytes, cut to n - 1 characters and terminated.
template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
    // A null text becomes an empty field. The size is deduced from the array, so a 20-character
    // nick put into nick[16] keeps 15.
    std::snprintf(field, N, "%s", text ? text : "");
}

// The list owns the record from here on; it must come from new, because Remove deletes it.
template <typename Record>
Record* Append(Record*& head, DWORD& count, Record* record) {
    AppendToList(head, record);
    ++count;
    return record;
}

// A null record is ignored, which lets callers pass a failed search straight in. A record that is
// given must belong to this very list, as that is not checked, and pointers to it are dead
// afterwards.
template <typename Record>
void Remove(Record*& head, DWORD& count, Record* record) {
    if (!record || !head) return;
    UnlinkFromList(head, record);
    delete record;
    --count;
}

// Returns the first match from the head, so where ids or names repeat, the record nearest the head
// is found.
template <typename Record, typename Match>
Record* FindIf(Record* head, Match match) {
    for (Record* r = head; r; r = r->next)
        if (match(*r)) return r;
    return nullptr;
}

// Removes from the head until the list is empty. Remove takes its record by value, so it still
// holds the old one for the delete after unlinking has changed head.
template <typename Record>
void FreeAll(Record*& head, DWORD& count) {
    while (head) Remove(head, count, head);
    count = 0;
}

// A null on either side never matches, so a search for a null name finds nothing.
bool SameText(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

}  // namespace

// ---- Servers -----------------------------------------------------------------------------------

ServerEntry* AddServer(const char* name, const char* address, BYTE kind, DWORD id, DWORD value) {
    auto* s = new ServerEntry{};
    CopyField(s->name, name);
    CopyField(s->address, address);
    // The fallback is drawn from 2 to 7: a random value of 11 gives 11 % 6 + 2 = 7.
    s->kind = kind >= 2 && kind <= 8 ? kind : static_cast<BYTE>(plat::rand() % 6 + 2);
    s->id = id;
    s->value = value;
    return Append(ServerList, ServerCount, s);
}

void RemoveServer(DWORD id) { Remove(ServerList, ServerCount, FindServerById(id)); }
void FreeServerList() { FreeAll(ServerList, ServerCount); }

ServerEntry* FindServerById(DWORD id) {
    return FindIf(ServerList, [&](const ServerEntry& s) { return s.id == id; });
}

ServerEntry* FindServerByName(const char* name) {
    return FindIf(ServerList, [&](const ServerEntry& s) { return SameText(s.name, name); });
}

// ---- Channels ----------------------------------------------------------------------------------

ChannelRecord* AddChannelToList(const char* name, DWORD id) {
    if (!name) {
        ClientDebugLog("#dERROR #aAddChannelToList(NULL) The Channel is NULL");
        return nullptr;
    }
    // Keeps ids unique in this list, so RemoveChannel and FindChannelById have at most one record
    // to meet.
    if (FindChannelById(id)) {
        ClientDebugLog("#dERROR #aAddChannelToList() The Channel already exists");
        return nullptr;
    }
    auto* c = new ChannelRecord{};
    CopyField(c->name, name);
    c->id = id;
    return Append(ChannelList, ChannelCount, c);
}

void RemoveChannel(DWORD id) {
    ChannelRecord* c = FindChannelById(id);
    // Must happen before the record is deleted, or CurrentChannel would point to freed memory.
    if (c && c == CurrentChannel) CurrentChannel = nullptr;
    Remove(ChannelList, ChannelCount, c);
}

void FreeChannelList() {
    FreeAll(ChannelList, ChannelCount);
    // FreeAll does not go through RemoveChannel, so the current channel has to be cleared here as
    // well.
    CurrentChannel = nullptr;
}

ChannelRecord* FindChannelById(DWORD id) {
    return FindIf(ChannelList, [&](const ChannelRecord& c) { return c.id == id; });
}

ChannelRecord* FindChannelByName(const char* name) {
    return FindIf(ChannelList, [&](const ChannelRecord& c) { return SameText(c.name, name); });
}

// ---- Name lists --------------------------------------------------------------------------------

NickRecord* AddNameToList(NickRecord*& head, DWORD& count, const char* name, DWORD id) {
    return AddNickToList(head, count, id, 0, name, 0);
}

NickRecord* AddNickToList(NickRecord*& head, DWORD& count, DWORD id, BYTE slot, const char* nick, BYTE status) {
    auto* r = new NickRecord{};
    CopyField(r->nick, nick);
    r->id = id;
    r->slot = slot;
    r->status = status;
    return AppendNickRecord(head, count, r);
}

// Takes over a record built by the caller, which must not be in another list, since it has just
// one pair of links. Null adds nothing and returns null.
NickRecord* AppendNickRecord(NickRecord*& head, DWORD& count, NickRecord* record) {
    return record ? Append(head, count, record) : nullptr;
}

// Ignores the slot: with id 7 listed for slots 0 and 1, this finds whichever comes first, while
// FindNickInListById tells them apart.
NickRecord* FindNameById(NickRecord* head, DWORD id) {
    return FindIf(head, [&](const NickRecord& r) { return r.id == id; });
}

NickRecord* FindNickInListById(NickRecord* head, DWORD id, BYTE slot) {
    return FindIf(head, [&](const NickRecord& r) { return r.id == id && r.slot == slot; });
}

NickRecord* FindNickInList(NickRecord* head, const char* nick) {
    return FindIf(head, [&](const NickRecord& r) { return SameText(r.nick, nick); });
}

NickRecord* FindNameInList(NickRecord* head, const char* nick) { return FindNickInList(head, nick); }

void RemoveNickRecord(NickRecord*& head, DWORD& count, NickRecord* record) { Remove(head, count, record); }
void RemoveNameById(NickRecord*& head, DWORD& count, DWORD id) { Remove(head, count, FindNameById(head, id)); }
void RemoveNickById(NickRecord*& head, DWORD& count, DWORD id, BYTE slot) {
    Remove(head, count, FindNickInListById(head, id, slot));
}
void FreeNickList(NickRecord*& head, DWORD& count) { FreeAll(head, count); }
void FreeClanMemberList(NickRecord*& head, DWORD& count) { FreeAll(head, count); }

// ---- Clans -------------------------------------------------------------------------------------

ClanRecord* AddClanToList(ClanRecord*& head, DWORD& count, DWORD id, const char* name, BYTE flag) {
    auto* c = new ClanRecord{};
    // The record holds its own copy, so the caller's text may go away; a null name is stored as an
    // empty string.
    c->name = CopyString(name ? name : "");
    c->id = id;
    c->flag = flag;
    return Append(head, count, c);
}

ClanRecord* FindClanInList(ClanRecord* head, DWORD id) {
    return FindIf(head, [&](const ClanRecord& c) { return c.id == id; });
}

void RemoveClanFromList(ClanRecord*& head, DWORD& count, ClanRecord* record) {
    // Remove makes the same test, but the name is touched before that call, so it is needed here
    // too.
    if (!record || !head) return;
    // Deleting the record does not release a plain char pointer, so the name is freed first.
    std::free(record->name);
    record->name = nullptr;
    Remove(head, count, record);
}

void RemoveClanById(ClanRecord*& head, DWORD& count, DWORD id) {
    RemoveClanFromList(head, count, FindClanInList(head, id));
}

// Goes through RemoveClanFromList and not FreeAll, which would delete the records and leak their
// names.
void FreeClanList(ClanRecord*& head, DWORD& count) {
    while (head) RemoveClanFromList(head, count, head);
    count = 0;
}

// ---- Class table -------------------------------------------------------------------------------

namespace {

// A length-prefixed text: u8 L, then L bytes ending in a NUL (0: no text). A
// text whose bytes carry no NUL keeps its first L - 1 characters.
bool ReadPrefixedText(ByteReader& r, std::string& out) {
    const std::uint8_t length = r.u8();
    // A length of 0 takes up just its own byte; p then stays null and the text comes out empty.
    const std::uint8_t* p = length ? r.bytes(length) : nullptr;
    if (!r.ok()) return false;
    out.clear();
    if (p) {
        // The text stops at the first NUL. Length 5 with "Rolf" and a NUL gives 4 characters, and
        // five bytes without a NUL also give 4. The length is at least 1 here, so the subtraction
        // cannot wrap.
        const void* nul = std::memchr(p, 0, length);
        out.assign(reinterpret_cast<const char*>(p),
                   nul ? static_cast<const std::uint8_t*>(nul) - p : std::size_t(length) - 1);
    }
    return true;
}

// The first value of a pair or quadruple: 255 means "none", 250 is read as 230.
WORD ClassFirstValue(std::uint8_t v) {
    // The result is a WORD so that "none" stays distinct from the values a byte can hold.
    if (v == 255) return 0xFFFF;
    return v == 250 ? 230 : v;
}

bool ReadClassTable(ByteReader& r) {
    // The initialisers run from left to right, so the three bytes are read in the order written;
    // the reads further down rely on this too.
    const DWORD classes = r.u8(), stats = r.u8(), skills = r.u8();
    if (!r.ok()) return false;
    std::vector<std::string> statNames(stats), skillNames(skills);
    for (std::string& s : statNames)
        if (!ReadPrefixedText(r, s)) return false;
    for (std::string& s : skillNames)
        if (!ReadPrefixedText(r, s)) return false;
    std::vector<ClassInfo> table(classes);
    for (ClassInfo& c : table) {
        // The block carries the male name first, the reverse of the field order in ClassInfo.
        if (!ReadPrefixedText(r, c.male) || !ReadPrefixedText(r, c.female) || !ReadPrefixedText(r, c.description))
            return false;
        // These 20 bytes must still be stepped over, or the stat pairs would be read from the
        // wrong place. With 5 stats and 10 skills, 20 + 10 + 40 = 70 bytes follow the texts of a
        // class.
        r.bytes(10 * 2);  // ten values the client does not use
        for (DWORD i = 0; i < stats; ++i) {
            const std::uint8_t a = r.u8(), b = r.u8();
            c.stats.push_back({ClassFirstValue(a), b});
        }
        for (DWORD i = 0; i < skills; ++i) {
            const std::uint8_t a = r.u8(), b = r.u8(), x = r.u8(), y = r.u8();
            c.skills.push_back({ClassFirstValue(a), b, x, y});
        }
        if (!r.ok()) return false;
    }
    // The globals are replaced only once the whole block has been read, so a short block never
    // leaves half a table or counts that disagree with it.
    StatNames = std::move(statNames);
    SkillNames = std::move(skillNames);
    ClassTable = std::move(table);
    ClassCount = classes;
    StatNameCount = stats;
    SkillNameCount = skills;
    return true;
}

}  // namespace

void LeechClassInfoPacket(const LoginDataBlock* block) {
    if (!block) AbortGame(GetText(6), GetFormat(115, "%s"), "LeechClassInfoPacket");
    // Emptied before reading, so a dropped block leaves no table rather than the previous one.
    FreeClassInfo();
    ByteReader r(block->bytes.data(), block->bytes.size());
    if (!ReadClassTable(r)) {
        ClientDebugLog("LeechClassInfoPacket: the class table ends early (%u bytes); dropped",
                       static_cast<unsigned>(block->bytes.size()));
        return;
    }
    if (NetGame.showSelectedClassName) NetGame.showSelectedClassName();
}

void FreeClassInfo() {
    StatNames.clear();
    SkillNames.clear();
    ClassTable.clear();
    ClassCount = StatNameCount = SkillNameCount = 0;
}

// The pointer refers to text inside ClassTable and goes stale when the table is freed or read
// again. Any sex byte other than 1 gives the female name.
const char* ClassName(unsigned classIndex, BYTE sex) {
    if (classIndex >= ClassTable.size()) return "";
    const ClassInfo& c = ClassTable[classIndex];
    return (sex == 1 ? c.male : c.female).c_str();
}

// ---- Block lists -------------------------------------------------------------------------------

void LeechBlockListsInfoPacket(const LoginDataBlock* block, DWORD count) {
    if (!block) AbortGame(GetText(6), GetFormat(115, "%s"), "LeechBlockListsInfoPacket");
    FreeBlockLists();
    ByteReader r(block->bytes.data(), block->bytes.size());
    for (DWORD i = 0; i < count; ++i) {
        BlockList b{};
        // An entry takes 5 bytes plus 2 for each block, so one with 3 blocks is 11 bytes long.
        b.serverId = r.u32();
        b.count = r.u8();
        for (BYTE k = 0; k < b.count; ++k) b.blocks.push_back(r.u16());
        // Tested before the entry is stored, so one that was cut short is left out whole.
        if (!r.ok()) {
            ClientDebugLog("LeechBlockListsInfoPacket: entry %u of %u ends early; the rest dropped", i,
                           static_cast<unsigned>(count));
            break;
        }
        const ServerEntry* s = FindServerById(b.serverId);
        // The name is copied now; later changes to ServerList do not reach it.
        b.serverName = s ? s->name : "(null)";
        BlockLists.push_back(std::move(b));
    }
    // Counts the entries kept, not those announced: if the third of 4 ends early, this is 2.
    BlockListCount = static_cast<DWORD>(BlockLists.size());
}

void FreeBlockLists() {
    BlockLists.clear();
    BlockListCount = 0;
}
