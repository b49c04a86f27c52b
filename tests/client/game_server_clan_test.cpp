// The stand-in game server's clans apart from the network: what it refuses
// of founding, parameters, invitations, leadership, removals and level-ups,
// and the fee it moves when an invitation is agreed.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "client/gameplay/GameCombat.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "game_server_clan.h"
#include "hex_bytes.h"

namespace {

namespace C = ClientGamePacket;

// Feeds client packets straight to StandInClans and checks the report line, the packets sent back
// and the money moved. The three callbacks given to clans_ record packets in sent_ and lines in
// reports_, and hand out pointers into money_. A player must go through Define before acting, and
// the state inside clans_ builds up over a test, so the order of the calls is part of what is
// tested. Packet clears the reports on each call, but sent_ grows until a test clears it. Requests
// name players by player id in some packets and by account id in others, which is why Ana is both
// player 1 and account 11.
class GameServerClanTest : public ::testing::Test {
protected:
    void SetUp() override {
        Define(1, "Ana", 11, 5);
        Define(2, "Bo", 12, 1);
        Define(3, "Cid", 13, 1);
        // Ana and Bo can pay a fee of 100, while Cid with 40 cannot. Only Ana starts at a level
        // that may found a clan.
        money_ = {{1, 250}, {2, 250}, {3, 40}};
        // Drops whatever defining the players produced, so a test sees only its own traffic.
        sent_.clear();
        reports_.clear();
    }
    void Define(DWORD player, const std::string& nick, DWORD account, BYTE level) {
        PlayerDefinitionPacket def{};
        def.accountId = account;
        def.experience = ExperienceForLevel(level);
        // Six attributes of 10 and 3 free points are the baseline that the level-up test adds up
        // against.
        for (WORD& a : def.attributes) a = 10;
        def.statPoints = 3;
        clans_.Defined(player, nick, def);
    }
    // The report of one packet.
    std::string Packet(DWORD player, WORD type, const std::vector<BYTE>& bytes) {
        reports_.clear();
        // True means the packet was taken as a clan matter, not that the request was granted;
        // refused requests return it as well.
        EXPECT_TRUE(clans_.Packet(player, type, bytes.data(), static_cast<DWORD>(bytes.size())));
        return reports_.empty() ? "" : reports_.back();
    }
    static std::vector<BYTE> Create(const char* name, BYTE logo, DWORD fee, DWORD rules, DWORD mask) {
        // 37 bytes: name at 0 to 23, logo at 24, then fee at 25, rules at 29 and mask at 33, four
        // bytes each.
        std::vector<BYTE> out(37, 0);
        std::memcpy(out.data(), name, std::min<std::size_t>(std::strlen(name), 24));
        out[24] = logo;
        for (int i = 0; i < 4; ++i) {
            // The multiplication binds before the shift, so byte i is the value shifted by 8 * i
            // bits. A fee of 10000 (0x2710) is written as 10 27 00 00.
            out[25 + i] = static_cast<BYTE>(fee >> 8 * i);
            out[29 + i] = static_cast<BYTE>(rules >> 8 * i);
            out[33 + i] = static_cast<BYTE>(mask >> 8 * i);
        }
        return out;
    }
    static std::vector<BYTE> U32(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
    // An account id followed by one zero byte, the form the leader and removal packets take. The
    // accepted handover reports both parts, as in (12 0).
    static std::vector<BYTE> AccountSlot(DWORD account) { auto v = U32(account); v.push_back(0); return v; }
    // Searches everything since sent_ was last cleared, so clear it first when the packet must
    // come from one particular request.
    bool SentTo(DWORD player, WORD type) const {
        for (const auto& [p, t] : sent_)
            if (p == player && t == type) return true;
        return false;
    }

    std::vector<std::pair<DWORD, WORD>> sent_;
    std::vector<std::string> reports_;
    std::map<DWORD, DWORD> money_;
    // Declared after the containers its callbacks write to, so it is built after them and
    // destroyed before them.
    StandInClans clans_{[this](DWORD player, WORD type, const std::vector<BYTE>&) { sent_.push_back({player, type}); },
                        [this](const std::string& line) { reports_.push_back(line); },
                        [this](DWORD player) -> DWORD* {
                            // The server changes the balance through this pointer. Map elements
                            // stay in place when others are added, and an unknown player gets
                            // null.
                            auto it = money_.find(player);
                            return it == money_.end() ? nullptr : &it->second;
                        }};
};

TEST_F(GameServerClanTest, FoundingIsRefusedWhereTheGameWouldAndNamesAreKeptOnce) {
    const struct {
        DWORD player;
        std::vector<BYTE> packet;
        const char* report;
    } cases[] = {
        {2, Create("Bajo", 0, 100, 0, 0), "clan create Bo refused: level"},
        {1, Create("", 0, 100, 0, 0), "clan create Ana refused: name"},
        {1, Create("Nombre de veintiun car", 0, 100, 0, 0), "clan create Ana refused: name"},
        {1, Create("Orden", 0, 105, 0, 0), "clan create Ana refused: fee 105"},
        {1, Create("Orden", 0, 10000, 0, 0), "clan create Ana refused: fee 10000"},
        {1, Create("Orden", 0, 100, 4, 3), "clan create Ana refused: rules outside the mask"},
        {1, Create("Orden", 2, 100, 1, 3), "clan create Ana Orden 501 logo 2 fee 100 rules 1 mask 3"},
        {1, Create("Otra", 0, 0, 0, 0), "clan create Ana refused: already in a clan"},
    };
    // The rows share one server, so the order counts: the refusals leave Ana without a clan, the
    // Orden row founds one, and only then is Otra refused for membership. In the rules row, 4 has
    // a bit outside mask 3, while 1 lies within it.
    for (const auto& c : cases) EXPECT_EQ(Packet(c.player, C::CLAN_CREATE, c.packet), c.report);
    EXPECT_TRUE(SentTo(1, ServerGamePacket::CLAN_CREATED));
    // A fresh player of high enough level and in no clan, so only the name can be the reason for
    // refusal. ORDEN against Orden shows that case is ignored.
    Define(4, "Dan", 14, 9);
    sent_.clear();
    EXPECT_EQ(Packet(4, C::CLAN_CREATE, Create("ORDEN", 0, 0, 0, 0)), "clan create Dan refused: name taken ORDEN");
    EXPECT_TRUE(SentTo(4, ServerGamePacket::CLAN_NAMETAKEN));
}

TEST_F(GameServerClanTest, AnInvitationMovesTheFeeAndOnlyTheLeaderActs) {
    Packet(1, C::CLAN_CREATE, Create("Orden", 0, 100, 0, 0));
    EXPECT_EQ(Packet(2, C::OPENCLANINVITECHAT, U32(3)), "clan invite Bo refused: not the leader");
    EXPECT_EQ(Packet(1, C::OPENCLANINVITECHAT, U32(9)), "clan invite Ana refused: unknown player 9");
    EXPECT_EQ(Packet(1, C::OPENCLANINVITECHAT, U32(2)), "clan invite Ana Bo");
    EXPECT_TRUE(SentTo(2, ServerGamePacket::INVITEDTOCLANINVITECHAT));
    // The invited player answers with the same packet type, naming the leader, and that is what
    // opens the invitation.
    EXPECT_EQ(Packet(2, C::OPENCLANINVITECHAT, U32(1)), "clan invitation Ana Bo");
    EXPECT_EQ(Packet(3, C::PRESSCLANINVITEOK, U32(1)), "clan ok Cid refused: no invitation");
    Packet(2, C::PRESSCLANINVITEOK, U32(1));
    // Cleared between the two confirmations, so the join packets checked below must come from the
    // leader's, the second one.
    sent_.clear();
    Packet(1, C::PRESSCLANINVITEOK, U32(1));
    EXPECT_EQ(reports_.back(), "clan join Bo Orden fee 100");
    // The fee of 100 goes from the new member to the leader: 250 - 100 = 150 and 250 + 100 = 350.
    // Founding the clan had cost Ana nothing.
    EXPECT_EQ(money_[2], 150u);
    EXPECT_EQ(money_[1], 350u);
    EXPECT_TRUE(SentTo(2, ServerGamePacket::CLAN_JOINEDTOCLAN));
    EXPECT_TRUE(SentTo(1, ServerGamePacket::CLAN_PLAYERADDED));
    EXPECT_TRUE(SentTo(1, ServerGamePacket::MULTICHATCLOSED));
    // A member in a clan is answered 119; a player short of the fee is refused at the end.
    sent_.clear();
    EXPECT_EQ(Packet(1, C::OPENCLANINVITECHAT, U32(2)), "clan invite Ana refused: Bo already in a clan");
    EXPECT_TRUE(SentTo(1, ServerGamePacket::PLAYERALREADYINACLAN));
    Packet(1, C::OPENCLANINVITECHAT, U32(3));
    Packet(3, C::OPENCLANINVITECHAT, U32(1));
    Packet(3, C::PRESSCLANINVITEOK, U32(1));
    Packet(1, C::PRESSCLANINVITEOK, U32(1));
    EXPECT_EQ(reports_.back(), "clan join refused Cid: money");
    // The refused join leaves the balance whole; nothing is taken in part.
    EXPECT_EQ(money_[3], 40u);
    // Leadership, removal and dissolution.
    EXPECT_EQ(Packet(2, C::CLAN_CHANGELEADER, AccountSlot(11)), "clan leader Bo refused: not the leader");
    EXPECT_EQ(Packet(1, C::CLAN_CHANGELEADER, AccountSlot(11)), "clan leader Ana refused: not another member");
    EXPECT_EQ(Packet(1, C::CLAN_REMOVEPLAYER, AccountSlot(11)), "clan remove Ana refused: the leader dissolves or hands over");
    EXPECT_EQ(Packet(2, C::CLAN_REMOVEPLAYER, AccountSlot(11)), "clan remove Bo refused: not the leader");
    EXPECT_EQ(Packet(1, C::CLAN_CHANGELEADER, AccountSlot(12)), "clan leader Ana Bo (12 0)");
    EXPECT_EQ(Packet(1, C::CLAN_DESTROY, {}), "clan destroy Ana refused: not the leader");
    // The same packet was refused while Ana led. After the handover she is an ordinary member, so
    // naming her own account means leaving.
    EXPECT_EQ(Packet(1, C::CLAN_REMOVEPLAYER, AccountSlot(11)), "clan remove Ana left Ana");
    EXPECT_EQ(Packet(2, C::CLAN_DESTROY, {}), "clan destroy Bo Orden");
    EXPECT_FALSE(clans_.ClanOf("Bo"));
}

TEST_F(GameServerClanTest, ALevelUpIsTakenOnlyWhenThePointsMatchWhatWasGained) {
    // Builds the payload with the client's own WritePacket. The list must hold at least six
    // attributes, since the loop reads that many.
    const auto vars = [](WORD stat, std::vector<WORD> attributes) {
        PlayerVarsPacket p{};
        p.statPoints = stat;
        for (int i = 0; i < 6; ++i) p.attributes[i] = attributes[i];
        std::vector<BYTE> out;
        WritePacket(p, out);
        return out;
    };
    // Raising one attribute from 10 to 14 uses 4 points when only 3 were free.
    EXPECT_EQ(Packet(1, C::SETPLAYERVARS, vars(0, {10, 10, 10, 10, 10, 14})),
              "levelup Ana refused points 3 0 attributes 10 10 10 10 10 10");
    // The sum fits here, -1 + 3 gained and 1 left making 3, yet it is refused because an attribute
    // went down. The report still shows the baseline, so the earlier refusal changed nothing.
    EXPECT_EQ(Packet(1, C::SETPLAYERVARS, vars(1, {9, 10, 10, 13, 10, 10})),
              "levelup Ana refused points 3 0 attributes 10 10 10 10 10 10");
    // Two attributes gain 1 each and 1 point stays free: 2 + 1 = 3, exactly what was available.
    EXPECT_EQ(Packet(1, C::SETPLAYERVARS, vars(1, {10, 10, 11, 11, 10, 10})),
              "levelup Ana points 1 0 attributes 10 10 11 11 10 10");
    EXPECT_TRUE(SentTo(1, ServerGamePacket::SETPLAYERVARS));
}

}  // namespace
