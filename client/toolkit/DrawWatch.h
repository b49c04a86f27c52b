#pragma once
// A watcher of the 2D drawing, for tests that check what a screen really
// shows: where texts start and end, every clipped blit (glyphs included,
// their source being a font's glyph surface), fills, and the screen buttons
// drawn. Null in the game; the calls cost one test of a pointer.

#include "platform/ddraw.h"
#include "platform/types.h"

struct DrawWatcher {
    virtual ~DrawWatcher() = default;
    // A text's drawing begins on a surface (texts drawn inside it belong to it) and ends.
    virtual void TextBegin(IDirectDrawSurface7* /*target*/, const char* /*text*/) {}
    virtual void TextEnd() {}
    // A blit as it reaches the surface, after the clip rectangle.
    virtual void Blit(IDirectDrawSurface7* /*src*/, IDirectDrawSurface7* /*dst*/, int /*sx*/, int /*sy*/, int /*w*/,
                      int /*h*/, int /*dx*/, int /*dy*/) {}
    // A colour fill of a rectangle.
    virtual void Fill(IDirectDrawSurface7* /*target*/, int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
    // A shaded box (DrawFrame) drawn over the back buffer.
    virtual void Shade(int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
    // A screen button's image drawn on the back buffer (kind as CheckButton's).
    virtual void Button(int /*kind*/, int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
};

// -- The program: a hook (null in the game), nothing to free --
extern DrawWatcher* DrawWatch;

// Marks one text's drawing (nested texts belong to the outer one).
class WatchedText {
public:
    WatchedText(IDirectDrawSurface7* target, const char* text) : on_(DrawWatch != nullptr) {
        if (on_) DrawWatch->TextBegin(target, text);
    }
    ~WatchedText() {
        if (on_ && DrawWatch) DrawWatch->TextEnd();
    }
    WatchedText(const WatchedText&) = delete;
    WatchedText& operator=(const WatchedText&) = delete;

private:
    bool on_;
};
