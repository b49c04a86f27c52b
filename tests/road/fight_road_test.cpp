// Fights by mouse: the HUD's attack button and a click on a figure open the
// fight; in the arena the options wheel (the right button) chooses the bare
// hand, a click on the foe strikes, the wheel passes the turn or escapes;
// the stand-in server plays the wolf's turns on its own clock. Attack mode
// is left with Escape, with its button again, or with the right button.
// Fight: attack mode left, an escape from the standing wolf, then a fight
// against it to its end. FightTwoPlayers: a fight between two clients, a
// blow each, that ends when one flees.

#include "road.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// The standing wolf of CELDA_A (the sample's mob 7001) and its name.
constexpr unsigned long kWolf = 7001;
const std::string kWolfName = "un lobo gris";
// The HUD bar's attack button, and the action it chooses.
constexpr std::size_t kAttackButton = 2;
constexpr int kAttack = 2, kNoAction = -1;
// game_status of the room and of a fight.
constexpr int kRoom = 0, kCombat = 14;
// The own fighter's record.
constexpr int kOwnRecord = 64;
// The wheel's pages and the entries the fights take.
constexpr int kCommands = 1, kWeapons = 2, kSpecials = 4;
constexpr int kFightEntry = 2, kSpecialsEntry = 4, kPassEntry = 5, kBareHand = 0, kEscapeEntry = 1000;
// Where the pointer may rest in the arena: spots off the fighters, tried in this order.
constexpr XPoint kArenaSpots[] = {{320, 120}, {160, 200}, {480, 200}, {320, 300}};
// A spot of CELDA_A's floor in the first camera's view, and one of its wall
// (where the pointer points at nothing).
constexpr XPoint kFloor{307, 248}, kWall{20, 120};
// The chat window and the camp window that Escape offers when nothing else is left.
constexpr unsigned long kChatWindow = 2, kCampWindow = 45;

// The chat window's lines shown, for failure messages.
std::string ChatLines(const ScreenReport& r) {
    std::string out = "\nthe chat shows:";
    for (const ScreenReport::Row& row : r.rows)
        if (row.window == kChatWindow) out += "\n  " + row.text;
    return out;
}

bool ChatSays(const ScreenReport& r, const std::string& text) {
    for (const ScreenReport::Row& row : r.rows)
        if (row.window == kChatWindow && row.text.find(text) != std::string::npos) return true;
    return false;
}

// The attack button of the HUD pressed, as a person presses it (once it
// lit under the pointer); the pointer back in the room after.
void PressTheAttackButton(RoadPlayer& p) {
    p.HudButton(kAttackButton);
    p.PointAt(kWall.x, kWall.y);
}

// The attack button of the HUD: attack mode.
void ChooseAttack(RoadPlayer& p) {
    PressTheAttackButton(p);
    EXPECT_TRUE(p.WaitReport([](const ScreenReport& r) { return r.state == kRoom && r.action == kAttack; }))
        << "the attack button chose no attack" << p.Log();
}

// A figure of the room found in a report (null when it is not there).
using FindFigure = std::function<const ScreenReport::Entity*(const ScreenReport&)>;
const ScreenReport::Entity* TheWolf(const ScreenReport& r) {
    for (const ScreenReport::Entity& e : r.entities)
        if (e.kind == "npc" && e.id == kWolf) return &e;
    return nullptr;
}
FindFigure ThePlayer(const std::string& nick) {
    return [nick](const ScreenReport& r) { return r.FindEntity("player", nick); };
}

// In attack mode, a click on a figure of the room: the figure walks up to it
// and the server opens the fight (its report line `opened`).
void ClickToFight(RoadPlayer& p, const ServerLog& log, const FindFigure& find, const std::string& opened) {
    ScreenReport r;
    ASSERT_TRUE(p.WaitReport([&](const ScreenReport& s) { return s.state == kRoom && find(s); }, &r))
        << "no such figure in the room" << p.Log();
    const int before = log.Count(opened);
    p.Click(find(r)->box);
    ASSERT_TRUE(log.WaitMore(opened, before)) << "the click on " << find(r)->name << " opened no fight"
                                              << ChatLines(p.Report()) << p.Log();
}

// The first fighter of a team other than the own one, or null.
const ScreenReport::Fighter* Foe(const ScreenReport& r) {
    const ScreenReport::Fighter* own = r.FindFighter(kOwnRecord);
    for (const ScreenReport::Fighter& f : r.fighters)
        if (own && f.record != kOwnRecord && f.team != own->team) return &f;
    return nullptr;
}

// Waits for the own turn with the fighters settled (no figure plays a
// command, no attack waits for its result) and a foe standing in the arena.
ScreenReport OwnTurn(RoadPlayer& p, const char* what) {
    ScreenReport r;
    EXPECT_TRUE(p.WaitReport(
        [&](const ScreenReport& s) {
            return s.state == kCombat && s.fight && s.fight->Ours() && s.FindFighter(kOwnRecord) && Foe(s);
        },
        &r))
        << p.nick() << ", " << what << ": the own turn did not come" << p.Log();
    return r;
}

// A spot of the arena off every fighter's figure and every window.
XPoint FreeSpot(const ScreenReport& r) {
    for (const XPoint& spot : kArenaSpots) {
        bool free = !r.WindowAt(spot.x, spot.y);
        for (const ScreenReport::Fighter& f : r.fighters) free = free && !f.box.Holds(spot.x, spot.y);
        if (free) return spot;
    }
    return kArenaSpots[0];
}

// The right button on a free spot of the arena opens the wheel's commands.
void OpenTheWheel(RoadPlayer& p, const ScreenReport& r) {
    const XPoint spot = FreeSpot(r);
    p.RightClick(spot.x, spot.y);
    EXPECT_TRUE(p.WaitReport([](const ScreenReport& s) { return s.wheelPage == kCommands && !s.options.empty(); }))
        << "the right button opened no wheel" << p.Log();
}

// A click on the wheel's icon of an entry of the page shown; waits until the
// wheel shows the page `then` (0: closed).
void ChooseOnTheWheel(RoadPlayer& p, int page, int id, int then, const char* what) {
    SCOPED_TRACE(what);
    const ScreenReport r = p.Report();
    const ScreenReport::Option* option = r.FindOption(page, id);
    ASSERT_TRUE(option) << "the wheel shows no " << what << p.Log();
    EXPECT_FALSE(option->used) << what << " is marked used";
    p.Click(option->box);
    EXPECT_TRUE(p.WaitReport([&](const ScreenReport& s) { return s.wheelPage == then; }))
        << "the wheel is on page " << p.Report().wheelPage << ", not " << then << p.Log();
}

// In the own turn: the wheel, its fist (the weapons), the bare hand.
void ChooseTheBareHand(RoadPlayer& p) {
    OpenTheWheel(p, OwnTurn(p, "choosing the bare hand"));
    ASSERT_FALSE(::testing::Test::HasFailure());
    p.Keep("wheel");
    ChooseOnTheWheel(p, kCommands, kFightEntry, kWeapons, "the fight command");
    ASSERT_FALSE(::testing::Test::HasFailure());
    p.Keep("weapons");
    ChooseOnTheWheel(p, kWeapons, kBareHand, 0, "the bare hand");
}

// In the own turn, a click on the foe's figure: a blow that the server
// answers with its result line.
void StrikeTheFoe(RoadPlayer& p, const ServerLog& log, const std::string& result) {
    const ScreenReport r = OwnTurn(p, "striking");
    const ScreenReport::Fighter* foe = Foe(r);
    ASSERT_TRUE(foe) << "no foe in the arena";
    const int before = log.Count(result);
    p.Click(foe->box);
    EXPECT_TRUE(log.WaitMore(result, before)) << "the click on " << foe->name << " struck no blow (" << result << ")"
                                              << p.Log();
}

// In the own turn: the wheel's given entry of the commands, or of the
// specials behind them; the server's line `said` follows.
void UseTheWheel(RoadPlayer& p, const ServerLog& log, bool special, int id, const char* what, const std::string& said) {
    OpenTheWheel(p, OwnTurn(p, what));
    ASSERT_FALSE(::testing::Test::HasFailure());
    const int before = log.Count(said);
    if (special) {
        ChooseOnTheWheel(p, kCommands, kSpecialsEntry, kSpecials, "the specials");
        ASSERT_FALSE(::testing::Test::HasFailure());
        p.Keep("specials");
    }
    ChooseOnTheWheel(p, special ? kSpecials : kCommands, id, 0, what);
    EXPECT_TRUE(log.WaitMore(said, before)) << what << ": the server did not say \"" << said << "\"" << p.Log();
}

// The room shows again with the chat telling the lines `told`, and a click on the floor walks.
void BackInTheRoom(RoadPlayer& p, const ServerLog& log, const std::vector<std::string>& told, const char* shot) {
    const auto tells = [&](const ScreenReport& s) {
        for (const std::string& t : told)
            if (!ChatSays(s, t)) return false;
        return true;
    };
    ASSERT_TRUE(p.WaitReport([&](const ScreenReport& s) { return s.state == kRoom && s.Self() && tells(s); }))
        << p.nick() << ": the room did not come back with \"" << told.front() << "\" in the chat"
        << ChatLines(p.Report()) << p.Log();
    p.Keep(shot);
    const std::string walk = "room " + p.nick() + " 10 ok";
    const int walks = log.Count(walk);
    p.Click(kFloor.x, kFloor.y);
    EXPECT_TRUE(log.WaitMore(walk, walks)) << p.nick() << " did not walk after the fight" << p.Log();
}

TEST(Road, Fight) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "fight");
    ASSERT_FALSE(HasFailure());
    const ServerLog log = world.log();

    // Attack mode is left with Escape, with its button again, or with the right button.
    const std::string walk = "room Aldric 10 ";
    const struct {
        const char* way;
        std::function<void()> leave;
    } ways[] = {
        {"escape", [&] { aldric.HoldKey("Escape"); }},
        {"the-button-again", [&] { PressTheAttackButton(aldric); }},
        {"the-right-button", [&] { aldric.RightClick(kFloor.x, kFloor.y); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        ChooseAttack(aldric);
        ASSERT_FALSE(HasFailure());
        aldric.Keep("attack-mode");
        const int walks = log.Count(walk);
        w.leave();
        ScreenReport r;
        EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.state == kRoom && s.action == kNoAction; }, &r))
            << "attack mode was not left" << aldric.Log();
        EXPECT_FALSE(r.FindWindow(kCampWindow)) << "the camp window came instead";
        EXPECT_EQ(log.Count(walk), walks) << "leaving attack mode walked the figure";
        aldric.Keep(w.way);
    }
    // Out of attack mode a click on the floor walks, as ever.
    const int walks = log.Count(walk + "ok");
    aldric.Click(kFloor.x, kFloor.y);
    EXPECT_TRUE(log.WaitMore(walk + "ok", walks)) << "no walk out of attack mode" << aldric.Log();

    // A fight against the wolf, and an escape from it: the wolf stays in the room.
    ChooseAttack(aldric);
    ASSERT_NO_FATAL_FAILURE(ClickToFight(aldric, log, TheWolf, "fight 1 open Aldric " + kWolfName));
    ASSERT_NO_FATAL_FAILURE(UseTheWheel(aldric, log, true, kEscapeEntry, "the escape", "fight escaped Aldric"));
    ASSERT_NO_FATAL_FAILURE(BackInTheRoom(aldric, log, {"Has escapado de la pelea."}, "escaped"));
    EXPECT_TRUE(TheWolf(aldric.Report())) << "the wolf is gone from the room";

    // The wolf fought again, to its end.
    ChooseAttack(aldric);
    ASSERT_NO_FATAL_FAILURE(ClickToFight(aldric, log, TheWolf, "fight 2 open Aldric " + kWolfName));
    ASSERT_NO_FATAL_FAILURE(ChooseTheBareHand(aldric));
    ASSERT_NO_FATAL_FAILURE(StrikeTheFoe(aldric, log, "fight attack Aldric 1 12 1 hp 8"));
    // The blow played out: both fighters stand in the arena, the blow told.
    OwnTurn(aldric, "after the blow");
    aldric.Keep("arena");

    // He passes the turn on the wheel; the server plays the wolf's on its own
    // clock: it bites, and the turn comes back.
    const std::string bite = "fight attack " + kWolfName + " 0 7 1";
    const int bites = log.Count(bite);
    ASSERT_NO_FATAL_FAILURE(UseTheWheel(aldric, log, false, kPassEntry, "the pass", "fight turn " + kWolfName + " 1"));
    ASSERT_TRUE(log.WaitMore(bite, bites)) << "the wolf never played its turn" << aldric.Log();
    OwnTurn(aldric, "after the wolf's turn");
    aldric.Keep("bitten");

    // The second blow fells the wolf: the fight ends, with experience and loot.
    ASSERT_NO_FATAL_FAILURE(StrikeTheFoe(aldric, log, "fight attack Aldric 1 12 1 hp 0"));
    EXPECT_TRUE(log.WaitMore("fight 2 end 0", 0)) << aldric.Log();
    EXPECT_TRUE(log.WaitMore("fight loot Aldric 2", 0)) << aldric.Log();
    ASSERT_NO_FATAL_FAILURE(BackInTheRoom(aldric, log, {"Ganas 50 puntos de experiencia.", "Te llevas una espada"},
                                          "back-in-the-room"));
    // The wolf's fall was told before the winnings: Page Up scrolls the chat
    // back to it, a line a press.
    const auto told = [](const ScreenReport& r) { return ChatSays(r, "Un lobo gris cae derrotado."); };
    for (int press = 0; press < 8 && !told(aldric.Report()); ++press) {
        aldric.Key("Prior");
        aldric.WaitReport(told, nullptr, std::chrono::seconds(2));
    }
    EXPECT_TRUE(told(aldric.Report())) << "the wolf's fall not told" << ChatLines(aldric.Report()) << aldric.Log();
    aldric.Keep("the-fall-told");
}

TEST(Road, FightTwoPlayers) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "fight-two-players");
    ASSERT_FALSE(HasFailure());
    RoadPlayer& brisa = world.Enter("Brisa", "fight-two-players");
    ASSERT_FALSE(HasFailure());
    const ServerLog log = world.log();

    // Brisa steps into the room (a player who has not moved since she came
    // in is no one's target yet), away from where both came in.
    ScreenReport seen;
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& r) { return r.FindEntity("player", "Brisa"); }, &seen))
        << "Aldric does not see Brisa" << aldric.Log();
    const ScreenBox came = seen.FindEntity("player", "Brisa")->box;
    const int walks = log.Count("room Brisa 10 ok");
    brisa.Click(kFloor.x, kFloor.y);
    ASSERT_TRUE(log.WaitMore("room Brisa 10 ok", walks)) << brisa.Log();
    // On his screen she walks there and stops.
    ScreenBox last;
    EXPECT_TRUE(aldric.WaitReport([&](const ScreenReport& r) {
        const ScreenReport::Entity* her = r.FindEntity("player", "Brisa");
        if (!her) return false;
        const ScreenBox before = last;
        last = her->box;
        return !last.Overlaps(came) && last.x0 == before.x0 && last.y0 == before.y0 && last.x1 == before.x1;
    })) << "Aldric did not see Brisa walk and stop" << aldric.Log();
    // Aldric attacks her: both see the arena, his turn first.
    ChooseAttack(aldric);
    ASSERT_NO_FATAL_FAILURE(ClickToFight(aldric, log, ThePlayer("Brisa"), "fight 1 open Aldric Brisa"));
    EXPECT_TRUE(brisa.WaitReport([](const ScreenReport& r) { return r.state == kCombat && Foe(r); }))
        << "Brisa's screen shows no fight" << brisa.Log();
    ASSERT_NO_FATAL_FAILURE(ChooseTheBareHand(aldric));
    ASSERT_NO_FATAL_FAILURE(StrikeTheFoe(aldric, log, "fight attack Aldric 1 12 1"));
    // On her screen the blow took her hit points down.
    EXPECT_TRUE(brisa.WaitReport([](const ScreenReport& r) {
        const ScreenReport::Fighter* own = r.FindFighter(kOwnRecord);
        return r.fight && !r.fight->busy && own && own->hitPoints < own->maxHitPoints;
    })) << "Brisa's screen shows no blow" << brisa.Log();
    brisa.Keep("arena");
    ASSERT_NO_FATAL_FAILURE(UseTheWheel(aldric, log, false, kPassEntry, "the pass", "fight turn Brisa 1"));

    // Her turn on her screen: a blow back, and she passes.
    ASSERT_NO_FATAL_FAILURE(ChooseTheBareHand(brisa));
    ASSERT_NO_FATAL_FAILURE(StrikeTheFoe(brisa, log, "fight attack Brisa 0 12 1"));
    ASSERT_NO_FATAL_FAILURE(UseTheWheel(brisa, log, false, kPassEntry, "the pass", "fight turn Aldric 0"));
    // His turn again: he flees (before a blow of the turn, the escape is
    // offered), and she wins.
    ASSERT_NO_FATAL_FAILURE(UseTheWheel(aldric, log, true, kEscapeEntry, "the escape", "fight escaped Aldric"));
    EXPECT_TRUE(log.WaitMore("fight 1 end 1", 0)) << aldric.Log();
    ASSERT_NO_FATAL_FAILURE(BackInTheRoom(aldric, log, {"Has escapado de la pelea."}, "escaped"));
    ASSERT_NO_FATAL_FAILURE(BackInTheRoom(brisa, log, {"Tu equipo gana la pelea", "Aldric ha escapado de la pelea."}, "won"));
    for (auto [self, other] : {std::pair{&aldric, &brisa}, std::pair{&brisa, &aldric}})
        EXPECT_TRUE(self->WaitReport([seen = other](const ScreenReport& r) { return r.FindEntity("player", seen->nick()); }))
            << self->nick() << " does not see " << other->nick() << " in the room after the fight" << self->Log();
}

}  // namespace
