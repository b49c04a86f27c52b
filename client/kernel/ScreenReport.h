#pragma once
// The screen report: where the client draws the things a player clicks, for
// the tests that drive the client with real X events. Only when the
// environment variable BRENMOOR_SCREEN_REPORT names a file at start-up: then,
// a few times a second, that file is replaced whole (a temporary beside it,
// renamed over it) by one record a line, in 640 x 480 screen points:
//     frame <n>
//     time <the client's tick count, ms>
//     state <game_status>
//     aux <AuxWindowType>                                   the modal window shown in state 9
//     levelup <stat points> <skill points>                 in the level-up window (aux 11): the points left
//     pointer <x> <y>
//     busy                                                 the busy cursor shows: clicks wait
//     input <x0> <y0> <x1> <y1> <length>                   the text field being typed in
//     camera <index>                                      the room's camera in use
//     action <action> <option>                            the HUD action chosen (-1 none)
//     click <count> <frame> <time>                        the last of the room's clicks carried out
//     moved <frame> <time> <still>                        the first frame after it in which the
//                                                         own figure stood elsewhere, and the
//                                                         frames between in which it neither
//                                                         moved nor turned
//     panel <panel> <button>                              the HUD panels hold the pointer: the
//                                                         panel and its button under it (-1 none)
//     entity <net id> <kind> <x0> <y0> <x1> <y1> <name>   kind: self player npc vendor hotzone
//     motion <net id> <status> <x> <y> <z> <heading>     the entity just above: its walk status,
//                                                         world position and heading (radians)
//     label <net id> <x0> <y0> <x1> <y1>                 the entity just above: its name label drawn
//     door <door id> <x0> <y0> <x1> <y1> <name of the room it leads to>
//     box <box id> <x0> <y0> <x1> <y1> <name>
//     hover <x0> <y0> <x1> <y1> <text>
//     described <object id> <x0> <y0> <x1> <y1>            an object's description box
//     window <id> <x0> <y0> <x1> <y1>                     on screen, top first
//     control <window id> <control id> <x0> <y0> <x1> <y1>
//     row <window id> <list id> <index> <x0> <y0> <x1> <y1> <text>
//                                 an item list's line: <object name> x<amount>;
//                                 the room's player list's, the clan members',
//                                 the agenda's: the player's nick
//     slot <index> <x0> <y0> <x1> <y1> <name>             the character choice
//     worn <control id> <x0> <y0> <x1> <y1> <name>        a worn object in its slot of the
//                                 open equipment panel (window 6)
//     button <slot> <kind> <state> <x0> <y0> <x1> <y1> <text>
//                                 a shared screen button or label (kind 1 text, 2 image, 3 label)
//     panelbutton <panel> <index> <kind> <state> <x0> <y0> <x1> <y1> <text>
//                                 a button of a slide-out panel on screen and settled
//     fight <turn record> <action points> <attacks left> <countdown> <over> <busy> <waiting>
//                                 in a fight; busy while a fighter's figure plays queued commands,
//                                 waiting while an attack sent has no result yet
//     fighter <record> <slot> <team> <state> <hit points> <maximum> <x0> <y0> <x1> <y1> <name>
//                                 a fighter's figure in the arena (record 64 the own)
//     wheel <page> <x0> <y0> <x1> <y1>                    the options wheel, open on that page
//     option <place> <page> <id> <used> <x0> <y0> <x1> <y1>   an icon of the wheel and its entry
// Unset, nothing of it runs but the one look at the environment.

#include <string>

// Installs the report after the frame when the environment asks for one
// (after InitializeMouse, whose frame end it keeps calling).
void InstallScreenReport();
// The records of the frame that just ran, as the file holds them.
std::string ScreenReportText(unsigned frame);
