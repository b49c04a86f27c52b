// Clans by mouse, two clients: Aldric founds a clan at the registrar of the
// corridor, invites Brisa from the clan menu, she accepts and pays the fee;
// the clan information window shows the clan and its two members; Aldric
// hands the leadership to Brisa and she dissolves the clan. Then Aldric adds
// Brisa to his agenda from the room's player list and sees her there.

#include "road.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The modal windows (state 9) and the windows and buttons of the test.
constexpr int kCreation = 7, kInformation = 8, kInvitation = 9, kAgenda = 12;
constexpr unsigned long kCreate = 5, kInvitationOk = 0, kHandOver = 9, kDissolve = 11, kInfoOk = 13;
constexpr unsigned long kQuestionWin = 32, kYesControl = 7, kMembersWin = 37, kPlayerListWin = 11;
// The talk and clan menus' entries (HUD panels 2 and 4) and the main bar's buttons (panel 1).
constexpr int kTalkMenu = 2, kAgendaEntry = 0, kClanMenu = 4, kInfoEntry = 0, kInviteEntry = 1;
constexpr int kTalkButton = 0, kClansButton = 5, kRoomNameButton = 8;

bool WaitAux(RoadPlayer& p, int aux, ScreenReport* r = nullptr) {
    return p.WaitReport([&](const ScreenReport& s) { return s.state == 9 && s.aux == aux; }, r, std::chrono::seconds(30));
}

bool WaitRoom(RoadPlayer& p) {
    return p.WaitReport([](const ScreenReport& s) { return s.state == 0 && s.FindButton(1, kClansButton); },
                        nullptr, std::chrono::seconds(30));
}

void ClickButton(RoadPlayer& p, unsigned long index) {
    ScreenReport r;
    ASSERT_TRUE(p.WaitReport([&](const ScreenReport& s) { return s.FindButton(0, index); }, &r, std::chrono::seconds(20)))
        << p.nick() << ": no button " << index;
    p.Click(r.FindButton(0, index)->box);
}

// An entry of a menu (HUD panel `menu`) that hangs from a button of the main bar.
void MenuEntry(RoadPlayer& p, int barButton, int menu, int entry) {
    ASSERT_TRUE(p.HudButton(static_cast<std::size_t>(barButton)));
    ScreenReport r;
    ASSERT_TRUE(p.WaitReport([&](const ScreenReport& s) { return s.FindButton(menu, entry); }, &r,
                             std::chrono::seconds(20)))
        << p.nick() << ": no menu " << menu;
    p.Click(r.FindButton(menu, entry)->box);
}

void ClanMenu(RoadPlayer& p, int entry) { MenuEntry(p, kClansButton, kClanMenu, entry); }

// The line of a list window that shows a text.
const ScreenReport::Row* Line(const ScreenReport& r, unsigned long window, const std::string& text) {
    for (const ScreenReport::Row& row : r.rows)
        if (row.window == window && row.text == text) return &row;
    return nullptr;
}

// "Aceptar" of the question window (its control of type 7).
void AnswerYes(RoadPlayer& p, const char* shot) {
    ScreenReport r;
    ASSERT_TRUE(p.WaitReport([](const ScreenReport& s) { return s.FindWindow(kQuestionWin); }, &r,
                             std::chrono::seconds(20)))
        << p.nick() << ": no question" << p.Log();
    p.Keep(shot);
    const ScreenReport::Control* yes = nullptr;
    for (const ScreenReport::Control& c : r.controls)
        if (c.window == kQuestionWin && c.id == kYesControl) yes = &c;
    ASSERT_TRUE(yes) << "the question has no buttons";
    p.Click(yes->box);
}

// The clan information window of a member, with the members listed.
void OpenTheInformation(RoadPlayer& p, const char* shot, const std::vector<std::string>& members) {
    SCOPED_TRACE(shot);
    ClanMenu(p, kInfoEntry);
    ScreenReport r;
    ASSERT_TRUE(WaitAux(p, kInformation, &r)) << "no clan information" << p.Log();
    const bool listed = p.WaitReport(
        [&](const ScreenReport& s) {
            for (const std::string& m : members)
                if (!Line(s, kMembersWin, m)) return false;
            return true;
        },
        &r, std::chrono::seconds(20));
    p.Keep(shot);
    ASSERT_TRUE(listed) << "the clan's members are not listed";
}

TEST(Road, Clan) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    const ServerLog log = world.log();
    RoadPlayer& aldric = world.Enter("Aldric", "clan");
    ASSERT_FALSE(HasFailure());
    RoadPlayer& brisa = world.Enter("Brisa", "clan");
    ASSERT_FALSE(HasFailure());

    // Founding: the registrar in the corridor opens the creation window.
    PassTheDoor(aldric, log, "Pasillo", "entered Aldric 2 PASILLO", "pasillo");
    ASSERT_FALSE(HasFailure());
    ScreenReport r;
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.FindEntity("npc", "el escribano Berto"); }, &r))
        << "no registrar in the corridor";
    aldric.Click(r.FindEntity("npc", "el escribano Berto")->box);
    ASSERT_TRUE(WaitAux(aldric, kCreation, &r)) << aldric.Log();
    aldric.Type("Errantes");
    aldric.Keep("creation");
    ClickButton(aldric, kCreate);
    ASSERT_TRUE(log.WaitMore("clan create Aldric Errantes", 0, std::chrono::seconds(30))) << aldric.Log();
    ASSERT_TRUE(WaitRoom(aldric));
    PassTheDoor(aldric, log, "Celda A", "entered Aldric 1 CELDA_A", "back");
    ASSERT_FALSE(HasFailure());

    // The invitation: Aldric chooses Brisa in the room; both agree, she pays.
    ClanMenu(aldric, kInviteEntry);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.FindEntity("player", "Brisa"); }, &r));
    aldric.Click(r.FindEntity("player", "Brisa")->box);
    ASSERT_TRUE(WaitAux(aldric, kInvitation)) << aldric.Log();
    ASSERT_TRUE(WaitAux(brisa, kInvitation)) << brisa.Log();
    aldric.Keep("invitation");
    brisa.Keep("invitation");
    {
        // The title (label 8, printed at y -1) shows whole in the title band.
        const ScreenReport invitation = brisa.Report();
        const ScreenReport::Button* title = invitation.FindButton(0, 8);
        ASSERT_NE(title, nullptr) << "no title label";
        EXPECT_EQ(TitleBandFault(brisa.road().Look(), title->box), "") << "the title does not show whole";
    }
    ClickButton(aldric, kInvitationOk);
    ClickButton(brisa, kInvitationOk);
    ASSERT_TRUE(log.WaitMore("clan join Brisa Errantes fee 100", 0, std::chrono::seconds(30))) << brisa.Log();
    ASSERT_TRUE(WaitRoom(aldric));
    ASSERT_TRUE(WaitRoom(brisa));

    // The information window shows the clan; Aldric hands the leadership over.
    OpenTheInformation(aldric, "information", {"Aldric", "Brisa"});
    ASSERT_FALSE(HasFailure());
    aldric.Click(Line(aldric.Report(), kMembersWin, "Brisa")->box);
    ASSERT_TRUE(aldric.WaitReport(
        [](const ScreenReport& s) { return s.FindButton(0, kHandOver) && s.FindButton(0, kHandOver)->state != 2; }, &r,
        std::chrono::seconds(20)))
        << "choosing Brisa did not make the leadership hers to take";
    aldric.Keep("brisa-chosen");
    ClickButton(aldric, kHandOver);
    AnswerYes(aldric, "hand-over");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(log.WaitMore("clan leader Aldric Brisa", 0, std::chrono::seconds(30))) << aldric.Log();
    ClickButton(aldric, kInfoOk);
    ASSERT_TRUE(WaitRoom(aldric));

    // The new leader dissolves the clan.
    OpenTheInformation(brisa, "information", {"Aldric", "Brisa"});
    ASSERT_FALSE(HasFailure());
    ClickButton(brisa, kDissolve);
    AnswerYes(brisa, "dissolve");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(log.WaitMore("clan destroy Brisa Errantes", 0, std::chrono::seconds(30))) << brisa.Log();
    EXPECT_TRUE(WaitRoom(brisa)) << brisa.Log();
    brisa.Keep("dissolved");

    // The agenda: a double click on Brisa in the room's player list adds her.
    ASSERT_TRUE(aldric.HudButton(kRoomNameButton));
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return Line(s, kPlayerListWin, "Brisa"); }, &r))
        << "Brisa is not in the room's player list";
    aldric.Keep("players");
    aldric.DoubleClick(Line(r, kPlayerListWin, "Brisa")->box);
    ASSERT_TRUE(log.WaitMore("agenda add Aldric Brisa", 0, std::chrono::seconds(30))) << aldric.Log();
    MenuEntry(aldric, kTalkButton, kTalkMenu, kAgendaEntry);
    ASSERT_TRUE(WaitAux(aldric, kAgenda, &r)) << aldric.Log();
    EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        for (const ScreenReport::Row& row : s.rows)
            if (row.text == "Brisa") return true;
        return false;
    })) << "Brisa is not in the agenda";
    aldric.Keep("agenda");
}

}  // namespace
