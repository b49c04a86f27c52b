#pragma once
// Timed texts drawn over every frame: up to 64 texts, each at a position for a
// number of seconds, dropped when their time is up. Texts are not copied.

#include "platform/types.h"

class ScreenTextList {
public:
    struct Entry {
        int x, y;
        const char* text;
        int remaining;  // milliseconds
        Entry* next;
    };
    static constexpr int kMaxTexts = 64;

    // Adds a text; dropped when 64 are live.
    void Add(int x, int y, float seconds, const char* text);
    // Ages, expires and draws the texts on the back buffer.
    void Draw();

    Entry* head = nullptr;
    Entry entries[kMaxTexts] = {};
    int count = 0;
    int elapsed = 0;
    DWORD lastTime = 0;
    int defaultX = 0, defaultY = 0;

private:
    Entry* FreeEntry();
};

extern ScreenTextList* ScreenTexts;

void AddScreenText(ScreenTextList* list, int x, int y, float seconds, const char* text);
void AddScreenTextAtDefault(ScreenTextList* list, float seconds, const char* text);
ScreenTextList* SetLastScreenText(ScreenTextList* list, int x, int y, float seconds, const char* text);
// The back buffer's DC set up for screen texts, or null.
HDC BeginScreenTextDC();
int ScreenTextOut(HDC dc, int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
