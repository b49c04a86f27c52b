// The screen text list: timed texts drawn with GDI after each frame.

#include "Orvane/ScreenText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "platform/clock.h"
#include "platform/gdi.h"

namespace {

ScreenTextList TheScreenTexts;

// Screen texts are written with a doubled percent for a literal one; the text is
// never used as a format, so a stray conversion cannot read past the arguments.
void DrawLiteral(HDC dc, int x, int y, const char* text) {
    int n = 0;
    // The limit leaves one byte of LogBuffer for the terminator; "100%%" is copied as "100%",
    // length 4.
    for (const char* p = text; *p && n < kLogBufferSize - 1; ++p) {
        if (p[0] == '%' && p[1] == '%') ++p;
        LogBuffer[n++] = *p;
    }
    LogBuffer[n] = '\0';
    TextOutA(dc, x, y, LogBuffer, n);
}

}  // namespace

ScreenTextList* ScreenTexts = &TheScreenTexts;

ScreenTextList::Entry* ScreenTextList::FreeEntry() {
    // A free entry is one no live entry's chain reaches: mark the live ones.
    bool live[kMaxTexts] = {};
    for (Entry* e = head; e; e = e->next) live[e - entries] = true;
    for (int i = 0; i < kMaxTexts; ++i)
        if (!live[i]) return &entries[i];
    return nullptr;
}

// New texts go to the tail, so the list keeps the order of adding and later texts draw over
// earlier ones; 2.5 seconds is kept as 2500 ms.
void ScreenTextList::Add(int x, int y, float seconds, const char* text) {
    if (count >= kMaxTexts) return;
    Entry* e = FreeEntry();
    if (!e) return;
    *e = Entry{x, y, text, static_cast<int>(seconds * 1000.0f), nullptr};
    Entry** link = &head;
    while (*link) link = &(*link)->next;
    *link = e;
    ++count;
}

void ScreenTextList::Draw() {
    // The first call takes the current time as its start, so texts added earlier do not age by the
    // whole clock value.
    if (lastTime == 0) lastTime = timeGetTime();
    const DWORD now = timeGetTime();
    elapsed = static_cast<int>(now - lastTime);
    lastTime = now;
    HDC dc = BeginScreenTextDC();
    for (Entry** link = &head; *link;) {
        Entry* e = *link;
        e->remaining -= elapsed;
        // Ageing comes before drawing, so a text with 10 ms left is dropped undrawn by a 16 ms
        // frame. After an unlink, link stays put because it already leads to the next entry.
        if (e->remaining <= 0) {
            *link = e->next;
            --count;
            continue;
        }
        // Without a DC the texts still age and expire.
        if (dc) DrawLiteral(dc, e->x, e->y, e->text);
        link = &e->next;
    }
    if (dc && BackBlock && BackBlock->surface) BackBlock->surface->ReleaseDC(dc);
}

void AddScreenText(ScreenTextList* list, int x, int y, float seconds, const char* text) {
    if (list) list->Add(x, y, seconds, text);
}

void AddScreenTextAtDefault(ScreenTextList* list, float seconds, const char* text) {
    if (list) list->Add(list->defaultX, list->defaultY, seconds, text);
}

// Rewrites the newest text in place and restarts its time, or adds one when the list is empty, so
// a changing message takes up a single entry.
ScreenTextList* SetLastScreenText(ScreenTextList* list, int x, int y, float seconds, const char* text) {
    if (!list) return list;
    ScreenTextList::Entry* last = list->head;
    while (last && last->next) last = last->next;
    if (!last) {
        list->Add(x, y, seconds, text);
        return list;
    }
    last->x = x;
    last->y = y;
    last->text = text;
    last->remaining = static_cast<int>(seconds * 1000.0f);
    return list;
}

HDC BeginScreenTextDC() {
    HDC dc = nullptr;
    if (!BackBlock || !BackBlock->surface || FAILED(BackBlock->surface->GetDC(&dc))) return nullptr;
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, AppFont);
    // A COLORREF is 0x00BBGGRR, so this is full red plus full green: yellow.
    SetTextColor(dc, 0x0000FFFF);
    return dc;
}

int ScreenTextOut(HDC dc, int x, int y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(LogBuffer, kLogBufferSize, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length, which can exceed the buffer, so the length is
    // measured from what was stored.
    return TextOutA(dc, x, y, LogBuffer, static_cast<int>(std::strlen(LogBuffer)));
}
