#pragma once
// Status icons, markers and entity effects. For now only the end of an
// entity's fade, which the room loader calls.

struct ENTITY;

// Ends the alpha fade running on an entity's model (nothing for null). For now:
// forgets the effect.
void EndEntityFade(ENTITY* entity);
