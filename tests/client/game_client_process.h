#pragma once
// The whole game client as a real process for the end-to-end tests: a fork
// of the test program that runs the client (RunClient) in its own copy of the
// sample game folder, logs in to a stand-in login server from the main menu
// with injected keys and clicks, takes its character to the game server the
// character record names, and then plays what the test tells it through a
// command pipe. What it sees comes back as report lines:
//
//   status <n>                game_status changed
//   net <n>                   the game link's net state changed
//   login <menu> <login>      the menu's sub-screen or the login state changed
//   room <id> <x> <z>         a room is running (ready, net state 3) with the own figure there
//   sees <nick> <x> <z>       another player's figure came into the room
//   stopped <nick> <x> <z>    its figure stood still again after walking
//   gone <nick>               its figure left the room
//   at <x> <z>                the own figure stood still again after walking
//   moved <x> <z>             it stood still after a walk no "walk" command asked for (following)
//   ping                      the link monitor counts the silence (ping answers came)
//   npc vendor <id> <aspect> <name>            a vendor of the room's block became an actor
//   npc mob <id> <aspect> <status> <name>      a mob became an actor (room data or entering),
//                                              with its NPC type's aspect and name (aspect 0:
//                                              none found) and its bot status
//   npc status <id> <status>  that mob's bot status changed (BOTSTATUS; 24 a corpse)
//   npc gone <id>             that vendor's or mob's actor went
//   npcat <id> <x> <z>        that vendor or mob got its figure, standing there
//   var <id> <value>          a variable of the running room, once when the room runs, again on each change
//   supply <id> <money> <n>   a supply opened (203) reached the client's message procedures
//   window 66 open <n> <type>:<count>...   the loot window opened with n lines (money: type 1)
//   window 66 lines <n>       its line count changed
//   window 66 closed          it closed
//   figures view <l> <t> <r> <b>   (on "figures") the room's view above the chat panel, then
//   figure <name> <l> <t> <r> <b> [label <l> <t> <r> <b>]   each figure's screen box ("none"
//                                              without bones), "own" or an NPC's id or a
//                                              player's nick, with its label's box when drawn;
//                                              a corpse's 16 times, turned by 22.5 degrees each
//   strip <line>              a chat line the modal window's chat strip (window 12) got
//   done                      the command before it was carried out
//
// Commands (one a line): "walk <x> <z>" (the own figure walks there and tells
// the room), "say <text>" (typed into the text line, Enter), "console <line>"
// (a console command line such as "/actuar", typed in the same way), "door <index>"
// (walk out through that door of the room), "hide" and "show" (the other
// players' figures), "alone" (the own figure, the pointer, the caret and the
// chat window with its running clock hidden, so that frames are alike), "figures" (the screen boxes above),
// "usebox <name>" (the room's box of that name clicked: the own figure walks
// to it and uses it; "refused" when the room has no such box), "hostile <nick>" (every packet id only the server
// sends, to the room and to that player: "hostile sent <n>"), "inventory"
// ("inventory <id>:<count> ..."), "worn" ("worn <nine slots' ids> bonus <n>", the
// worn armour's bonus to the first attribute), "use <id>" (the object's inventory
// line double-clicked), "drop <id>" (the line right-clicked: the amount window),
// "amount <n>" (the open amount window's number typed over, Enter), "remove
// <slot>" (head, chest, legs, feet, arms, hands, waist, shirt or trousers: the
// equipment slot double-clicked), "take <id>" (the loot window's line of that
// object clicked), "escape" (the Escape key pressed and let go), "chat" (the chat
// window's lines not told before, "chat <line>" each), "hotzone <nick>" (the
// hot-zone window of the activity that player hosts: "hotzone <kind> <involved>
// <lines>"), "hotzone join" (its join button clicked), "quit". The mouse in the room, as injected input: "mouse
// <x> <y>" (the pointer moved), "click <x> <y>" (a left click at a screen
// point), "rclick <x> <y>" (a right click), "clickfloor <x> <z>" (the floor point clicked where the camera shows
// it; "at" when the figure stops) and "clickbox <name>" (the current camera's
// box of that name clicked where no figure covers it), "npcturn <id> <degrees>"
// (that mob's figure turned to the heading), "where <id>" ("where <id> <x> <z>",
// where that mob's figure, or the own one for "own", stands now). The relations: "relation <nick>" ("relation <nick> <category> <colour>
// <letter> <friend|stranger> label <pixels of the name's colour in the label
// over its figure, -1 without one>"), "agenda <nick> <category>" (the agenda's
// line of the nick clicked in that category's column and confirmed; "refused"
// when the nick is not in the agenda). The shop and supply windows: "money"
// ("money <n>"), "modal" ("modal <window type>", 0 none), "listclick <window>
// <object id>" (the object's line of that window's list clicked) and "button
// <slot>" (the modal window's button of that slot clicked with the mouse).
// Combat: "arena" (a scripted fight start: the own figure and up to three of
// the room's mobs placed in the arena, the options wheel open; "arena <mobs>").
// "frames <n>": n frames drawn and presented before its "done" (a screen
// settled for a screenshot).

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace nettest {
class PeerProcess;
}

struct GameClientPlan {
    std::filesystem::path game;     // its own copy of the sample game folder
    std::filesystem::path windows;  // its Windows folder (the engine ini)
    std::string account, password;
    int loginNumber = 0;            // the stand-in login server's number
    DWORD gameNumber = 0;           // the game server the character plays on
    bool display = false;           // the SDL backend on the current DISPLAY, else headless
};

class GameClientProcess {
public:
    GameClientProcess();
    ~GameClientProcess();
    GameClientProcess(const GameClientProcess&) = delete;
    GameClientProcess& operator=(const GameClientProcess&) = delete;

    // Forks the client with its plan (before the test process starts a thread).
    void Start(const GameClientPlan& plan);
    void Command(const std::string& line);
    // The rest of the earliest report line starting with prefix not yet found,
    // or nothing after timeoutMs.
    std::optional<std::string> WaitForLine(const std::string& prefix, unsigned timeoutMs);
    // Waits for a report line that is exactly `line`, taken as WaitForLine takes
    // one (a wait for the prefix "status 1" would take "status 13").
    bool WaitForExactLine(const std::string& line, unsigned timeoutMs);
    std::vector<std::string> Lines() const;
    // Waits for the client to end (killed after timeoutMs: -1); its exit code.
    int Finish(unsigned timeoutMs);
    // The end of the client's standard error (sanitizer reports) and of its game log.
    std::string ErrorTail() const;
    // Its whole standard error.
    std::string Errors() const;

private:
    // The earliest untaken line starting with prefix (equal to it when whole); its rest.
    std::optional<std::string> WaitForMatch(const std::string& prefix, bool whole, unsigned timeoutMs);
    std::unique_ptr<nettest::PeerProcess> process_;
    std::filesystem::path errors_;
    int commandFd_ = -1;
    std::vector<bool> taken_;
};

// Two floats of a report line ("x z"), for comparing positions.
bool ReadPoint(const std::string& text, float& x, float& z);
