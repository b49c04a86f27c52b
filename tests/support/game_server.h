#pragma once
// The stand-in game server: a child process on the network library's
// standalone server over loopback UDP that plays a game server's side of a
// session with the game packets' own writers and readers. It sends the
// server parameters and the map, object and NPC tables, puts a player in its
// first room once it asks for it, waits for the player's initial parameters
// before the room's players and room-ready go out, takes players through the
// doors between its rooms, answers busy and available, passes chat on, and
// keeps each player's inventory and worn objects (from its definition) through
// object use, loss, wearing and taking from a corpse's loot, and lets a test
// send any packet (malformed ones included) through a command pipe.
// docs/stand-in-game-server.md gives its choices where the game leaves them open.
//
// It reports what it does as lines ("joined Ana 2", "entered Ana 1 CELDA_A",
// "packet Ana 16 ok", ...): see GameServerProcess::WaitForLine.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "room_content.h"

namespace nettest {
class PeerProcess;
}

// The game server of the sample game folder: the stand-in login server lists
// it, the sample characters play on it, tools/gameserver serves it.
constexpr DWORD kSampleGameServerId = 5;

// A door of a stand-in room: its code and the room it leads to.
struct StandInDoor {
    BYTE code;
    DWORD destMapId;
};
// A room of the stand-in server's map.
struct StandInRoom {
    DWORD mapId;
    std::string name;      // display name (MAPINFO's text, may hold "*suffix")
    std::string loadName;  // the zone the client loads
    BYTE cameras;          // cameras of the zone: one empty box list each
    std::vector<StandInDoor> doors;
};

struct GameServerScript {
    // SERVERPARAMS.
    DWORD serverTime = 3600;
    WORD linkProblemsSeconds = 50;
    WORD linkDroppedSeconds = 120;
    DWORD pingMs = 2000;
    WORD campingSeconds = 600;
    WORD combatTurnSeconds = 30;
    // The fights' clock keeps pace with real time (the server program's
    // choice); off, only the script hook's fightclock moves it.
    bool fightsOnRealTime = false;
    // The map: the sample rooms CELDA_A (1) and PASILLO (2), joined by door 1.
    std::vector<StandInRoom> rooms = SampleRooms();
    // Where a player's first PASSDOOR (code 255) puts it.
    DWORD firstMapId = 1;
    BYTE firstDoor = 255;
    // The object types of OBJECTSINFO, the ones the server's inventories,
    // uses, wearing and loots know.
    std::vector<StandInObjectType> objects = SampleObjectCatalogue();
    // NPC types, supplies and what the rooms hold (their variables, vendors,
    // mobs and boxes). None by default; SampleRoomContent() is the sample
    // game folder's, which needs its NPC model sets in the client's folder.
    StandInContent content;

    static std::vector<StandInRoom> SampleRooms();
};

// The server's room-parameter bytes (the data after system message 0's room
// id) for a player coming in through a door code (254 would carry a position),
// with the room's variables and vendors when it has content.
std::vector<BYTE> StandInRoomParams(BYTE doorCode, DWORD serverTime, DWORD roomId, DWORD mapId,
                                    const StandInRoomContent* content = nullptr);
// MAPINFO's unpacked table for the rooms.
std::vector<BYTE> StandInMapTable(const std::vector<StandInRoom>& rooms);

// What the server asks of its network: the library's standalone server when
// it runs, a recorder in tests of its behaviour alone.
class GameServerLink {
public:
    virtual ~GameServerLink() = default;
    virtual void Report(const std::string& line) = 0;  // one line of what it does
    virtual DWORD Now() = 0;                            // milliseconds
    // A room of the library, with its mob list (notification 1053); its number.
    virtual WORD AddRoom(const std::string& name, const std::vector<BYTE>& mobs) = 0;
    // The room's mob list for the players who come in from now on.
    virtual void SetRoomMobs(WORD room, const std::vector<BYTE>& mobs) = 0;
    virtual void SendServer(DWORD player, WORD type, const std::vector<BYTE>& payload) = 0;
    // Room family, to every player of the room but the sender.
    virtual void SendRoom(WORD room, WORD type, DWORD sender, const std::vector<BYTE>& payload) = 0;
    virtual void SendSystem(DWORD player, const std::vector<BYTE>& message) = 0;  // u16 code first
    // System message 0 for that room with these bytes after the room id.
    virtual void OfferRoom(DWORD player, WORD room, const std::vector<BYTE>& data) = 0;
    virtual void SetDefinition(DWORD player, const std::vector<BYTE>& definition) = 0;  // the 42-byte block
    // The 11-byte aspect the room's players get with the player (system message 2).
    virtual void SetAspect(DWORD, const std::vector<BYTE>&) {}
    virtual void EnterRoom(DWORD player, WORD room) = 0;
    virtual void LeaveRoom(DWORD player) = 0;
    virtual void Kick(DWORD player) = 0;
    virtual void Remove(DWORD player) = 0;
    // A player-family packet to the player in the name of any sender (the mini-games' peers).
    virtual void SendPlayerPacket(DWORD, WORD, DWORD, const std::vector<BYTE>&) {}
};

// The server's behaviour apart from the network: what it does on each event
// of its session, told to it by whoever runs it.
class GameServerSession {
public:
    GameServerSession(const GameServerScript& script, GameServerLink& link);
    ~GameServerSession();
    GameServerSession(const GameServerSession&) = delete;
    GameServerSession& operator=(const GameServerSession&) = delete;

    void Start();  // adds the rooms
    void Joined(DWORD player, const std::string& nick, DWORD address);
    void Left(DWORD player);
    void ServerPacket(DWORD player, DWORD type, const BYTE* data, DWORD size);
    void RoomPacket(DWORD player, DWORD type, const BYTE* data, DWORD size);
    void Command(const std::string& line);  // a line of the script hook's pipe
    void Tick();  // time passes: the fights follow the link's clock when the script says so
    bool vanished() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// How RunGameServer runs: on a server number, with the script hook's command
// lines, reporting what it does, until stop() holds or its lifetime ends.
struct GameServerRun {
    DWORD number = 0;             // UDP port 25000 + number; 0: a free number
    int commandFd = -1;           // non-blocking; its end shuts the server down; -1: none
    int reportFd = -1;            // report lines, "ready <number>" first
    std::function<bool()> stop;   // polled while serving; none: never
    DWORD lifetimeMs = 120000;    // 0xFFFFFFFF: no limit
    DWORD address = 0x7F000001;   // local IPv4 address listened on (host order; 0: every address)
};

// Runs the server in this process. 0 once it has shut down (or vanished), 2
// when the network library would not start, 3 when the number could not be taken.
int RunGameServer(const GameServerScript& script, const GameServerRun& run);

class GameServerProcess {
public:
    GameServerProcess();
    ~GameServerProcess();
    GameServerProcess(const GameServerProcess&) = delete;
    GameServerProcess& operator=(const GameServerProcess&) = delete;

    // Forks the server with its script; true once it listens (serverNumber()).
    // Call before the test process starts any thread of its own. It ends by
    // itself after lifetimeMs.
    bool Start(const GameServerScript& script, DWORD lifetimeMs = 120000);
    DWORD serverNumber() const { return number_; }

    // Script hook. A server-family packet to the player of that nick; a room-family
    // packet to every player of the nick's room, sent in the name of player
    // `sender`; a system message 0 with exactly these bytes after the room id
    // (the room stays the player's current one); any system message (its u16
    // code first); and the player kicked.
    void SendServer(const std::string& nick, WORD type, const std::vector<BYTE>& payload);
    void SendRoom(const std::string& nick, WORD type, DWORD sender, const std::vector<BYTE>& payload);
    void SendRoomEntered(const std::string& nick, const std::vector<BYTE>& data);
    void SendSystem(const std::string& nick, const std::vector<BYTE>& message);
    void Kick(const std::string& nick);
    // A player packet (the family the players send each other) to the player
    // of that nick in the name of player `sender`, whoever that is.
    void SendPlayer(const std::string& nick, WORD type, DWORD sender, const std::vector<BYTE>& payload);
    // Mobs in the nick's room, told to every player there and kept in the
    // room's mob list for later comers: one comes in through a door
    // (BOTENTERSROOM), walks to a point (BOTMOVESINROOM, heading in degrees),
    // changes its status (BOTSTATUS; 24 a corpse, whose loot then opens),
    // walks out through a door (BOTLEAVESROOM) or is gone at once (BOTLEFT).
    void MobEnters(const std::string& nick, const StandInMob& mob, BYTE door);
    void MobMoves(const std::string& nick, DWORD mob, float x, float y, float z, float heading);
    void MobStatus(const std::string& nick, DWORD mob, BYTE status);
    void MobLeaves(const std::string& nick, DWORD mob, BYTE door);
    void MobLeft(const std::string& nick, DWORD mob);
    // The mob noticed the player (224, to that player alone).
    void MobNotices(const std::string& nick, DWORD mob);
    // The player hosts a multichat of its own, shown to its room as a hot
    // zone; the players named share a clan (CLAN_INFO to each of them).
    void HostChat(const std::string& nick);
    // The player's money and inventory as the server keeps them, reported as
    // "holdings <nick> <money> <id>:<count>..." in inventory order.
    void TellHoldings(const std::string& nick);
    // The fights' clock moves on by ms (mobs in turn strike, silent turns run out).
    void FightClock(unsigned ms);
    void ShareClan(const std::vector<std::string>& nicks);
    // The rolls the next dice bet gives its players, host first (told "done betrolls <nick>").
    void SetBetRolls(const std::string& nick, const std::vector<WORD>& rolls);
    // Stat and skill points to spend given to the player (SETPLAYERVARS).
    void GivePoints(const std::string& nick, WORD statPoints, WORD skillPoints);
    // The server disappears without a word to anyone: its network stops, its
    // port closes and the process ends (exit code 0, as Finish reports).
    void Vanish();
    // The server falls silent and comes back: nothing is answered meanwhile,
    // pings included, as on a link that stops carrying anything.
    void Pause();
    void Resume();
    // Ends the command pipe, on which the server shuts down; its exit code
    // (0 when all went well, -1 when it had to be killed after timeoutMs).
    int Finish(unsigned timeoutMs = 15000);
    // Ends the server at once, as a crash would.
    void Stop();

    // Waits for a reported line starting with prefix; the rest of it, or
    // nothing after timeoutMs. Each line is found once: the earliest not yet taken.
    std::optional<std::string> WaitForLine(const std::string& prefix, unsigned timeoutMs = 15000);
    // Every line reported so far.
    std::vector<std::string> Lines();

private:
    void Command(const std::string& line);
    std::unique_ptr<nettest::PeerProcess> process_;
    int commandFd_ = -1;
    DWORD number_ = 0;
    std::vector<bool> taken_;  // lines already found by WaitForLine
};
