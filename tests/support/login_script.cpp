#include "login_script.h"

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

std::vector<std::uint8_t> AvailableServers(const std::vector<LoginServerEntry>& servers,
                                           const std::vector<std::uint16_t>& blocks) {
    std::vector<std::uint8_t> data;
    for (const LoginServerEntry& s : servers) {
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

bool LoginScriptAccount::Accepts(const std::string& typed) const {
    return passwordHash.empty() ? typed == password : CheckLoginPassword(passwordHash, typed);
}

bool LoginSplitCredentials(const std::vector<std::uint8_t>& data, std::string& user, std::string& password) {
    ByteReader r(data.data(), data.size());
    return r.text(user) && r.text(password);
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
        if (cutAfter != SIZE_MAX) {
            reply.dropClient = true;
            cutAfter = SIZE_MAX;
        }
        break;
    case PKT_LOGIN: {
        if (!loginAnswerOverride.empty()) {
            reply.packets = loginAnswerOverride;
            break;
        }
        std::vector<std::uint8_t> data;
        std::string user, password;
        if (!ParseLoginBlock(p, size, loginKey, player, data) || !LoginSplitCredentials(data, user, password)) {
            send(PKT_LOGINREJECTED, {0});
            break;
        }
        if (auto r = rejections.find(user); r != rejections.end()) {
            send(PKT_LOGINREJECTED, {r->second});
            break;
        }
        auto a = accounts.find(user);
        if (a == accounts.end() || !a->second.Accepts(password)) {
            send(PKT_LOGINREJECTED, {1});
            break;
        }
        loggedIn[player] = user;
        send(PKT_ACCOUNTDATA, BuildAccountData(a->second.data));
        send(PKT_CHANNELS, BuildChannels(channels));
        send(PKT_SERVERS, BuildServers(servers));
        if (!classTable.empty()) send(PKT_OFFENCESLIST, ClassTablePayload(classTable));
        send(PKT_TEXT, TextPayload(motd));
        break;
    }
    case PKT_CREATECHAR: {
        if (size != kCreateCharPacketSize) {
            send(PKT_CHARERROR, {});
            break;
        }
        std::string name(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 32));
        NewCharacter created;
        created.slot = p[43];
        created.record = LoginMakeCharacter(name, 2, 0, 200);
        if (name.empty() || created.slot >= CharacterRecord::kSlots) {
            send(PKT_CHARERROR, {});
            break;
        }
        if (auto who = loggedIn.find(player); who != loggedIn.end())
            accounts[who->second].data.characters[created.slot] = created.record;
        send(PKT_CHARCREATED, BuildNewCharacter(created));
        break;
    }
    case PKT_DELETECHAR:
        if (size != 1 || p[0] >= CharacterRecord::kSlots) break;
        if (auto who = loggedIn.find(player); who != loggedIn.end())
            accounts[who->second].data.characters[p[0]] = CharacterRecord{};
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
