#pragma once
// The name labels drawn over the characters: a text in a bitmap font on a
// colour-keyed block.

#include "platform/types.h"

struct BLOCK;

// A name label: a colour-keyed magenta block holding text in bitmap font font
// (recoloured to colour first with recolour); null without text or memory.
BLOCK* CreateTextTexture(const char* text, int font, WORD colour, BYTE recolour);
