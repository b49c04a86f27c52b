// The clan readers on arbitrary bytes: Clanes.INI (the logo names and the
// rule count, with their bounds) and the clan packets of the server through
// the social handler, with the clan information window's state standing open
// so that the clan list (110), the changed parameters (106) and the
// membership and leadership changes reach the window's own handlers.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/gameplay/ClanWindows.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/toolkit/CustomWin.h"
#include "fuzz_video.h"

namespace {

// The clan packets the server sends, but the invitation chat's opening (it
// enters the modal state with its pictures).
constexpr WORD kClanPackets[] = {
    ServerGamePacket::CLAN_INFO,          ServerGamePacket::CLAN_CREATED,      ServerGamePacket::CLAN_DESTROYED,
    ServerGamePacket::CLAN_PLAYERADDED,   ServerGamePacket::CLAN_PLAYERREMOVED, ServerGamePacket::CLAN_JOINEDTOCLAN,
    ServerGamePacket::CLAN_REMOVEDFROMCLAN, ServerGamePacket::CLAN_PLAYERENTERED, ServerGamePacket::CLAN_PLAYERLEFT,
    ServerGamePacket::CLAN_LEADERCHANGED, ServerGamePacket::CLAN_PARAMSCHANGED, ServerGamePacket::CLAN_NAMETAKEN,
    ServerGamePacket::CLAN_CLANSLIST,     ServerGamePacket::CLANINVITEPRESSEDOK, ServerGamePacket::PLAYERALREADYINACLAN,
};

void IniCase(const std::uint8_t* data, std::size_t size) {
    if (FILE* f = std::fopen("DATA/CONFIG/Clanes.INI", "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const std::vector<std::string> names = ReadClanLogoNames(ClanIniPath().c_str());
    if (names.size() > kClanIniSectionSize / 2) __builtin_trap();  // a name and its end at least
    for (const std::string& n : names)
        if (!n.empty() && !IsSafeClanLogoName(n.c_str())) __builtin_trap();
    const int rules = ReadClanRuleCount(ClanIniPath().c_str());
    if (rules < 0 || rules > kClanMaxRules) __builtin_trap();
    LoadClanRules();
    for (int i = 0; i < 40; ++i) AdvanceClanRule(i % (rules + 1));
    if (ClanRulesOnCount > kClanRuleLimit || ClanRulesOffCount > kClanRuleLimit) __builtin_trap();
    DWORD on = 0, mask = 0;
    BuildClanRulesMask(on, mask);
    if ((on & ~mask) != 0) __builtin_trap();
    LoadClanLogos(false);
    if (ClanCurrentLogo >= static_cast<int>(ClanLogoNames.size()) || (ClanCurrentLogo < 0 && !ClanLogoNames.empty()))
        __builtin_trap();
    NextClanLogo();
    PreviousClanLogo();
    FreeClanLogos();
    ClanRuleList.clear();
}

void PacketCase(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const WORD id = kClanPackets[data[0] % std::size(kClanPackets)];
    const bool leader = data[1] & 1;
    // The client in a clan of two with the information window's state open.
    SetClientClanId(40);
    SetClientLeadership(leader ? -1.0f : 0.0f);
    AddNickToList(ClanMembers, ClanMemberCount, 1, 0, "Ana", 1);
    AddNickToList(ClanMembers, ClanMemberCount, 2, 0, "Bruno", 1);
    game_status = AUX_LOOP;
    AuxWindowType = 8;
    NetMsg_SocialPacket(id, data + 2, static_cast<DWORD>(size - 2));
    if (ClanListCount > 0xFFFF) __builtin_trap();
    for (const ClanRecord* c = ClanListRecords; c; c = c->next)
        if (c->flag > 2) __builtin_trap();
    FreeClanList(ClanListRecords, ClanListCount);
    for (DWORD w : {DWORD{35}, DWORD{36}, DWORD{37}}) CloseWin(FindWin(w));
    FreeSocialLists();
    game_status = BRENMOOR;
    AuxWindowType = 0;
    EndAuxLoopFlag = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!StartFuzzVideo("clan")) std::abort();
    std::filesystem::create_directories("DATA/CONFIG");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] & 0x80)
        IniCase(data + 1, size - 1);
    else
        PacketCase(data + 1, size - 1);
    return 0;
}
