#include "login_script.h"

#include <cstring>

#include "WQBLibrary/LoginPackets.h"
#include "common/ByteReader.h"
#include "login_records.h"

namespace {

std::vector<std::uint8_t> TextPayload(const std::string& text) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

}  // namespace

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
        if (a == accounts.end() || a->second.password != password) {
            send(PKT_LOGINREJECTED, {1});
            break;
        }
        send(PKT_ACCOUNTDATA, BuildAccountData(a->second.data));
        send(PKT_CHANNELS, BuildChannels(channels));
        send(PKT_SERVERS, BuildServers(servers));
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
        send(PKT_CHARCREATED, BuildNewCharacter(created));
        break;
    }
    case PKT_DELETECHAR:
        if (size == 1) send(PKT_CHARDELETED, {p[0]});
        break;
    case PKT_GETAVAILABLESERVERS:
        send(PKT_AVAILABLESERVERS, {1, 3, 0, 0, 0, 1, 2, 3});
        break;
    case PKT_TEXTREQUEST:
        send(PKT_TEXT, TextPayload(motd));
        break;
    default:
        break;
    }
    return reply;
}
