// Four whole clients at one card table, each a real process in its own copy
// of the sample game folder, against the stand-in login and game servers.
// Ana hosts; Bruno, Carla and Dario ask for seats one after another and Ana
// seats them with her join-request windows. After each step every seated
// client's copy of the table (seats in the host's numbering, state, deck and
// pile, hands, stones or coins) is dumped and the four must agree. Then
// hostile peers: Dario, a seated player, sends every kind of malformed
// card-table message to the host and to a joiner, and the stand-in server
// plays a raw peer that forges the transport (messages "from the host" to a
// joiner, "from a seated player" and from a stranger to the host) with
// seats, slots, cards, stones, places and coin kinds out of range; nobody
// crashes, hangs or changes a table. At the Mus table: chat through the host,
// a player leaving, one losing his link (kicked by the server), the host
// leaving. Under a private X server, Bruno's client on the SDL backend shows
// the Mus table with four players, kept as a screenshot.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "card_table_commands.h"
#include "card_table_wire.h"
#include "client_run.h"
#include "sample_game.h"

namespace {

using clientrun::ArtefactPath;
using clientrun::kEventMs;
using clientrun::kStartMs;
using clientrun::Player;
using clientrun::XScreenshot;

constexpr DWORD kNone = 0xFFFFFFFFu;

constexpr Player kPlayers[4] = {{"anabel", "albaclara", "Ana"},
                                {"brunito", "bosque12", "Bruno"},
                                {"carlita", "cielo77", "Carla"},
                                {"dariete", "duna9090", "Dario"}};
enum { kAna, kBruno, kCarla, kDario };

// A "tabledump" line read back.
struct Dump {
    std::map<std::string, long> own;  // status, host, running, seat, waiting, awaited
    std::string shared;               // the part every seated client must agree on
    long state = -1;
    long seats[4] = {0, 0, 0, 0};
    long deck = -1, pile = -1;
    int cards[4][5] = {{-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}};
    int flags[4][5] = {};
    int inHand[4] = {0, 0, 0, 0};
    int money[4][3] = {}, bet[4][3] = {};
    int stones[20] = {};
    std::string line;
    bool ok = false;
};
Dump ReadDump(const std::string& rest) {
    Dump d;
    d.line = rest;
    d.shared = CardTableDumpShared(rest);
    std::istringstream own(rest.substr(0, rest.find(" = ")));
    std::string key;
    long value = 0;
    while (own >> key >> value) d.own[key] = value;
    std::istringstream shared(d.shared);
    std::string word;
    shared >> word >> d.state >> word;
    for (long& s : d.seats) shared >> s;
    d.ok = word == "seats" && d.own.size() == 6;
    std::string w;
    shared >> w >> d.deck >> w >> d.pile >> w;
    // hands: "<seat>:<card>/<flags>,..." with "-" for an empty slot
    for (int seat = 0; seat < 4 && shared >> w; ++seat) {
        std::istringstream slots(w.substr(w.find(':') + 1));
        std::string one;
        for (int slot = 0; slot < 5 && std::getline(slots, one, ','); ++slot) {
            if (one == "-") continue;
            d.cards[seat][slot] = std::atoi(one.c_str());
            d.flags[seat][slot] = std::atoi(one.c_str() + one.find('/') + 1);
            ++d.inHand[seat];
        }
    }
    shared >> w;
    if (w == "stones")
        for (int& place : d.stones) shared >> place;
    // coins: "<seat>:<money b.s.g>/<bet b.s.g>"
    if (w == "coins")
        for (int seat = 0; seat < 4 && shared >> w; ++seat) {
            const std::string sets = w.substr(w.find(':') + 1);
            const std::size_t slash = sets.find('/');
            for (int part = 0; part < 2; ++part) {
                const std::string set = part ? sets.substr(slash + 1) : sets.substr(0, slash);
                if (set == "-") continue;
                int* out = part ? d.bet[seat] : d.money[seat];
                std::sscanf(set.c_str(), "%d.%d.%d", &out[0], &out[1], &out[2]);
            }
        }
    return d;
}

// A money or bet set's value: gold 100, silver 10, bronze 1.
int Value(const int* c) { return c[0] + 10 * c[1] + 100 * c[2]; }

// A "tablewhere" line: screen points by name ("hand", "money", "bet",
// "stones", "places") and index; the deck's under index 0 of "deck".
using Points = std::map<std::string, std::map<int, std::pair<int, int>>>;
Points ReadWhere(const std::string& rest) {
    Points out;
    std::istringstream in(rest);
    std::string group, w;
    while (in >> w) {
        const std::size_t colon = w.find(':');
        const std::size_t comma = w.find(',');
        if (comma == std::string::npos && w != "-") {
            group = w;
            continue;
        }
        if (w == "-") continue;
        const int index = colon == std::string::npos ? 0 : std::atoi(w.c_str());
        const std::string xy = colon == std::string::npos ? w : w.substr(colon + 1);
        if (xy == "-" || xy.find(',') == std::string::npos) continue;
        out[group][index] = {std::atoi(xy.c_str()), std::atoi(xy.c_str() + xy.find(',') + 1)};
    }
    return out;
}

class CardTableFourRunTest : public clientrun::RunTest {
protected:
    CardTableFourRunTest() : RunTest(4) {}
    // The four clients (one of them on the SDL backend when asked) into the first room.
    void StartFour(int displayed = -1) {
        ASSERT_NO_FATAL_FAILURE(
            StartServers(GameServerScript{}, {kPlayers[0], kPlayers[1], kPlayers[2], kPlayers[3]}, 900000));
        for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(StartClient(kPlayers[i], i == displayed));
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(client(i).WaitForLine("status 7", kStartMs)) << kPlayers[i].nick << " never left the login";
            ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(i, kPlayers[i]));
        }
        for (int i = 1; i < 4; ++i)
            ASSERT_TRUE(client(i).WaitForLine("sees Ana ", kEventMs)) << kPlayers[i].nick << " never saw Ana";
    }

    Dump DumpOf(int i) {
        client(i).Command("table dump");
        const std::optional<std::string> line = client(i).WaitForLine("tabledump ", kEventMs);
        EXPECT_TRUE(line) << kPlayers[i].nick << " gave no table dump";
        const Dump d = line ? ReadDump(*line) : Dump{};
        EXPECT_TRUE(!line || d.ok) << "unreadable dump: " << *line;
        return d;
    }
    // Polls the client's dump until pred holds (up to about 20 s); the last dump.
    template <class Pred>
    Dump WaitDump(int i, Pred pred) {
        Dump d = DumpOf(i);
        for (int tries = 0; tries < 100 && !pred(d); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            d = DumpOf(i);
        }
        return d;
    }
    // The seated clients' shared parts, polled until they agree; the host's dump.
    Dump Agreed(const std::vector<int>& seated) {
        std::vector<Dump> dumps;
        for (int tries = 0; tries < 60; ++tries) {
            dumps.clear();
            for (int i : seated) dumps.push_back(DumpOf(i));
            bool same = true;
            for (const Dump& d : dumps) same = same && d.shared == dumps[0].shared;
            if (same) return dumps[0];
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        for (std::size_t k = 0; k < dumps.size(); ++k)
            ADD_FAILURE() << kPlayers[seated[k]].nick << "'s table differs: " << dumps[k].line;
        return dumps.empty() ? Dump{} : dumps[0];
    }

    // Ana hosts a Mus or Poker table.
    void Host(bool poker) {
        client(kAna).Command(poker ? "table poker" : "table mus");
        ASSERT_TRUE(server_.WaitForLine(std::string("minigame host Ana ") + (poker ? "0 " : "1 "), kEventMs));
        ASSERT_TRUE(client(kAna).WaitForLine(poker ? "status 4" : "status 3", kEventMs)) << "Ana's table never started";
        const Dump d = WaitDump(kAna, [](const Dump& x) { return x.own.count("running") && x.own.at("running") == 1; });
        ASSERT_EQ(d.own.at("host"), 1);
        ids_[kAna] = d.seats[0];
    }
    // Player i asks Ana for a seat; her window's button gives it seat `seat`.
    void Seat(int i, int button, int seat, bool poker) {
        const std::string nick = kPlayers[i].nick;
        Dump host;
        // The join finds the host's table by her figure's activity, which the
        // room learns a moment after the table opens: asked again until her
        // join-request window is up.
        for (int tries = 0; tries < 20; ++tries) {
            client(i).Command(std::string(poker ? "table poker Ana" : "table mus Ana"));
            ASSERT_TRUE(client(i).WaitForLine("done table ", kEventMs));
            host = WaitDump(kAna, [](const Dump& x) { return x.own.at("waiting") == 1; });
            if (host.own.at("waiting") == 1) break;
        }
        ASSERT_EQ(host.own.at("waiting"), 1) << nick << "'s request never reached Ana";
        client(kAna).Command("table accept " + std::to_string(button));
        ASSERT_TRUE(server_.WaitForLine("minigame join " + nick + " ", kEventMs));
        ASSERT_TRUE(client(i).WaitForLine(poker ? "status 4" : "status 3", kEventMs)) << nick << "'s table never started";
        host = WaitDump(kAna, [seat](const Dump& x) { return x.seats[seat] > 0 && x.own.at("waiting") == 0; });
        ASSERT_GT(host.seats[seat], 0) << nick << " never took seat " << seat;
        ids_[i] = host.seats[seat];
        const Dump own = WaitDump(i, [](const Dump& x) { return x.own.at("running") == 1; });
        EXPECT_EQ(own.own.at("seat"), seat);
        EXPECT_EQ(own.own.at("host"), 0);
    }
    // Ana hosts and seats the other three: Mus by the opponent's, partner's
    // and opponent's buttons (seats 1, 2, 3), Poker by the accept button
    // (seats 2, 1, 3 in turn).
    void SeatFour(bool poker) {
        ASSERT_NO_FATAL_FAILURE(Host(poker));
        const int seats[4] = {0, poker ? 2 : 1, poker ? 1 : 2, 3};
        const int buttons[4] = {0, poker ? 9 : 7, 9, poker ? 9 : 7};
        for (int i = 1; i < 4; ++i) {
            ASSERT_NO_FATAL_FAILURE(Seat(i, buttons[i], seats[i], poker));
            std::vector<int> seated;
            for (int k = 0; k <= i; ++k) seated.push_back(k);
            const Dump d = Agreed(seated);
            for (int k = 0; k <= i; ++k) EXPECT_EQ(d.seats[seats[k]], ids_[k]) << "seat " << seats[k] << " after " << i;
            std::printf("[table] %s seated: %s\n", kPlayers[i].nick, d.shared.c_str());
            Record(std::string(kPlayers[i].nick) + " seated: " + d.shared);
        }
        seatOf_[kAna] = 0;
        for (int i = 1; i < 4; ++i) seatOf_[i] = seats[i];
    }

    // The chat lines a client got since it was last asked.
    std::vector<std::string> ChatLines(int i) {
        client(i).Command("chat");
        EXPECT_TRUE(client(i).WaitForLine("done chat", kEventMs));
        std::vector<std::string> lines;
        for (const std::string& line : client(i).Lines())
            if (line.rfind("chat ", 0) == 0) lines.push_back(line);
        return lines;
    }
    bool Heard(int i, const std::string& text) {
        for (int tries = 0; tries < 50; ++tries) {
            for (const std::string& line : ChatLines(i))
                if (line.find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The stand-in server as a raw peer: malformed messages whose transport
    // is forged to be a player the receiver trusts (the host, for a joiner; a
    // seated player, for the host), or a stranger.
    void RawHostile(bool poker) {
        const DWORD ana = static_cast<DWORD>(ids_[kAna]), carla = static_cast<DWORD>(ids_[kCarla]);
        const DWORD bruno = static_cast<DWORD>(ids_[kBruno]);
        const DWORD stranger = 424242;
        // "From the host" to the joiner Bruno: host-only messages out of range.
        const std::vector<std::pair<WORD, std::vector<BYTE>>> toJoiner = {
            {6516, PackWords({ana, 7, bruno})},            {6516, PackWords({ana, kNone, ana})},
            {6528, PackWords({ana, carla, 9})},            {6528, PackWords({ana, carla, kNone})},
            {6529, PackWords({ana, carla, 4})},            {6530, PackWords({ana, carla, kNone})},
            {6514, PackWords({ana, 9, 0, 1, 2, 3, 4})},    {6514, PackWords({ana, 0, 200, 201, 52, 53, 300})},
            {6514, PackWords({ana, kNone, 1, kNone, kNone, kNone, kNone})},
            {6513, PackWords({ana, 5, 9, 9, 300})},        {6513, PackWords({ana, 5, 0, 0, kNone})},
            {6508, PackWords({ana, 1, 9, 9, 0})},          {6508, PackWords({ana, 1, 0, 5, 0})},
            {6508, PackWords({ana, 1, kNone, kNone, 0})},  {6508, PackWords({ana, 4, 7, 0, 0})},
            {6508, PackWords({ana, 7, 99, 0, 0})},         {6508, PackWords({ana, 99, 0, 0, 0})},
            {6508, PackWords({ana, 5, 9, 9, 9})},          {6518, PackWords({ana, 9})},
            {6518, PackWords({ana, kNone})},               {6520, PackWords({ana, 5, 0})},
            {6520, PackWords({ana, 0, 20})},               {6520, PackWords({ana, 255, 255})},
            {6520, PackWords({ana, kNone, kNone})},        {6522, PackWords({ana, 9, 0, 0})},
            {6522, PackWords({ana, 0, 4, 7})},             {6522, PackWords({ana, kNone, 4, 0})},
            {6522, PackWords({ana, 0, 0, 0})},             {6522, PackWords({ana, 1, 0, 1})},
            {6522, PackWords({ana, 2, 0, 2})},             {6522, PackWords({ana, 3, 0, 0})},
            {6505, PackWords({ana, 9, 7})},                {6532, PackWords({ana})},
            {6525, PackWords({ana, 2, carla, 0x25252525, 0x25252525})},
            {6537, PackWords({ana})},                      {6538, PackWords({ana})},
        };
        for (const auto& [type, payload] : toJoiner) server_.SendPlayer("Bruno", type, ana, payload);
        // Table info from the host with cards outside the deck or twice.
        for (WORD type : {WORD{6537}, WORD{6538}}) {
            std::vector<BYTE> info = PackWords({ana});
            info.resize(type == 6537 ? 60 : 72, 255);
            info[4] = 200;
            server_.SendPlayer("Bruno", type, ana, info);
            info[4] = info[6] = 2;
            server_.SendPlayer("Bruno", type, ana, info);
        }
        // "From Carla" (seated) to the host Ana.
        const std::vector<std::pair<WORD, std::vector<BYTE>>> toHost = {
            {6507, PackWords({carla, 1, 0, 99, 0})},     {6507, PackWords({carla, 1, 0, kNone, 0})},
            {6507, PackWords({carla, 99, 0, 0, 0})},     {6507, PackWords({carla, 5, 9, 9, 9})},
            {6512, PackWords({carla, 1, 9, 9, 0})},      {6512, PackWords({carla, 1, 0, 5, 0})},
            {6512, PackWords({carla, 1, kNone, 0, 0})},  {6511, PackWords({carla, 0, 9, 9})},
            {6511, PackWords({carla, 0, kNone, 0})},     {6517, PackWords({carla, 9})},
            {6517, PackWords({carla, kNone})},           {6519, PackWords({carla, 5, 0})},
            {6519, PackWords({carla, 0, 20})},           {6519, PackWords({carla, 255, 255})},
            {6519, PackWords({carla, kNone, 1})},        {6521, PackWords({carla, 9, 4, 0})},
            {6521, PackWords({carla, 0, 3, 0})},         {6521, PackWords({carla, 0, 4, 7})},
            {6521, PackWords({carla, kNone, 0, 0})},     {6521, PackWords({carla, 0, 0, 0})},
            {6521, PackWords({carla, 1, 0, 1})},         {6521, PackWords({carla, 2, 0, 2})},
            {6521, PackWords({carla, 3, 0, 0})},         {6524, PackWords({carla, 0x25252525, 0x25252525})},
            {6508, PackWords({carla, 2, 0, 0, 0})},      {6514, PackWords({carla, 1, 0, 1, 2, 3, 4})},
            {6537, PackWords({carla})},
        };
        for (const auto& [type, payload] : toHost) server_.SendPlayer("Ana", type, carla, payload);
        for (int i = 0; i < 40; ++i) server_.SendPlayer("Ana", 6534, carla, PackWords({carla}));
        for (int i = 0; i < 10; ++i) server_.SendPlayer("Ana", 6509, carla, PackWords({carla}));
        // A stranger, at no seat, with moves only a seated player may ask for.
        for (WORD type : {WORD{6515}, WORD{6523}, WORD{6535}, WORD{6536}, WORD{6533}, WORD{6540}, WORD{6506}})
            server_.SendPlayer("Ana", type, stranger, PackWords({stranger}));
        server_.SendPlayer("Ana", 6507, stranger, PackWords({stranger, 2, 0, 0, 0}));
        server_.SendPlayer("Ana", 6517, stranger, PackWords({stranger, 1}));
        server_.SendPlayer("Ana", 6519, stranger, PackWords({stranger, 1, 3}));
        server_.SendPlayer("Ana", 6521, stranger, PackWords({stranger, 0, 4, 0}));
        // A huge chat line in the host's name, with printf's marks in it.
        std::vector<BYTE> huge = PackWords({ana, 0, ana});
        huge.insert(huge.end(), 30000, 'B');
        for (char c : std::string("%s%n")) huge.push_back(static_cast<BYTE>(c));
        huge.insert(huge.end(), 4, 0);
        server_.SendPlayer("Bruno", 6525, ana, huge);
        (void)poker;
    }

    // Hostile peers at a seated table of four: the tables and the players'
    // own states stay as they were, and every client still answers.
    void HostilePeers(bool poker) {
        const Dump before = Agreed({kAna, kBruno, kCarla, kDario});
        Dump own[4];
        // At rest: the host has every acknowledgement of the seating.
        for (int i = 0; i < 4; ++i) own[i] = WaitDump(i, [](const Dump& x) { return x.own.at("awaited") == 0; });
        EXPECT_EQ(own[kAna].own.at("awaited"), 0) << "the host still awaits answers";
        for (const char* target : {"Ana", "Bruno"}) {
            client(kDario).Command(std::string("table storm ") + target);
            const std::optional<std::string> sent = client(kDario).WaitForLine("table storm sent ", kEventMs);
            ASSERT_TRUE(sent) << "Dario's storm to " << target << " was not sent";
            EXPECT_GT(std::atoi(sent->c_str()), 200);
        }
        RawHostile(poker);
        // The storms got through: their one well-formed line, the huge chat,
        // reached the host from Dario and Bruno "from the host" (wrapped
        // below the speaker's name).
        EXPECT_TRUE(Heard(kAna, "AAAAAAAAAAAAAAAAAAAA")) << "Dario's storm never reached the host";
        EXPECT_TRUE(Heard(kBruno, "BBBBBBBBBBBBBBBBBBBB")) << "the forged messages never reached Bruno";
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        const Dump after = Agreed({kAna, kBruno, kCarla, kDario});
        EXPECT_EQ(after.shared, before.shared) << "a hostile peer changed the table";
        for (int i = 0; i < 4; ++i) {
            const Dump now = WaitDump(i, [](const Dump& x) { return x.own.at("awaited") == 0; });
            for (const char* key : {"status", "host", "running", "seat", "waiting", "awaited"})
                EXPECT_EQ(now.own.at(key), own[i].own.at(key)) << kPlayers[i].nick << "'s " << key;
        }
    }

    // The four clients' tables, polled until they agree and the host's
    // satisfies pred (up to about a minute); printed as the table after `move`.
    template <class Pred>
    Dump AfterMove(const std::string& move, Pred pred) {
        std::vector<Dump> dumps;
        for (int tries = 0; tries < 120; ++tries) {
            dumps.clear();
            for (int i = 0; i < 4; ++i) dumps.push_back(DumpOf(i));
            bool same = true;
            for (const Dump& d : dumps) same = same && d.shared == dumps[0].shared;
            if (same && pred(dumps[0])) {
                std::printf("[table] after %s: %s\n", move.c_str(), dumps[0].shared.c_str());
                Record("after " + move + ": " + dumps[0].shared);
                return dumps[0];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        for (int i = 0; i < 4; ++i)
            ADD_FAILURE() << "after " << move << ", " << kPlayers[i].nick << ": " << dumps[i].line;
        return dumps[0];
    }
    // The tables after each move, kept beside the screenshots
    // (test-artefacts/card-table-four-<test>.txt).
    void Record(const std::string& line) {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::ofstream out(ArtefactPath("card-table-four-" + test + ".txt"),
                          recorded_ ? std::ios::app : std::ios::trunc);
        out << line << "\n";
        recorded_ = true;
    }
    Points Where(int i) {
        client(i).Command("table where");
        const std::optional<std::string> line = client(i).WaitForLine("tablewhere ", kEventMs);
        EXPECT_TRUE(line) << kPlayers[i].nick << " told no screen points";
        return line ? ReadWhere(*line) : Points{};
    }
    // The host awaits no answers: a move asked for now is not dropped.
    void AtRest() {
        const Dump d = WaitDump(kAna, [](const Dump& x) { return x.own.at("awaited") == 0 && x.own.at("waiting") == 0; });
        ASSERT_EQ(d.own.at("awaited"), 0) << "the host still awaits answers";
    }
    // A button of the card bar pressed; a disabled one fails the test.
    void Button(int i, int n) {
        ASSERT_NO_FATAL_FAILURE(AtRest());
        const std::string command = "table button " + std::to_string(n);
        client(i).Command(command);
        ASSERT_TRUE(client(i).WaitForLine("done " + command, kEventMs)) << kPlayers[i].nick << "'s button " << n;
        for (const std::string& line : client(i).Lines())
            ASSERT_NE(line, "refused " + command) << kPlayers[i].nick << "'s button " << n << " is disabled";
    }
    void Press(int i, const std::string& command) {
        client(i).Command(command);
        ASSERT_TRUE(client(i).WaitForLine("done " + command, kEventMs)) << kPlayers[i].nick << ": " << command;
    }
    // The own card of a slot clicked where it shows.
    void ClickCard(int i, int slot) {
        ASSERT_NO_FATAL_FAILURE(AtRest());
        // A moving card takes no click: it is clicked once it stands still,
        // as a player waits for it (a slow build deals for a long while).
        Points at = Where(i);
        for (int tries = 0; tries < 200 && !(at.count("hand") && at.at("hand").count(slot)); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            at = Where(i);
        }
        ASSERT_TRUE(at.count("hand") && at.at("hand").count(slot)) << kPlayers[i].nick << "'s card " << slot;
        const auto [x, y] = at.at("hand").at(slot);
        Press(i, "click " + std::to_string(x) + " " + std::to_string(y));
    }
    // A coin of a kind dragged from the own money to the own bet.
    void BetCoin(int i, int kind) {
        ASSERT_NO_FATAL_FAILURE(AtRest());
        const Points at = Where(i);
        // The money's stacks: bronze 0-1, silver 2-3, gold 4-6; the bet's one a kind.
        const int first[3] = {0, 2, 4}, last[3] = {1, 3, 6};
        int from = -1;
        for (int k = first[kind]; k <= last[kind] && at.count("money"); ++k)
            if (at.at("money").count(k)) from = k;
        ASSERT_GE(from, 0) << kPlayers[i].nick << " shows no money stack of kind " << kind;
        ASSERT_TRUE(at.count("bet") && at.at("bet").count(kind)) << kPlayers[i].nick << "'s bet stack " << kind;
        const auto [x1, y1] = at.at("money").at(from);
        const auto [x2, y2] = at.at("bet").at(kind);
        Press(i, "table drag " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                     std::to_string(y2));
    }

    long ids_[4] = {0, 0, 0, 0};
    int seatOf_[4] = {0, 0, 0, 0};
    bool recorded_ = false;
};

TEST_F(CardTableFourRunTest, FourAtAMusTableChatWithstandHostilePeersLeaveAndLoseTheirLink) {
    ASSERT_NO_FATAL_FAILURE(StartFour());
    ASSERT_NO_FATAL_FAILURE(SeatFour(false));
    const Dump seated = Agreed({kAna, kBruno, kCarla, kDario});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seated.seats[i], ids_[i]) << "seat " << i;
    EXPECT_EQ(seated.state, 6) << "between hands after the seating";
    for (int i = 1; i < 4; ++i) {
        const Dump d = DumpOf(i);
        EXPECT_EQ(d.own.at("status"), 3);
        EXPECT_EQ(d.own.at("waiting"), 0) << kPlayers[i].nick << " still counts a waiting joiner";
    }

    // Chat: a player's line goes through the host to the other three, the
    // host's own to all three; percent signs arrive unchanged.
    client(kCarla).Command("table chat Envido 100%s%n");
    ASSERT_TRUE(client(kCarla).WaitForLine("done table chat", kEventMs));
    for (int i : {kAna, kBruno, kDario}) EXPECT_TRUE(Heard(i, "Carla> Envido 100%s%n")) << kPlayers[i].nick;
    client(kAna).Command("table chat Quiero");
    ASSERT_TRUE(client(kAna).WaitForLine("done table chat", kEventMs));
    for (int i : {kBruno, kCarla, kDario}) EXPECT_TRUE(Heard(i, "Ana> Quiero")) << kPlayers[i].nick;

    ASSERT_NO_FATAL_FAILURE(HostilePeers(false));

    // Bruno leaves: seat 1 is free at the host and at the two others.
    client(kBruno).Command("table leave");
    ASSERT_TRUE(client(kBruno).WaitForLine("status 0", kEventMs));
    EXPECT_TRUE(server_.WaitForLine("minigame close Bruno", kEventMs));
    Dump left = WaitDump(kAna, [](const Dump& x) { return x.seats[1] == -1; });
    EXPECT_EQ(left.seats[1], -1);
    left = Agreed({kAna, kCarla, kDario});
    EXPECT_EQ(left.seats[0], ids_[kAna]);
    EXPECT_EQ(left.seats[1], -1);
    EXPECT_EQ(left.seats[2], ids_[kCarla]);
    EXPECT_EQ(left.seats[3], ids_[kDario]);
    EXPECT_EQ(DumpOf(kBruno).own.at("running"), 0);

    // Carla loses her link: the server drops her; her table ends with the
    // link, and the host and Dario free her seat.
    server_.Kick("Carla");
    for (int tries = 0; tries < 100 && DumpOf(kCarla).own.at("running") != 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(DumpOf(kCarla).own.at("running"), 0) << "Carla's table outlived her link";
    WaitDump(kAna, [](const Dump& x) { return x.seats[2] == -1; });
    const Dump two = Agreed({kAna, kDario});
    EXPECT_EQ(two.seats[0], ids_[kAna]);
    EXPECT_EQ(two.seats[1], -1);
    EXPECT_EQ(two.seats[2], -1);
    EXPECT_EQ(two.seats[3], ids_[kDario]);

    // The host leaves: Dario's table ends too.
    client(kAna).Command("table leave");
    ASSERT_TRUE(client(kAna).WaitForLine("status 0", kEventMs));
    ASSERT_TRUE(client(kDario).WaitForLine("status 0", kEventMs)) << "Dario's table outlived its host";
    EXPECT_TRUE(server_.WaitForLine("minigame close Ana", kEventMs));
    EXPECT_TRUE(server_.WaitForLine("minigame close Dario", kEventMs));
    EXPECT_EQ(DumpOf(kDario).own.at("running"), 0);
}

TEST_F(CardTableFourRunTest, FourAtAPokerTableGetTheirCoinsAndWithstandHostilePeers) {
    ASSERT_NO_FATAL_FAILURE(StartFour());
    ASSERT_NO_FATAL_FAILURE(SeatFour(true));
    const Dump seated = Agreed({kAna, kBruno, kCarla, kDario});
    EXPECT_EQ(seated.seats[0], ids_[kAna]);
    EXPECT_EQ(seated.seats[2], ids_[kBruno]) << "the first accepted takes seat 2";
    EXPECT_EQ(seated.seats[1], ids_[kCarla]);
    EXPECT_EQ(seated.seats[3], ids_[kDario]);
    // Every seat has its 11 coins of each kind and no bet.
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_NE(seated.shared.find(" " + std::to_string(seat) + ":11.11.11/"), std::string::npos)
            << "seat " << seat << "'s money: " << seated.shared;
    ASSERT_NO_FATAL_FAILURE(HostilePeers(true));
    EXPECT_NE(Agreed({kAna, kBruno, kCarla, kDario}).shared.find(" 0:11.11.11/"), std::string::npos)
        << "coins taken from empty bets reached the host's money";
}

// A round of Mus at four: the host deals, two players lay down cards for the
// discard, everybody asks for it, the laid-down cards go and the gaps are
// dealt again, the host scores a stone, a hand is turned up, the pot (no
// coins at Mus) changes nothing, a new hand gathers the cards back into the deck.
TEST_F(CardTableFourRunTest, FourPlayARoundOfMus) {
    ASSERT_NO_FATAL_FAILURE(StartFour());
    ASSERT_NO_FATAL_FAILURE(SeatFour(false));
    const auto full = [](const Dump& d) {
        for (int seat = 0; seat < 4; ++seat)
            if (d.inHand[seat] != 4) return false;
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(Button(kAna, 1));
    Dump d = AfterMove("the deal", [&](const Dump& x) { return x.state == 3 && full(x); });
    ASSERT_EQ(d.state, 3) << "the hand never started";
    EXPECT_EQ(d.deck, 40 - 16);
    EXPECT_EQ(d.pile, 0);
    for (int seat = 0; seat < 4; ++seat)
        for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(d.flags[seat][slot], 2) << "dealt cards are held";

    // Bruno lays down his first card, Carla her second and third.
    ASSERT_NO_FATAL_FAILURE(ClickCard(kBruno, 0));
    d = AfterMove("Bruno's flip", [](const Dump& x) { return x.flags[1][0] == 0; });
    EXPECT_EQ(d.flags[1][0], 0) << "Bruno's card is not laid down";
    // Her second click once the first card lies down on every table.
    ASSERT_NO_FATAL_FAILURE(ClickCard(kCarla, 1));
    AfterMove("Carla's first flip", [](const Dump& x) { return x.flags[2][1] == 0; });
    ASSERT_NO_FATAL_FAILURE(ClickCard(kCarla, 2));
    d = AfterMove("Carla's flips", [](const Dump& x) { return x.flags[2][1] == 0 && x.flags[2][2] == 0; });
    const int discarded[3] = {d.cards[1][0], d.cards[2][1], d.cards[2][2]};

    // Everybody asks for the discard: the laid-down cards go to the pile and
    // their slots are dealt again from the deck.
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(Button(i, 4));
    d = AfterMove("the discard", [&](const Dump& x) { return x.state == 3 && full(x) && x.pile == 3; });
    EXPECT_EQ(d.pile, 3);
    EXPECT_EQ(d.deck, 40 - 16 - 3);
    for (int seat = 0; seat < 4; ++seat)
        for (int slot = 0; slot < 4; ++slot)
            for (int gone : discarded) EXPECT_NE(d.cards[seat][slot], gone) << "a discarded card is still in a hand";

    // Ana scores: she drags a stone from the middle to her stone place.
    ASSERT_NO_FATAL_FAILURE(AtRest());
    {
        const Points at = Where(kAna);
        ASSERT_TRUE(at.count("stones") && at.at("stones").count(0)) << "stone 0 is not on the screen";
        ASSERT_TRUE(at.count("places") && at.at("places").count(0));
        const auto [x1, y1] = at.at("stones").at(0);
        const auto [x2, y2] = at.at("places").at(0);
        Press(kAna, "table drag " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                        std::to_string(y2));
    }
    d = AfterMove("Ana's stone", [](const Dump& x) {
        int moved = 0;
        for (int place : x.stones) moved += place == 0;
        return moved == 1;
    });
    int atPlace0 = 0, inMiddle = 0;
    for (int place : d.stones) atPlace0 += place == 0, inMiddle += place == 4;
    EXPECT_EQ(atPlace0, 1) << "one stone at Ana's place";
    EXPECT_EQ(inMiddle, 19);

    // Dario turns up his hand.
    ASSERT_NO_FATAL_FAILURE(Button(kDario, 5));
    d = AfterMove("Dario's show", [](const Dump& x) {
        for (int slot = 0; slot < 4; ++slot)
            if (x.flags[3][slot] != 1) return false;
        return true;
    });
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(d.flags[3][slot], 1) << "Dario's card " << slot << " is not face up";
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(d.flags[0][slot], 2) << "Ana's hand stays hidden";

    // The pot at Mus: no coins, nothing changes.
    const std::string before = d.shared;
    ASSERT_NO_FATAL_FAILURE(Button(kCarla, 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    d = AfterMove("the pot", [](const Dump&) { return true; });
    EXPECT_EQ(d.shared, before);

    // A new hand: every card back in the deck, between hands again.
    ASSERT_NO_FATAL_FAILURE(Button(kAna, 2));
    d = AfterMove("the new hand", [](const Dump& x) { return x.state == 6; });
    EXPECT_EQ(d.state, 6);
    EXPECT_EQ(d.deck, 40);
    EXPECT_EQ(d.pile, 0);
    for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(d.inHand[seat], 0) << "seat " << seat;
}

// A hand of Poker at four: the deal, bets with coins dragged from each
// player's money to its bet, every hand turned up, the pot to Carla, and a
// new hand.
TEST_F(CardTableFourRunTest, FourPlayAHandOfPoker) {
    ASSERT_NO_FATAL_FAILURE(StartFour());
    ASSERT_NO_FATAL_FAILURE(SeatFour(true));
    const auto full = [](const Dump& x) {
        for (int seat = 0; seat < 4; ++seat)
            if (x.inHand[seat] != 5) return false;
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(Button(kAna, 1));
    Dump d = AfterMove("the deal", [&](const Dump& x) { return x.state == 3 && full(x); });
    ASSERT_EQ(d.state, 3) << "the hand never started";
    EXPECT_EQ(d.deck, 52 - 20);
    int total = 0;
    for (int seat = 0; seat < 4; ++seat) total += Value(d.money[seat]) + Value(d.bet[seat]);
    EXPECT_EQ(total, 4 * 1221) << "11 coins of each kind a seat";

    // Bets: Bruno a bronze coin, Carla a silver, Dario a gold, Ana a bronze.
    const struct {
        int player, kind;
    } bets[] = {{kBruno, 0}, {kCarla, 1}, {kDario, 2}, {kAna, 0}};
    const int unit[3] = {1, 10, 100};
    for (const auto& b : bets) {
        const int seat = seatOf_[b.player];
        const int betBefore = Value(d.bet[seat]);
        ASSERT_NO_FATAL_FAILURE(BetCoin(b.player, b.kind));
        d = AfterMove(std::string(kPlayers[b.player].nick) + "'s bet",
                      [&](const Dump& x) { return Value(x.bet[seat]) == betBefore + unit[b.kind]; });
        EXPECT_EQ(Value(d.bet[seat]), betBefore + unit[b.kind]) << kPlayers[b.player].nick << "'s bet";
        EXPECT_EQ(Value(d.money[seat]), 1221 - Value(d.bet[seat])) << kPlayers[b.player].nick << "'s money";
    }

    // Every player turns up the hand, one after another (a move asked for
    // while the host awaits the answers to the last one is dropped).
    for (int i = 0; i < 4; ++i) {
        const int seat = seatOf_[i];
        ASSERT_NO_FATAL_FAILURE(Button(i, 5));
        d = AfterMove(std::string(kPlayers[i].nick) + "'s show", [seat](const Dump& x) {
            for (int slot = 0; slot < 5; ++slot)
                if (x.flags[seat][slot] != 1) return false;
            return true;
        });
        for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(d.flags[seat][slot], 1) << kPlayers[i].nick << "'s card " << slot;
    }

    // Carla takes the pot: every bet goes into her money.
    ASSERT_NO_FATAL_FAILURE(Button(kCarla, 6));
    const int carla = seatOf_[kCarla];
    d = AfterMove("the pot", [&](const Dump& x) { return Value(x.money[carla]) == 1221 - 10 + 112; });
    EXPECT_EQ(Value(d.money[carla]), 1221 - 10 + 112) << "Carla's money after the pot";
    for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(Value(d.bet[seat]), 0) << "seat " << seat << "'s bet";
    total = 0;
    for (int seat = 0; seat < 4; ++seat) total += Value(d.money[seat]) + Value(d.bet[seat]);
    EXPECT_EQ(total, 4 * 1221) << "the pot made or lost money";

    ASSERT_NO_FATAL_FAILURE(Button(kAna, 2));
    d = AfterMove("the new hand", [](const Dump& x) { return x.state == 6; });
    EXPECT_EQ(d.deck, 52);
    for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(d.inHand[seat], 0) << "seat " << seat;
}

// Under X, Bruno's client on the SDL backend: the Mus table with four
// players, the hands dealt, the other three players' names over the felt.
TEST_F(CardTableFourRunTest, UnderXTheMusTableOfFourIsShown) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null"), 0);
    display_.emplace("640x480x24");
    ASSERT_TRUE(display_->ok());
    ASSERT_NO_FATAL_FAILURE(StartFour(kBruno));
    ASSERT_NO_FATAL_FAILURE(SeatFour(false));
    // Dealt, with one of Bruno's cards laid down.
    ASSERT_NO_FATAL_FAILURE(Button(kAna, 1));
    AfterMove("the deal", [](const Dump& x) { return x.state == 3; });
    ASSERT_NO_FATAL_FAILURE(ClickCard(kBruno, 1));
    AfterMove("Bruno's flip", [](const Dump& x) { return x.flags[1][1] == 0; });
    client(kBruno).Command("mouse 600 300");  // the pointer out of the way
    // The card's turn takes its time; then frames drawn after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_NO_FATAL_FAILURE(Do(kBruno, "frames 5"));
    const std::vector<unsigned char> rgb = XScreenshot(ArtefactPath("card-table-x-mus-four.png"));
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    // Most of the middle is the Mus felt's green.
    int green = 0;
    for (int y = 100; y < 380; ++y)
        for (int x = 100; x < 540; ++x) {
            const unsigned char* p = &rgb[(std::size_t(y) * 640 + x) * 3];
            green += p[1] > 80 && p[1] > p[0] + 40 && p[1] > p[2] + 30;
        }
    EXPECT_GT(green, 440 * 280 / 2) << "the felt is not on the screen";
}

}  // namespace
