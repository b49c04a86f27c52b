/*
 * Turns one client packet into the list of packets to send back, without touching the network.
 * Answer picks the case by packet type, and a successful login stores the user name under the
 * player id. Creating and deleting characters find their account through that entry, so they
 * change nothing until a login has succeeded. Both change the account in memory first and then
 * write the whole account file, if one is set.
 */
#include "login_script.h"

#include <cstdio>
#include <cstring>

#include "WQBLibrary/LoginPackets.h"
#include "common/ByteReader.h"
#include "login_accounts.h"
#include "login_records.h"
#include "platform/byteorder.h"

namespace {

std::vector<std::uint8_t> TextPayload(const std::string& text) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// Layout: server count (u8), length of the rest (u32), then per server its id (u32), block count
// (u8) and the blocks as little-endian u16. One server with three blocks gives 5 + 6 = 11 data
// bytes, 16 in all.
std::vector<std::uint8_t> AvailableServers(const std::vector<LoginServerEntry>& servers,
                                           const std::vector<std::uint16_t>& blocks) {
    std::vector<std::uint8_t> data;
    for (const LoginServerEntry& s : servers) {
        // An offset, not a pointer, because growing the vector can move its storage.
        const std::size_t at = data.size();
        data.resize(at + 5);
        plat::StoreU32(data.data() + at, s.id);
        data[at + 4] = static_cast<std::uint8_t>(blocks.size());
        for (std::uint16_t b : blocks) {
            data.push_back(static_cast<std::uint8_t>(b));
            data.push_back(static_cast<std::uint8_t>(b >> 8));
        }
    }
    std::vector<std::uint8_t> out(5);
    out[0] = static_cast<std::uint8_t>(servers.size());
    plat::StoreU32(out.data() + 1, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

// A stored hash takes precedence; the plain password counts only when there is none.
bool LoginScriptAccount::Accepts(const std::string& typed) const {
    return passwordHash.empty() ? typed == password : CheckLoginPassword(passwordHash, typed);
}

bool LoginSplitCredentials(const std::vector<std::uint8_t>& data, std::string& user, std::string& password) {
    ByteReader r(data.data(), data.size());
    return r.text(user) && r.text(password);
}

bool LoginScript::CreateCharacter(std::uint32_t player, const std::uint8_t* p, std::size_t size,
                                  NewCharacter& created) {
    // Packet: name (32 bytes), looks (11), slot, u32 server id, block, class, six u16 attributes.
    if (size != kCreateCharPacketSize) return false;
    auto who = loggedIn.find(player);
    if (who == loggedIn.end()) return false;
    AccountData& account = accounts[who->second].data;
    StandInCharacter c;
    // A name filling all 32 bytes without a NUL is still read within its field, then refused for
    // its length.
    c.name.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 32));
    c.slot = p[43];
    c.hasLooks = true;
    std::memcpy(c.looks.data(), p + 32, c.looks.size());
    // Any non-zero first looks byte becomes 1, so the looks and the sex field agree.
    c.sex = c.looks[0] ? 1 : 0;
    c.looks[0] = c.sex;
    c.classIndex = p[49];
    c.server = plat::LoadU32(p + 44);
    for (std::size_t i = 0; i < 6; ++i) c.attributes[i] = plat::LoadU16(p + 50 + 2 * i);
    // A name the account file can hold (no blanks), a free slot, a known class and server.
    bool plain = c.name.size() >= 3 && c.name.size() <= 11;
    // Unsigned, so bytes from 0x80 up pass as letters instead of comparing as negative.
    for (unsigned char ch : c.name) plain = plain && ch > 0x20 && ch != 0x7F;
    // The slot's range is tested before it indexes the characters; a non-zero first byte marks a
    // slot as taken.
    if (!plain || c.slot >= CharacterRecord::kSlots || account.characters[c.slot].bytes[0]) return false;
    // The block's first byte serves as the class count: with 3, classes 0 to 2 pass. Without a
    // table the class goes unchecked.
    if (!classTable.empty() && c.classIndex >= classTable[0]) return false;
    if (c.server == 0 && !servers.empty()) c.server = servers.front().id;
    bool listed = false;
    // With an empty server list nothing matches, so even server id 0 is refused.
    for (const LoginServerEntry& s : servers) listed = listed || s.id == c.server;
    if (!listed) return false;
    created.slot = c.slot;
    created.record = MakeStandInCharacter(c);
    account.characters[c.slot] = created.record;
    SaveAccounts();
    return true;
}

void LoginScript::SaveAccounts() const {
    if (accountFile.empty()) return;
    std::string error;
    // A failed write is only reported on stderr; the change stays in memory and the client still
    // gets its normal answer.
    if (!WriteAccountFile(accountFile, accounts, error)) std::fprintf(stderr, "loginserver: %s\n", error.c_str());
}

LoginScript::Reply LoginScript::Answer(std::uint32_t player, std::uint32_t type, const std::uint8_t* p,
                                       std::size_t size) {
    Reply reply;
    auto send = [&](std::uint32_t t, std::vector<std::uint8_t> payload) {
        reply.packets.push_back({t, std::move(payload)});
    };
    switch (type) {
    case PKT_CHECKUPDATES:
        send(PKT_FILELIST, files.ListPayload());
        break;
    case PKT_FILEREQUEST:
        reply.packets = files.Answer(p, size, chunk, cutAfter);
        // The cut works once: after resetting it, the next file request is answered without one.
        if (cutAfter != SIZE_MAX) {
            reply.dropClient = true;
            cutAfter = SIZE_MAX;
        }
        break;
    case PKT_LOGIN: {
        // Comes before any parsing, so an overridden login records no player in loggedIn.
        if (!loginAnswerOverride.empty()) {
            reply.packets = loginAnswerOverride;
            break;
        }
        std::vector<std::uint8_t> data;
        std::string user, password;
        // Reason 0 covers a block that does not parse or lacks either text.
        if (!ParseLoginBlock(p, size, loginKey, player, data) || !LoginSplitCredentials(data, user, password)) {
            send(PKT_LOGINREJECTED, {0});
            break;
        }
        // Looked up before the accounts, so a listed name gets its reason even if no such account
        // exists.
        if (auto r = rejections.find(user); r != rejections.end()) {
            send(PKT_LOGINREJECTED, {r->second});
            break;
        }
        auto a = accounts.find(user);
        // An unknown user and a wrong password get the same reason, 1.
        if (a == accounts.end() || !a->second.Accepts(password)) {
            send(PKT_LOGINREJECTED, {1});
            break;
        }
        // A later login on the same player id replaces the earlier user.
        loggedIn[player] = user;
        send(PKT_ACCOUNTDATA, BuildAccountData(a->second.data));
        send(PKT_CHANNELS, BuildChannels(channels));
        send(PKT_SERVERS, BuildServers(servers));
        if (!classTable.empty()) send(PKT_OFFENCESLIST, ClassTablePayload(classTable));
        send(PKT_TEXT, TextPayload(motd));
        break;
    }
    case PKT_CREATECHAR: {
        NewCharacter created;
        if (!CreateCharacter(player, p, size, created)) {
            send(PKT_CHARERROR, {});
            break;
        }
        send(PKT_CHARCREATED, BuildNewCharacter(created));
        break;
    }
    case PKT_DELETECHAR:
        // The single byte is the slot; a wrong size or slot gets no answer at all.
        if (size != 1 || p[0] >= CharacterRecord::kSlots) break;
        if (auto who = loggedIn.find(player); who != loggedIn.end()) {
            accounts[who->second].data.characters[p[0]] = CharacterRecord{};
            SaveAccounts();
        }
        send(PKT_CHARDELETED, {p[0]});
        break;
    case PKT_GETAVAILABLESERVERS:
        send(PKT_AVAILABLESERVERS, AvailableServers(servers, blocks));
        break;
    case PKT_TEXTREQUEST:
        send(PKT_TEXT, TextPayload(motd));
        break;
    default:
        break;
    }
    return reply;
}
