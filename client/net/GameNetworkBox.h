#pragma once
// The room boxes (the interactive screen areas of a camera view), the room
// variables that switch them and the actions done on them, the supplies
// (shops, quests, containers, loot) and the word-coded supplies texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

struct NetRoom;
struct ENTITY;
struct BLOCK;
struct GameObjectEntry;
enum class PacketResult : BYTE;

// ---- Room boxes ----
constexpr BYTE kMaxBoxPairs = 3;       // conditions and action variables of a box
constexpr BYTE kLateBoxLayer = 0xff;   // drawn and hovered after the 3D characters

struct BoxPoint {
    float x, y;
};
struct BoxRect {
    std::int32_t x, y, width, height;
};
// One action of a box: the variables it sets (value 0xFFFF toggles), the
// object it is done with, its use point in the room ((0, 0, 0): from the screen).
struct BoxUsar {
    BYTE varCount;
    DWORD vars[kMaxBoxPairs];
    DWORD values[kMaxBoxPairs];
    WORD objectId;
    DWORD value1, value2;
    BYTE extraFlag;
    WORD extraWord;
    DWORD extraValues[4];
    float use[3];
};
// The 2D animation of a box, cut from a strip of GFX\ANIM2D.
struct BoxAnim {
    char* strip;
    std::int32_t x, y;
    float frame;
    DWORD lastTime;
    BYTE stored;
    BYTE speed;
    BYTE frameCount;
    BLOCK* stripBlock;
    BLOCK** frames;
    BoxRect* rects;
    DWORD sequenceLength;
    BYTE* sequence;  // every entry below frameCount
};
struct RoomBox {
    BoxRect rect;
    BYTE rectFlag;
    char* name;
    BYTE kind;  // 0, 1 or 2 (any other wire value reads as 0)
    BYTE alwaysActive;
    DWORD condVars[kMaxBoxPairs], condValues[kMaxBoxPairs];
    BYTE ops[2];  // 1 AND, 2 OR
    DWORD group2Vars[kMaxBoxPairs], group2Values[kMaxBoxPairs];
    DWORD group2First;
    BYTE group2Bytes[2];
    DWORD group2Last;
    BYTE group2Count;
    BYTE actionCount;  // at least 1
    BoxUsar* actions;
    BoxAnim* anim;
    BYTE pointCount;
    BoxPoint* points;
    BYTE kind2Byte;
    DWORD kind2Words[6];
    DWORD value;  // kinds 0 and 1, -1 when absent
    BYTE preActionByte;
    BYTE layer;
    BYTE active;
};
// Releases a box's animation (its strip name, strip and frame pictures, frame
// rectangles and sequence; every pointer cleared) and clears its active flag;
// a box without an animation only loses the flag.
void FreeBoxContents(RoomBox* box);
// FreeBoxContents, then the name and the action and point arrays, each
// pointer cleared and its count zeroed, so that a second call does nothing.
// The record itself stays in its camera's array.
void FreeBoxRecord(RoomBox* box);
// The boxes of one camera, with pointers sorted by layer.
struct CameraBoxes {
    WORD count;
    RoomBox* boxes;
    RoomBox** sorted;
    // Position in sorted of the first box of layer 0xff, else count. A u16:
    // a camera may hold more than 255 boxes.
    WORD lateIndex;
};
// -- One room: cleared by each early pass (OpenTaquilla) and when its box is
// freed (FreeCameraBoxes) --
// The active box of the current camera under the pointer, or null.
extern RoomBox* HoveredBox;


// Reads a boxes record (unpacked) into a new camera array: all or nothing, on
// anything but Ok *cameras is null. Animation strips are only named here.
PacketResult ReadBoxesRecord(const BYTE* data, std::size_t size, CameraBoxes** cameras, BYTE* count);
// The boxes record of BOXESINFO for the room awaiting its boxes; a record that
// does not read is logged and dropped (the room keeps no boxes).
void LeechBoxesInfoPacket(const BYTE* data, DWORD size, NetRoom* room);
// Frees every box record of count cameras, their arrays and the camera array.
void FreeCameraBoxes(CameraBoxes* cameras, BYTE count);
// True for a name that stays inside its folder of the game: relative, parts
// split at '\\' or '/', none empty, "." or "..", no drive colon.
bool IsGameFolderName(const char* name);
// The per-frame update of the room's boxes: 0 from the room view after the
// background, 1 from the main world after the room's render. Clears HoveredBox
// on the early pass, asks for the bank once the ticket office's box use is
// more than 300 ms old, then runs the pass's boxes (UpdateRoomBoxes).
void OpenTaquilla(BYTE late);

// ---- Room box animations ----
// Frame surfaces are made per visit of the room and freed when it is left.
// Bounds on what a server's frame rectangles may ask for: a frame no larger
// than the screen, all frames of an animation together a few screens.
constexpr int kMaxBoxFrameWidth = 640, kMaxBoxFrameHeight = 480;
constexpr std::int64_t kMaxBoxAnimPixels = 8 * 640 * 480;
// True when every frame rectangle has a positive size within the bounds above
// and lies inside a strip of width x height.
bool BoxAnimFramesInside(const BoxAnim* anim, int width, int height);
// Cuts the loaded strip into one surface per frame rectangle (colour key
// magenta) and deletes the strip. A frame rectangle outside the strip drops
// the box's animation (freed, box->anim null) with a log line: false.
bool CutBoxAnimFrames(RoomBox* box);
// Draws (when draw is set) the frame the sequence shows at the animation's
// place, then advances its frame clock. An animation without frame surfaces
// is left alone; an empty sequence is never drawn.
void DrawBoxAnim(RoomBox* box, BYTE draw);
// Frees an animation's strip and frame surfaces (the frame array too).
void FreeBoxAnimSurfaces(BoxAnim* anim);
// Frees the whole animation record with its surfaces.
void FreeBoxAnim(BoxAnim* anim);
// A first visit's boxes just read: the loading progress, every strip of
// GFX\ANIM2D loaded and cut (a missing strip ends the game), the boxes
// activated. Returns the number of animations.
int LoadRoomBoxAnims(NetRoom* room);
// The room is left: every animation's surfaces deleted, the records kept.
void ReleaseRoomBoxAnims(NetRoom* room);
// A cached room entered again: every strip reloaded and cut, with the loading
// progress; the boxes' conditions are not evaluated again.
void RestoreRoomBoxAnims(NetRoom* room);
// One pass of the boxes of ActiveNetRoom's cameras (late 0: up to each
// camera's late index, 1: from it): active boxes play their animations (drawn
// on the current camera only) and the current camera's named box under the
// pointer becomes HoveredBox. A broken box list is reported once a session.
void UpdateRoomBoxes(BYTE late);
// -- One game: cleared by FreeRoomBoxCache (FreeMainGame) --
// Set once the broken box list has been reported.
extern BYTE BoxesFailureReported;

// ---- Room variables and box actions ----
DWORD GetValFor(const NetRoom* room, DWORD variable);
bool VarEquals(const NetRoom* room, DWORD variable, DWORD value);
// Of ActiveNetRoom: 1 when the variable is 0, 0 when not, 0xFFFFFFFF unknown.
DWORD GetToggledValue(DWORD variable);
// Evaluates every box's conditions on the room's variables.
void ActivateRoomBoxes(NetRoom* room);
// A variable of ActiveNetRoom changed (packet 27, or a local toggle).
void ChangingVar(DWORD variable, DWORD value);
// The last action of the box for the object, or null.
BoxUsar* FindBoxAction(RoomBox* box, WORD objectId);
// The camera and box index of a box of ActiveNetRoom, 0xff both when none.
void FindBoxIndexes(const RoomBox* box, BYTE* camera, BYTE* index);
RoomBox* GetBoxByIndexes(BYTE camera, BYTE index);
// Another player's box action (GAMECOM_ACTION): the local variable toggles.
void InsertActionOnStack(ENTITY* entity, BYTE camera, BYTE box, WORD object);
// Packet 26: the box's action for the object with its value (0xFFFF: the
// toggled variable), and the record the server relays to the room.
void SendMSG_ChangeVarAction(RoomBox* box, WORD objectId);
// Packet 202.
void SendMSG_OPENSUPPLY(DWORD uniqueId);
// Packet 12: an action walk starts, from the entity's network position to the
// walk target, with the heading from the target back to the position plus π
// and the client entity's movement mode.
void SendMSG_EXECUTE_GO_DIST(float targetX, float targetY, float targetZ, float netX, float netY, float netZ);
// Packet 25: two values (the client itself never sends it).
void SendBoxPacket25(DWORD first, DWORD second);
// The player reached the box: a supply box opens its supply (on the server, or
// searched by the client when its first object has no components), the
// "TAQUILLA" box asks for the bank (after its box use when its value is 0),
// any other box is an error on the console.
void ExecuteUsarBox(RoomBox* box);
// -- One room: cleared when the bank is asked for and when its box is freed
// (FreeCameraBoxes) --
// The ticket office waiting for the bank: its box and the time of its box use (0 none).
extern RoomBox* TaquillaBox;
extern DWORD TaquillaTime;

// Fills an action's unset use point ((0, 0, 0)): the room point under the
// box's first polygon point, else under its rectangle's centre; a box with
// neither is logged and the console opens.
void ComputeBoxUsePoint(RoomBox* box, BoxUsar* action);
// The room point under a screen point of the current camera (its depth
// image); tests point it elsewhere (a hook: program-long, nothing to free).
// False when there is no camera to pick.
extern bool (*BoxScreenPick)(float x, float y, float out[3]);
bool PickCurrentCamera(float x, float y, float out[3]);
// The player's click on a box: the walk to the use point of its action for
// the object and the use on arrival (MC_ACTION). Nothing for an object the
// box has no action for, an action without variable, or a toggle of an
// unknown variable.
void UseBoxObject(RoomBox* box, WORD objectId, BYTE moveArgument);

// ---- The bank and the search of a box ----
// The bank is asked for through NetGame.openBank (GameAuxLoop's SendOpenBank).
// StartClientSearch (the time bar of a box's search) is GameActions'.

// ---- Supplies ----
struct SupplyComponent {
    SupplyComponent* next;
    SupplyComponent* tail;
    WORD id;
    DWORD amount;
};
struct SupplyObject {
    SupplyObject* next;
    SupplyObject* tail;
    WORD componentCount;
    SupplyComponent* components;
    SupplyComponent* current;
    char* name;
    WORD objectId;
    BYTE byte26, byte59, requiredLevel, byte60, byte35, byte58, byte61;
    WORD value30, classMask, value36, value56;
    WORD extraCount;
    WORD* extraWords;
    BYTE* extraBytes;
    DWORD* extraValues;
    std::int32_t lastIndex;
};
struct SupplyInfo {
    SupplyInfo* next;
    SupplyInfo* tail;
    WORD supplyId;
    char* name;
    BYTE type;  // 0 shop, 1 quest, 2 combinator, 3 container box, 4 bank-like store
    BYTE byte17, byte18, byte22, byte23, byte24;
    WORD vendorTextId;
    WORD objectCount;
    SupplyObject* objects;
    SupplyObject* current;
};
// -- One game: read from SUPPLIESINFO, freed by FreeSuppliesInfo (FreeMainGame) --
extern SupplyInfo* SupplyList;
extern DWORD SupplyCount;

// Reads an unpacked SUPPLIESINFO into the supply list (the old one freed):
// all or nothing, the list stays empty on anything but Ok.
PacketResult ReadSuppliesInfo(const BYTE* data, std::size_t size);
// The message procedure's reader: 0 refuses the table (the game ends).
int LeechSuppliesInfoPacket(const BYTE* data, DWORD size);
SupplyInfo* GetSupplyInfo(WORD supplyId);
void FreeSuppliesInfo();
// List operations on the supply list and its current supply and object.
SupplyInfo* CreateSupplyInfo(WORD supplyId);
SupplyObject* CreateSupplyObject(WORD objectId);
SupplyComponent* AddSupplyComponent(WORD componentId);
// Of the supply's objects usable by the client's class (ClientCharacter byte
// 64): 0 when one's required level is not above the client's level, else 1
// when there is one, else 2 (also for an unknown supply).
BYTE CheckSupplyForClass(WORD supplyId);

// ---- Supplies texts ----
// -- The program: loaded at start-up, freed by FreeSuppliesTexts (ShutdownKernel) --
extern char** SuppliesTexts;
extern std::uint32_t SuppliesTextCount;
constexpr std::size_t kMaxSuppliesFileBytes = 16u << 20;
constexpr std::size_t kMaxSuppliesTextBytes = 16u << 20;  // all texts built together
constexpr std::size_t kMaxWordsPerLine = 1024;

enum class SuppliesTextsResult : BYTE {
    Ok,
    BadIndex,  // some texts named a word past the dictionary: those are empty
    Short,     // the file ends inside a field, or a count the file cannot hold
    TooLarge,  // the texts built would pass kMaxSuppliesTextBytes
};
// Builds the text table of a word-coded file held in memory (texts freed with
// FreeSuppliesTextTable); on Short and TooLarge nothing is returned.
SuppliesTextsResult ParseSuppliesTexts(const BYTE* data, std::size_t size, char*** texts, DWORD* count);
void FreeSuppliesTextTable(char** texts, DWORD count);
// Reads the supplies text file from the disk; a file that cannot be opened or
// read ends the game ("ERROR", "Can't read %s").
char** LoadSuppliesTexts(const char* path);
void FreeSuppliesTexts();
// The editor tool's writer: one text per line, the words split at each blank
// (two blanks give an empty word, an empty line a text of no words). False
// for a word over 255 characters, a line over kMaxWordsPerLine words or more
// than 65535 lines.
bool BuildWordCodedFile(const std::vector<std::string>& lines, std::vector<BYTE>* out);

// The editor tool that makes a supplies file from a source of line pairs
// (nothing in the game calls it). Of each pair of lines that hold a word, the
// second is a text; the first is the editor's own.
struct CryptTextPairs {
    std::vector<std::string> first;
    std::vector<std::string> second;
};
// Reads "EDITOR\INFO\LANGUAGES\<fileName>" (a name inside that folder) into
// pairs; a source without a pair ends the game ("ERROR", "Empty file!").
CryptTextPairs CryptText_ReadWords(const char* fileName);
// True when the word is in the dictionary (exact, case-sensitive); a null word ends the game.
bool CryptText_SearchWord(const char* word, const std::vector<std::string>& dictionary);
// Appends a copy of the word to the dictionary.
void CryptText_AddWord(std::vector<std::string>& dictionary, const char* word);
// Writes the word-coded file of the pairs' texts (replacing a file whole) and
// logs "Created crypt-text file %s". A word over 255 characters, a text over
// kMaxWordsPerLine words, more than 65535 texts or a file that cannot be
// written end the game.
void CryptText_CreateFile(const CryptTextPairs& pairs, const char* outputPath);
