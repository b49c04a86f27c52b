#pragma once
// The character-choice screen (game_status INFO_MODELOS): the account's three
// characters standing on a small 3D stage, the selected one's details, the
// message of the day, and the buttons to create, delete, enter the game, read
// the news, open the login server's chat page or disconnect.

#include <string>

#include "Orvane/World.h"
#include "platform/types.h"

class CAMERA;
class COMPLEX;
struct ANIMATION;
struct BLOCK;
struct ChannelRecord;
struct DUMMY;
struct ServerEntry;

// ---- State ------------------------------------------------------------------------------------

constexpr int kChoiceSlots = 3;
// The slot's picture area on the screen (100 x 180 from here).
extern const int SlotPos[kChoiceSlots][2];
constexpr int kIdleAnimCount = 6;

// -- One screen (INFO_MODELOS): set up by InitInfoModelos, freed or reset by
// EndInfoModelos; ChoiceDone is cleared by the kernel before the loop --
// The stage's world (constructed with the program, emptied when the screen closes).
extern WORLD StageWorld;
// Per slot: the character's model (null when empty), its place and camera on the stage.
extern COMPLEX* SlotModel[kChoiceSlots];
extern DUMMY* SlotDummy[kChoiceSlots];
extern CAMERA* SlotCamera[kChoiceSlots];
// The highlight and empty-slot pictures of each slot.
extern BLOCK* SlotHighlight[kChoiceSlots];
extern BLOCK* SlotEmpty[kChoiceSlots];
// The idle motions: combatestatico1..5 and the first again (loaded at each opening).
extern ANIMATION* IdleAnims[kIdleAnimCount];
// Ends the screen.
extern BYTE ChoiceDone;
// A question window is open: the page ignores its buttons and keys.
extern BYTE ChoiceModal;
// 1 while the chat page of the character choice is open.
extern BYTE ChatPageOpen;
// Set while a change of the chat page's channel is under way.
extern BYTE ChannelJoining;
// Set while the delete-character question (window 29) is open.
extern BYTE DeleteQuestionOpen;
// The experience span of the selected character's level and the part gained, for the bar.
extern int ExpSpan, ExpDone;

// ---- The screen -------------------------------------------------------------------------------

int InitInfoModelos();
int FrameInfoModelos();
int EndInfoModelos();

// The stage world, its pictures, the layout, the models (fatal when a file is missing).
void CreateWorldInfo();
// The stage model's dummies and cameras and the characters' models.
void CargarCamDumPer();
// Sets the buttons from the slot and the lists; showText shows the reason in the status line.
void RefreshInfoModelosState(BYTE showText);
// Fills the info panel for a slot (an empty slot shows "--" and blanks).
void ShowCharacterInfo(int slot);
// Empties a slot: its objects, its record, its model.
void RemoveCharacterSlot(int slot);
// Moves the selection (highlight, panel, buttons with text).
void SelectCharacterSlot(int slot);
// The name of the character in a slot ("" for an empty one or a bad slot).
std::string CharacterSlotName(int slot);
// The slot whose picture area holds the point strictly inside, or -1.
int SlotAtPoint(int x, int y);
// Leaves the login server for a game server (null: the selected character's own).
void LeaveLoginServer(ServerEntry* server);
// Opens the chat input line of the chat page.
void EnableInfoChatInput();
// Switches the login chat channel by name (case-blind); an unknown name changes nothing.
void SendSetRoom(const char* name);
// Switches between the main page and the chat page.
void ToggleInfoChatPage();
// Closes windows 7, 8 and 9.
void CloseInfoWindows();
// Message 1338 (the chat page's typed line, wParam the heap text or null); 0 when consumed.
DWORD InfoChatGameProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// Registers InfoChatGameProc in the network library's chain (once).
void RegisterInfoChatProc();
// The page background (black without one) and the screen buttons onto the back buffer.
void DrawScreenPage();
// Empties the status line once its time has run out.
void ExpireLoginStatus();
// Restores the stage's materials and pictures after lost surfaces.
void ReleaseInfoSurfaces();
// The idle motion entry for a roll r of rand() % 2000.
int IdleAnimForRoll(int r);
// The values of the info panel for a record: the twelve value labels 12..34
// and the level, as the panel shows them ("" for an empty slot).
struct CharacterInfoTexts {
    std::string name, className, serverName;
    std::string values[12];
    int level = 0;
};
CharacterInfoTexts CharacterInfoFor(int slot);
// Reads the news file's first line when NewsId is set; when newer, stores it and opens the news window.
void CheckNews();

// Asks the login server to delete the selected character (the delete question's yes).
void SendDeleteChar();

// ---- Called by the login events ---------------------------------------------------------------

// The class label shows the selected character's class when it is still empty.
void ShowSelectedClassName();
// The server label shows the server of the selected character.
void ShowSelectedServerName(const char* name);
// The screen's buttons are enabled by what the lists now allow (with or without a status text).
void RefreshChoiceButtons(BYTE withStatus);
// A deleted character's slot is emptied on the screen.
void EmptyChoiceSlot(BYTE slot);
// The chat page's channel label, its chat window (9) and player list (7).
void ShowChannelEntered(const ChannelRecord* channel);
