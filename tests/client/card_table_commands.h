#pragma once
// The card-table commands of the whole client under test (run inside the
// forked client, from its command pipe): the table's state as one line that
// four clients' copies can be compared by, the card bar's buttons, and a
// hostile player's messages to one player of the table.
//
//   "table dump"           -> "tabledump <own part> = <shared part>" (below)
//   "table button <n>"     the card bar's button n clicked as the pointer
//                          would ("refused" when the bar is not up or the
//                          button is disabled)
//   "table storm <nick>"   malformed card-table messages to that player ->
//                          "table storm sent <n>"
//   "table where"          -> "tablewhere ..." where the own hand's cards, the
//                          own coin stacks, the deck, the stones and the stone
//                          places show on the screen ("x,y"; "-" hidden; the
//                          bet's stacks also while hidden)
//   "table drag <x1> <y1> <x2> <y2>"  the left button pressed at the first
//                          point, the pointer moved to the second, released
//   (a card is clicked with the client's "click <x> <y>")
//
// The own part: "status <s> host <h> running <r> seat <n> waiting <w>
// awaited <a>". The shared part, by seat in the host's numbering (so every
// seated client's copy reads the same): "state <EstadoJuego> seats <4 ids>
// deck <n> pile <n> hands <seat:card/flags,...>... [stones <20 places>]
// [coins <seat:money b.s.g bet b.s.g|->...]"; a card's flags are its face-up
// and held bits, an empty slot "-".

#include <functional>
#include <sstream>
#include <string>

// A step for one frame, and a report line.
using CardTableStep = std::function<void(std::function<void()>)>;
using CardTableTell = std::function<void(const std::string&)>;

// Runs one of the commands above ("what" is the word after "table"); false
// for another word.
bool RunCardTableRunCommand(const std::string& what, std::istringstream& in, const std::string& line,
                            const CardTableStep& step, const CardTableTell& tell);

// The two parts of a dump line (the text after "tabledump ").
std::string CardTableDumpShared(const std::string& dump);
