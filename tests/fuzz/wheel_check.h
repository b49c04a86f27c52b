#pragma once
// The combat options wheel on a mask of w x h place bytes, with entries on
// every page: every hit of every point of the mask (and one past each edge)
// names an entry of the open page.

#include <cstdlib>

#include "client/gameplay/GameCombat.h"

inline void CheckWheel(BYTE* mask, int w, int h, int entries) {
    BLOCK* images[kCombatImages] = {};
    CombatInterfaceOptionsClass panel;
    if (!panel.Init(mask, w, h, images)) std::abort();
    for (int k = 0; k < entries; ++k) {
        CommandOption c;
        c.id = static_cast<WORD>(k);
        panel.AddCommand(c);
        panel.AddSpecial(c);
        ObjectOption o;
        o.id = static_cast<WORD>(k);
        panel.AddWeapon(o);
        panel.AddChemical(o);
    }
    for (int page = 0; page <= 5; ++page) {
        panel.Open(page, w / 2, h / 2);
        for (int y = -1; y <= h; ++y)
            for (int x = -1; x <= w; ++x) {
                const OptionHit hit = panel.HitTest(panel.left + x, panel.top + y);
                if (hit.page == 0) continue;
                if (hit.page != page || hit.place < 1 || hit.place > 6 || hit.place > panel.GetCount(page))
                    std::abort();
            }
        panel.HoverEntry(6, true);
    }
    panel.Clear();
}
