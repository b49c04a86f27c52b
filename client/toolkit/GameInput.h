#pragma once
// The one text-input line of the client (placed by the focused field, fed by
// the keyboard procedure, drawn by every screen's frame, with the chat line's
// history and "/tell" names), and the bitmap-font text routines: plain,
// marked-up and shadowed text, and the wrapping of texts into lines.

#include "platform/types.h"

struct BLOCK;

constexpr int kInputLineSize = 512;
constexpr int kHistorySlots = 10;
constexpr int kWrappedLineCount = 30;
constexpr int kWrappedLineSize = 512;
// The height of a text field that takes the pointer's click, from its top.
constexpr int kInputFieldClickHeight = 25;

// -- The program: the key tables the keyboard procedure (GameKeyboard) keeps
// and every screen polls, overwritten by each key, nothing to free --
// 1 while the key (by virtual-key code) is held.
extern BYTE KeyDown[256];
// Press latch: set when a key goes down from up, cleared by its release or by the reader.
extern BYTE KeyHit[256];
// Keys held; never below 0.
extern int KeysHeld;

// The input line's state.
struct TextInputLine {
    char text[kInputLineSize];
    int caret;       // the character in front of which the caret stands (0 .. length)
    int first;       // the first visible character
    int end;         // behind the last visible character
    int fieldX, fieldY;
    int fieldWidth;
    int textX;       // fieldX + 5, where the text begins
    int caretX;      // the caret's pixel position
    DWORD font;
    int maxLength;   // most characters accepted (500 at start; at most 511)
    BYTE chatLine;   // Enter posts the line, Up and Down browse, character 11 and the palette
    WORD style;      // 0 chat style, 3 glyphs keep the font's colour
    BYTE filter;     // which characters are accepted (RejectInputChar)
    WORD colour;     // text and caret colour
    BYTE active;
    BYTE caretVisible;
    UINT_PTR caretTimer;  // id of the caret timer, 0 when none
};
// -- The program: the text-input line, nothing to free; the history freed by
// FreeInputHistory (FreeFonts, ShutdownKernel) --
extern TextInputLine InputLine;

// Ten 512-byte slots (made by InitializeFonts): 0 to 8 the last sent lines,
// oldest first; 9 mirrors the line being edited.
extern char (*InputHistory)[kInputLineSize];
// The slot shown (0 to 9, 9 at start) and the unsent line kept while browsing.
extern int HistoryCursor;
extern char SavedEditLine[kInputLineSize];

// The recent private-message partners: a doubly linked list whose head's prev
// is the tail; the tail's next is null.
struct RecentName {
    RecentName* next;
    RecentName* prev;
    char name[32];
};
// -- One game: removed by RemoveRecentName in FreeMainGame --
extern RecentName* RecentNames;
extern WORD RecentNameCount;
extern RecentName* CurrentRecentName;  // the node added last
extern RecentName* CyclingName;        // the node shown while cycling
extern BYTE CyclingNames;              // the "/tell" names are being browsed

// -- The program: scratch values overwritten by each call, nothing to free --
// The colour SetFontColour set last, or that a colour walk left.
extern WORD CurrentTextColour;
// The stripped text of StripColourMarkup.
extern char RunBuffer[512];
// The lines of the last WrapTextLines call.
extern char WrappedLines[kWrappedLineCount][kWrappedLineSize];

// Heap copy of a text (malloc, the receiver frees it); null for null.
char* CopyString(const char* text);

// Moves a name to the end of the recent names (adding it when absent); it becomes the current name.
RecentName* AddRecentName(const char* name);
// Appends a node holding a copy of the name (at most 31 characters).
RecentName* NewRecentName(const char* name);
// Unlinks and frees a node.
void RemoveRecentName(RecentName* node);

// The caret timer: flips the input line's caret while the caret runs.
void CALLBACK CaretTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
// Places and starts the line (enable 1) or stops it, emptying its text.
void EnableTextInput(BYTE enable, int font, int width, int x, int y, BYTE chatLine, int maxLength, WORD style,
                     BYTE filter);
// Sets the field's geometry and empties the line.
void CreateInputLine(int font, int width, int x, int y);
// Puts a text into the line, the caret behind its last visible character.
void SetInputText(const char* text);
BYTE IsTextInputActive();
// 1 while the line is active and a point of the screen lies on its field,
// where a click is meant for the line.
BYTE IsOverTextInput(int x, int y);
// One typed character (Windows-1252).
void TypeChatChar(BYTE c);
// The editing, history and scrolling keys held at a key-down.
void ProcessChatKey();
// Draws the line on the back buffer; mask 1 shows every character as '*'.
void DrawTextInput(BYTE mask);

// Draws a text in a font at x, y of a block: marked-up runs in their colours
// unless plain is set; with clip the drawing is held to the block's size.
void PrintFontText(int font, BLOCK* destination, int x, int y, const char* text, BYTE clip, BYTE plain);
// Draws (draw 1) or only walks (draw 0) the marked runs of a text; the index where the scan stopped.
int PrintFontTextColoured(int font, BLOCK* destination, int x, int y, const char* text, BYTE draw);
// Draws a text over a dark shadow: 0 none, 1 outline on four sides, other one pixel right and down.
void PrintFontTextShadow(int font, BLOCK* destination, int x, int y, const char* text, WORD shadow, BYTE clip);
// Splits a text into WrappedLines of at most width pixels; the number of lines made.
int WrapTextLines(int font, int width, const char* text);
// Stores one line into WrappedLines with the colour prefix in force.
void StoreWrappedLine(int font, const char* line, int index);
// The text without its markers, in RunBuffer.
char* StripColourMarkup(const char* text);
BYTE HasColourMarkup(const char* text);
BYTE StartsWithColourMarkup(const char* text);
// The right edge of each character (markers take none); the whole width.
WORD GetCharRightEdges(int font, const char* text, int* edges);
// The markup colour of an upper-case letter.
WORD GetChatColour(char letter);
// The letter of the first markup colour equal to a colour; 'a' when none is.
char ColourToLetter(WORD colour);
// 1 when the line's filter refuses the character.
BYTE RejectInputChar(BYTE c);
// Lowers the visible end until the visible part fits the field.
void FitVisibleEnd(int font);
// The visible end for a first index; the first index for a visible end.
int FitForward(int font, int start);
int FitBackward(int font, int end);

// The history slots, made by the font start-up and freed with the fonts.
void AllocateInputHistory();
void FreeInputHistory();
// Draws one glyph of a font at x, y (plus its top offset) of a surface; a blank draws nothing.
void DrawGlyph(int font, BLOCK* destination, unsigned char c, int x, int y);
