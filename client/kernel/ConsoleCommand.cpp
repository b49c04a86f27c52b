// Console commands, aliases, variables, the ignore list, screenshots and the
// start-up command file.

#include "client/kernel/ConsoleCommand.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameCombat.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/Relations.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/services/textfile.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameActions.h"
#include "client/windows/ItemLists.h"
#include "client/windows/TextWindows.h"
#include "client/world/entity.h"
#include "platform/clock.h"
#include "platform/files.h"

// The words are heap copies owned by the table and released by FreeConsoleCommands. A word's
// position decides which command it starts.
ConsoleCommandTableRecord ConsoleCommandTable = {};
// FindAlias and AddAlias return pointers into this vector, so adding or removing an alias can
// leave an earlier pointer dangling. The same holds for the variables below.
std::vector<ConsoleAlias> ConsoleAliases;
std::vector<ConsoleVariable> ConsoleVariables;
// Mirrors the file: AddIgnored and RemoveIgnored change a copy, save that, and let the reload fill
// this list.
std::vector<IgnoredNick> IgnoreList;

// ---- Command words ----------------------------------------------------------------------------

void FreeConsoleCommands() {
    // Goes over all slots, not just the used ones. Unused slots are null, which free accepts. The
    // words come from CopyString, so free is the matching release.
    for (char*& word : ConsoleCommandTable.words) {
        std::free(word);
        word = nullptr;
    }
    ConsoleCommandTable.count = 0;
}

// The n-th usable line of the language file becomes command n, and RunCommand switches on that
// number. Each language must therefore list its words in the same order. Lines without a first
// word take no number, and words beyond the table's slots are dropped.
void LoadConsoleCommands() {
    FreeConsoleCommands();
    char path[128];
    // With the language code "ES", for example, this gives
    // DATA\CONFIG\LANGUAGES\ES_Lan_Console.txt.
    std::snprintf(path, sizeof path, "%sLANGUAGES\\%s_Lan_Console.txt", "DATA\\CONFIG\\", LanguageCode);
    if (CountTextLines(path) == 0 || !OpenTextRead(path)) AbortGame(GetText(6), GetFormat(14, "%s"), path);
    while (const char* text = ReadTextLine()) {
        char line[kTextLineSize];
        std::snprintf(line, sizeof line, "%s", text);
        WordList words;
        SplitWords(line, words);
        if (!words.words.empty() && !words.words[0].empty() && ConsoleCommandTable.count < kConsoleCommandSlots)
            ConsoleCommandTable.words[ConsoleCommandTable.count++] = CopyString(words.words[0].c_str());
    }
    CloseTextRead();
    // A file that has lines but yields no command word is as fatal as a missing one.
    if (ConsoleCommandTable.count == 0) AbortGame(GetText(6), GetFormat(14, "%s"), path);
}

// Returns the position counted from 1, so 0 can mean "not found". Case is ignored and the first
// match wins. The caller passes the word with its slash, so the table's words must carry it too.
int FindConsoleCommand(const char* word) {
    for (int i = 0; i < ConsoleCommandTable.count; ++i)
        if (EqualsNoCase(ConsoleCommandTable.words[i], word)) return i + 1;
    return 0;
}

// Gives 0 for ordinary text, -1 for a command without a blank, and otherwise the offset of what
// follows the first blank. "/raw goto 5" has its blank at 4 and gives 5, the position of "goto".
// Test against 0, not for a positive result.
int IsConsoleCommand(const char* line) {
    if (!line || line[0] != '/') return 0;
    const char* blank = std::strchr(line, ' ');
    return blank ? static_cast<int>(blank - line) + 1 : -1;
}

// ---- Aliases and variables --------------------------------------------------------------------

ConsoleAlias* FindAlias(const char* name) {
    if (!name) return nullptr;
    // Case is ignored. If a name occurs twice, the earlier entry is the one found.
    for (ConsoleAlias& a : ConsoleAliases)
        if (EqualsNoCase(a.name.c_str(), name)) return &a;
    return nullptr;
}

// Appends without looking for an existing entry, so it can create duplicates. SetAlias makes that
// check first.
ConsoleAlias* AddAlias(const char* name, const char* text) {
    if (!name || !text) return nullptr;
    ConsoleAliases.push_back({name, text});
    return &ConsoleAliases.back();
}

// Replaces the text of a known alias or adds a new one, and confirms with text 31 in both cases.
// It fails only on a null argument.
bool SetAlias(const char* name, const char* text) {
    if (!name || !text) return false;
    if (ConsoleAlias* a = FindAlias(name))
        a->text = text;
    else
        AddAlias(name, text);
    ConsolePrintf("%s", GetText(31));
    return true;
}

// The result is a fresh copy that the caller must free, or null when nothing matches. Entries with
// an empty text are passed over, so such an alias counts as not defined.
char* ExpandAlias(const char* word) {
    if (!word) return nullptr;
    for (const ConsoleAlias& a : ConsoleAliases)
        if (!a.text.empty() && EqualsNoCase(a.name.c_str(), word)) return CopyString(a.text.c_str());
    return nullptr;
}

namespace {

// Removes the first entry of the name (any case) from an alias or variable list.
template <class Entry>
bool RemoveNamed(std::vector<Entry>& list, const char* name) {
    if (!name) return false;
    // Works for both lists because their entries each have a name member. Since just the first
    // match is erased, a duplicate further on would become the one found next.
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const Entry& e) { return EqualsNoCase(e.name.c_str(), name); });
    if (at == list.end()) return false;
    list.erase(at);
    return true;
}

}  // namespace

bool RemoveAlias(const char* name) { return RemoveNamed(ConsoleAliases, name); }

void FreeAliases() { ConsoleAliases.clear(); }

ConsoleVariable* FindVariable(const char* name) {
    if (!name) return nullptr;
    for (ConsoleVariable& v : ConsoleVariables)
        if (EqualsNoCase(v.name.c_str(), name)) return &v;
    return nullptr;
}

ConsoleVariable* AddVariable(const char* name, std::int32_t value) {
    if (!name) return nullptr;
    ConsoleVariables.push_back({name, value});
    return &ConsoleVariables.back();
}

// Updates the variable if the name is known in any case, keeping the spelling it was first given,
// and adds it otherwise. False means a null name.
bool SetVariable(const char* name, std::int32_t value) {
    if (!name) return false;
    if (ConsoleVariable* v = FindVariable(name)) {
        v->value = value;
        return true;
    }
    return AddVariable(name, value) != nullptr;
}

bool RemoveVariable(const char* name) { return RemoveNamed(ConsoleVariables, name); }

void FreeVariables() { ConsoleVariables.clear(); }

// ---- Turning to face ----------------------------------------------------------------------------

void OrientToEntity(ENTITY* entity, const ENTITY* target) {
    if (!entity || !target) return;
    // The heading is taken from x and z alone, so a difference in height does not affect it.
    NewGC_ORIENT(entity, HeadingTo(entity->position.x, entity->position.z, target->position.x, target->position.z));
}

// ---- Ignore list ------------------------------------------------------------------------------

void FreeIgnoreList() { IgnoreList.clear(); }

// The file holds a 4-byte count, lowest byte first, then for each entry a counted string and one
// flag byte. The list is emptied before the file is opened, so a missing file means that nobody is
// ignored.
void LoadIgnoreList() {
    FreeIgnoreList();
    HANDLE file = OpenFile(kIgnoreFile, GENERIC_READ, false);
    if (!file) return;
    std::uint8_t bytes[4];
    if (ReadFileBytes(file, 4, bytes)) {
        // The count only bounds the entries read: the list grows with what the file holds.
        const std::uint32_t count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        // The bytes 2, 1, 0, 0 give 2 + 256 = 258 entries. Reading can end earlier, at the first
        // entry that is cut short or has an empty nick, and the entries before it are kept.
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::optional<std::string> nick = ReadCountedString(file);
            std::uint8_t flag = 0;
            if (!nick || nick->empty() || !ReadFileBytes(file, 1, &flag)) break;
            IgnoreList.push_back({*nick, flag});
        }
    }
    CloseFile(file);
}

// A nick matches in any case. With onlyFlag1 set, entries with another flag do not count: a nick
// stored with flag 2 is ignored for a plain query but not for a flag-1 query.
bool IsPlayerIgnored(const char* nick, bool onlyFlag1) {
    if (!nick) return false;
    return std::any_of(IgnoreList.begin(), IgnoreList.end(), [&](const IgnoredNick& n) {
        return EqualsNoCase(n.nick.c_str(), nick) && (!onlyFlag1 || n.flag == 1);
    });
}

namespace {

// Writes the list as "Ignore.Dat" in one piece (the old file stays whole when
// writing fails), then reads it back.
void SaveIgnoreList(const std::vector<IgnoredNick>& list) {
    if (HANDLE file = OpenFile(kIgnoreFile, GENERIC_WRITE, true)) {
        const auto n = static_cast<std::uint32_t>(list.size());
        const std::uint8_t count[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                       static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
        // Once a write fails, ok stays false and the short-circuit skips the remaining writes, so
        // nothing is added after a gap.
        bool ok = WriteFileBytes(file, 4, count);
        for (const IgnoredNick& entry : list) {
            ok = ok && WriteCountedString(file, entry.nick.c_str()) != 0;
            ok = ok && WriteFileBytes(file, 1, &entry.flag);
        }
        if (!ok) ClientDebugLog("#dCannot write %s", kIgnoreFile);
        CloseFile(file);
    }
    // Done even when the file could not be opened or written, so the list in memory shows what the
    // file really holds. A change that was not saved is thus dropped from memory too.
    LoadIgnoreList();
}

}  // namespace

void AddIgnored(const char* nick, BYTE flag) {
    if (!nick || !*nick) return;
    std::vector<IgnoredNick> list = IgnoreList;
    auto known = std::find_if(list.begin(), list.end(),
                              [&](const IgnoredNick& n) { return EqualsNoCase(n.nick.c_str(), nick); });
    // A nick already listed gets the new flag in place, so it does not appear twice. A new one is
    // cut to kCountedStringMax characters, to fit the counted string it is saved as.
    if (known != list.end())
        known->flag = flag;
    else
        list.push_back({std::string(nick).substr(0, kCountedStringMax), flag});
    SaveIgnoreList(list);
}

void RemoveIgnored(const char* nick) {
    if (!nick) return;
    std::vector<IgnoredNick> list = IgnoreList;
    // Removes every entry that matches, not just the first. The file is written again even if none
    // did.
    std::erase_if(list, [&](const IgnoredNick& n) { return EqualsNoCase(n.nick.c_str(), nick); });
    SaveIgnoreList(list);
}

// ---- Screenshots, players, dates --------------------------------------------------------------

std::string ScreenshotName(int count) {
    // The number is one more than the count, padded to two digits: count 0 gives vornhal01.bmp,
    // count 9 gives vornhal10.bmp and count 99 gives vornhal100.bmp.
    const int number = count + 1;
    char name[32];
    std::snprintf(name, sizeof name, number > 9 ? "vornhal%d.bmp" : "vornhal0%d.bmp", number);
    return name;
}

void TakeScreenshot() {
    int count = 0;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA("vornhal*.bmp", &found);
    if (search != INVALID_HANDLE_VALUE) {
        // The search call has already delivered the first match, so the loop counts before it asks
        // for another.
        do ++count;
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    if (BackBlock) SaveScreenshotBMP(ScreenshotName(count).c_str(), BackBlock);
    ConsolePrintf("%s", GetText(37));
}

namespace {

// The order follows the C library's tm fields: weekday 0 is Sunday and month 0 is January. The
// short names below must keep the same order.
constexpr const char* kDayNames[7] = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
constexpr const char* kMonthNames[12] = {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                                         "agosto", "septiembre", "octubre", "noviembre", "diciembre"};
constexpr const char* kDayShort[7] = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
constexpr const char* kMonthShort[12] = {"ene", "feb", "mar", "abr", "may", "jun",
                                         "jul", "ago", "sep", "oct", "nov", "dic"};

// An index outside the table gives "?", so a tm with bad fields still produces a text.
const char* Pick(const char* const* names, int n, int i) { return i >= 0 && i < n ? names[i] : "?"; }

}  // namespace

// Works like strftime for the specifiers listed, but with fixed Spanish names, so the program's
// locale plays no part. A null format counts as empty. With a null buffer or size 0 nothing is
// written.
void FormatSpanishDate(char* out, std::size_t size, const char* format, const std::tm& t) {
    if (!out || size == 0) return;
    std::string text;
    for (const char* p = format ? format : ""; *p; ++p) {
        // A '%' that ends the format has no letter after it and is copied as it stands, which also
        // keeps the switch below from stepping past the terminator.
        if (*p != '%' || !p[1]) {
            text += *p;
            continue;
        }
        char number[16];
        // Returns the shared buffer, so each result has to be appended before the next call
        // overwrites it.
        const auto two = [&](int v) { std::snprintf(number, sizeof number, "%02d", v); return number; };
        switch (*++p) {
        case 'a': text += Pick(kDayShort, 7, t.tm_wday); break;
        case 'A': text += Pick(kDayNames, 7, t.tm_wday); break;
        case 'b': text += Pick(kMonthShort, 12, t.tm_mon); break;
        case 'B': text += Pick(kMonthNames, 12, t.tm_mon); break;
        case 'd': text += two(t.tm_mday); break;
        case 'e': std::snprintf(number, sizeof number, "%2d", t.tm_mday), text += number; break;
        case 'H': text += two(t.tm_hour); break;
        // On the 12-hour clock both 0 and 12 are shown as 12, and 13 becomes 01.
        case 'I': text += two(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12); break;
        // tm_yday counts from 0, so 1 January comes out as 001.
        case 'j': std::snprintf(number, sizeof number, "%03d", t.tm_yday + 1), text += number; break;
        case 'm': text += two(t.tm_mon + 1); break;
        case 'M': text += two(t.tm_min); break;
        case 'p': text += t.tm_hour < 12 ? "AM" : "PM"; break;
        case 'S': text += two(t.tm_sec); break;
        // tm_year counts from 1900: 105 means 2005 and gives 05.
        case 'y': text += two((t.tm_year + 1900) % 100); break;
        case 'Y': std::snprintf(number, sizeof number, "%d", t.tm_year + 1900), text += number; break;
        case '%': text += '%'; break;
        // An unknown specifier is kept whole, so "%Q" stays "%Q" in the output.
        default:
            text += '%';
            text += *p;
            break;
        }
    }
    // A text too long for the buffer is cut, and the result is still terminated.
    std::snprintf(out, size, "%s", text.c_str());
}

// ---- Commands ---------------------------------------------------------------------------------

namespace {

// A command line split: the command word, the second word, and the rest.
struct CommandLine {
    // cmd keeps its leading slash. arg2 is all that follows the second blank, including further
    // blanks.
    std::string cmd, arg1, arg2;
    // arg1, or arg1 and arg2 joined by a blank when arg2 is given.
    std::string Joined() const { return arg2.empty() ? arg1 : arg1 + " " + arg2; }
};

// Splits at the first two blanks: "/x one two three" becomes "/x", "one" and "two three". Each
// blank counts, so with two in a row after the command arg1 is empty and the commands treat it as
// missing. The line must not be null.
CommandLine SplitCommand(const char* line) {
    CommandLine c;
    const std::string text(line);
    const std::size_t first = text.find(' ');
    // Without a blank, first is npos and substr takes the whole line.
    c.cmd = text.substr(0, first);
    if (first == std::string::npos) return c;
    const std::size_t second = text.find(' ', first + 1);
    c.arg1 = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) c.arg2 = text.substr(second + 1);
    return c;
}

// An id without a case prints nothing, so a command that uses another usage text needs a case
// added here.
void Usage(int textId, const CommandLine& c) {
    // Texts used as usage lines all take the command word.
    switch (textId) {
    case 43: ConsolePrintf(GetFormat(43, "%s"), c.cmd.c_str()); break;
    case 45: ConsolePrintf(GetFormat(45, "%s"), c.cmd.c_str()); break;
    case 46: ConsolePrintf(GetFormat(46, "%s"), c.cmd.c_str()); break;
    case 49: ConsolePrintf(GetFormat(49, "%s"), c.cmd.c_str()); break;
    case 54: ConsolePrintf(GetFormat(54, "%s"), c.cmd.c_str()); break;
    case 55: ConsolePrintf(GetFormat(55, "%s"), c.cmd.c_str()); break;
    case 56: ConsolePrintf(GetFormat(56, "%s"), c.cmd.c_str()); break;
    case 58: ConsolePrintf(GetFormat(58, "%s"), c.cmd.c_str()); break;
    case 59: ConsolePrintf(GetFormat(59, "%s"), c.cmd.c_str()); break;
    case 60: ConsolePrintf(GetFormat(60, "%s"), c.cmd.c_str()); break;
    case 61: ConsolePrintf(GetFormat(61, "%s"), c.cmd.c_str()); break;
    case 68: ConsolePrintf(GetFormat(68, "%s"), c.cmd.c_str()); break;
    case 529: ConsolePrintf(GetFormat(529, "%s"), c.cmd.c_str()); break;
    case 807: ConsolePrintf(GetFormat(807, "%s"), c.cmd.c_str()); break;
    default: break;
    }
}

// True (after text 984) when a start-up file's line asks for what it may not do.
bool Refused(bool fromAutoexec, const CommandLine& c) {
    // Callers leave their command when this returns true. For a typed line it prints nothing and
    // returns false.
    if (fromAutoexec) ConsolePrintf(GetFormat(984, "%s"), c.cmd.c_str());
    return fromAutoexec;
}

// Posts a line as if the player had typed it.
void PostTypedLine(const char* line) {
    char* copy = CopyString(line);
    // The copy passes to the receiver of message 1324 when the call succeeds and is freed here
    // when it fails. The third argument is 0 for a typed line, where RunAutoexec passes 1.
    if (copy && !NotifyGame(1324, reinterpret_cast<WPARAM>(copy), 0, 0)) std::free(copy);
}

std::string Upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // accented letters can have in a signed char.
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

void TimeCommand() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[128];
    // The date's pattern comes from text 957, so each language can order the parts its own way,
    // though the names stay Spanish.
    FormatSpanishDate(date, sizeof date, GetText(957), local);
    ConsolePrintf(GetFormat(38, "%d%d%d%s"), local.tm_hour, local.tm_min, local.tm_sec, date);
}

// Without an argument it opens or closes the notes window, otherwise it adds a note stamped with
// date and time. The splitter has cut the note after its first word, so a longer note uses format
// 531, which takes both pieces.
void NoteCommand(const CommandLine& c) {
    if (c.arg1.empty()) {
        ToggleNotesWin();
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32], clock[32];
    FormatSpanishDate(date, sizeof date, "%d/%m/%Y", local);
    FormatSpanishDate(clock, sizeof clock, "%H:%M:%S", local);
    if (c.arg2.empty())
        AppendNote(GetFormat(530, "%s%s%s"), date, clock, c.arg1.c_str());
    else
        AppendNote(GetFormat(531, "%s%s%s%s"), date, clock, c.arg1.c_str(), c.arg2.c_str());
}

void FriendCommand(const CommandLine& c) {
    if (c.arg1.empty()) {
        SetClientBusy(5);
        return;
    }
    const DWORD id = FindPlayerIdByName(c.arg1.c_str());
    // Tested before the id, so a friend is reported as such even when the name lookup gives 0.
    if (IsFriend(c.arg1.c_str())) {
        ChatPrintf(0, GetFormat(73, "%c%s"), PlayerColourLetter(id), c.arg1.c_str());
        return;
    }
    // The test against 0 matters while OwnPlayerId is itself 0: an unknown name must then reach
    // the message below instead of passing for the player.
    if (id == OwnPlayerId && id != 0) return;
    if (!id) {
        ChatPrintf(0, GetFormat(72, "%c%s"), 'a', c.arg1.c_str());
        return;
    }
    SendAddFriend(id);
    ClientDebugLog("Sent ADDFRIENDPLAYER %s (%d)", c.arg1.c_str(), static_cast<int>(id));
}

// The gesture is aimed at the player unless a known name is given. An unknown name prints text
// 808, and the gesture is still sent with the player as target.
void GestureCommand(WORD animation, const CommandLine& c) {
    if (InFight()) {
        ConsolePrintf("%s", GetText(989));
        return;
    }
    DWORD target = OwnPlayerId;
    if (!c.arg1.empty()) {
        if (const DWORD id = FindPlayerIdByName(c.arg1.c_str())) {
            target = id;
            const NetPlayerRecord* record = GetNetPlayerRecord(id);
            // Turning needs the other player's entity, which may be absent, and is skipped when
            // the name is the player's own.
            if (record && record->entity && record->entity != ClientEntity) OrientToEntity(ClientEntity, record->entity);
        } else {
            ConsolePrintf(GetFormat(808, "%s"), c.arg1.c_str());
        }
    }
    SendRoomGesture(animation, target);
}

void ListIgnored() {
    if (IgnoreList.empty()) {
        ConsolePrintf("%s", GetText(988));
        return;
    }
    std::string line = GetText(816);
    for (std::size_t i = 0; i < IgnoreList.size(); ++i) {
        line += IgnoreList[i].nick;
        // Entries with flag 2 get text 817 in brackets. Two nicks A and B, the second with flag 2,
        // are listed as "A, B (text 817)." after the heading.
        if (IgnoreList[i].flag == 2) line += std::string(" (") + GetText(817) + ")";
        line += i + 1 < IgnoreList.size() ? ", " : ".";
    }
    ConsolePrintf("%s", line.c_str());
}

void HideCommand() {
    // Time of the last request sent, with 0 meaning none yet. Another is refused for 10 seconds
    // after it. The refusals in the chain do not touch it, so a failed attempt does not prolong
    // the wait. The unsigned difference also holds when the tick count wraps.
    static DWORD lastRequest = 0;
    const int field = GetHidingField();
    if (field == -1) {
        ChatPrintf(0, GetFormat(801, "%s"), Upper(GetGroupName()).c_str());
    } else if (field == 0) {
        ChatPrintf(0, "%s", GetText(802));
    } else if (!IsPlayerIdle()) {
        ChatPrintf(0, "%s", GetText(803));
    } else if (PlayerStateByte() == 25) {
        ChatPrintf(0, "Ya estás en un escondite...");
    } else if (lastRequest && GetTickCount() - lastRequest < 10000) {
        ChatPrintf(0, "%s", GetText(804));
    } else {
        lastRequest = GetTickCount();
        SendHideRequest();
        ChatPrintf(0, "%s", GetText(805));
    }
}

// Without an argument it shows the usage and the current state. The argument is read as a number,
// so 0 and any word that does not begin with a number turn the log off.
void DebugLogCommand(const CommandLine& c) {
    if (c.arg1.empty()) {
        Usage(68, c);
        ConsolePrintf(LogSwitches.enabled ? "#nDebugLog is #fON." : "#nDebugLog is #dOFF.");
    } else if (std::atoi(c.arg1.c_str()) == 0) {
        SetDebugLog(false);
        ConsolePrintf("#nDebugLog está #dOFF.");
    } else {
        SetDebugLog(true);
        ConsolePrintf("#nDebugLog está #fON.");
    }
}

// One argument shows the variable and two set it. The value is read by atoi, so a text without a
// leading number is stored as 0.
void VariableCommand(const CommandLine& c) {
    if (c.arg1.empty()) {
        Usage(60, c);
    } else if (c.arg2.empty()) {
        if (const ConsoleVariable* v = FindVariable(c.arg1.c_str()))
            ConsolePrint("#f%s #a%d", v->name.c_str(), static_cast<int>(v->value));
        else
            Usage(61, c);
    } else {
        SetVariable(c.arg1.c_str(), std::atoi(c.arg2.c_str()));
    }
}

void ListVariables(const CommandLine& c) {
    if (ConsoleVariables.empty()) {
        Usage(58, c);
        return;
    }
    ConsolePrintf("%s", GetText(57));
    for (const ConsoleVariable& v : ConsoleVariables) ConsolePrint("#f%s #a%d", v.name.c_str(), static_cast<int>(v.value));
}

void IntegrityCheck() {
    if (game_status != BRENMOOR) {
        ConsolePrintf("%s", GetText(985));
        return;
    }
    if (BackBlock) {
        FillRect(BackBlock->surface, 0, 0, 640, 480, Rgb16(8, 8, 8));
        SetFontColour(25, "Performing an integrity check...", Rgb16(252, 252, 252));
        PrintFontText(25, BackBlock, 0, 100, "Performing an integrity check...", 1, 1);
        // Presented at once, so the notice is on screen before the next regular frame is drawn.
        PresentFrame();
    }
    ZoneCheckIndex = 0;
    if (RoomInfoTable && RoomInfoCount > 0) {
        char line[64];
        std::snprintf(line, sizeof line, "/raw goto %u", static_cast<unsigned>(RoomInfoTable[0].mapId));
        // Asks for the first room of the table through the same path as a typed line. The log
        // entry below is written right after posting, not once the move has happened.
        PostTypedLine(line);
    }
    ClientDebugLog("DONE, NO CRUNCHIES");
}

void NetDebugLevelCommand(const CommandLine& c) {
    const int level = std::atoi(c.arg1.c_str());
    // The empty test is needed because atoi gives 0 for an empty argument, which would pass as a
    // valid level.
    if (!c.arg1.empty() && level >= 0 && level <= 3) {
        NetDebugLevel = static_cast<BYTE>(level);
        ConsolePrintf("#nZRNDebugLevel is now #r%d", level);
    } else {
        ConsolePrintf("Sintax: ZRNDebugLevel 0|1|2|3");
    }
}

// The index is the word's position in the language file, and the numbers grouped in one case are
// alternative words for one command. Inserting a line in that file shifts all later commands, so
// the numbers here and the files must change together.
void RunCommand(int index, const CommandLine& c, bool fromAutoexec) {
    const char* cmd = c.cmd.c_str();
    const char* arg1 = c.arg1.c_str();
    const char* arg2 = c.arg2.c_str();
    switch (index) {
    case 1: case 2:
        ConsolePrintf("%s", GetText(990));
        ConsolePrintf("%s", GetText(991));
        break;
    case 3: case 4:
        if (c.arg1.empty()) Usage(59, c);
        else SendChatLine((c.cmd + " " + c.Joined()).c_str());
        break;
    case 5: case 6:
        if (c.arg1.empty() || c.arg2.empty()) Usage(45, c);
        else SetAlias(arg1, arg2);
        break;
    case 7: case 8: ChatPrintf(0, "%s", c.Joined().c_str()); break;
    case 9: case 10:
        if (c.arg1.empty()) {
            ConsolePrintf(GetFormat(74, "%s%s"), cmd, cmd);
        } else {
            SendRoomText(c.Joined().c_str());
            ChatPrintf(0, GetFormat(75, "%s"), c.Joined().c_str());
            ChatLog(GetFormat(75, "%s"), c.Joined().c_str());
        }
        break;
    case 11: case 12:
        // The checks run in order: the needed object first, then the refusal for start-up files,
        // then the arguments. A start-up line without the object therefore gets text 806, not the
        // refusal.
        if (!HasInventoryObject(911, 918)) ConsolePrintf("%s", GetText(806));
        else if (Refused(fromAutoexec, c)) break;
        else if (c.arg1.empty() || c.arg2.empty()) ConsolePrintf(GetFormat(52, "%s%s"), cmd, cmd);
        else {
            SendPrivateMessage(arg1, arg2);
            ConsolePrintf(GetFormat(53, "%s%s"), arg1, arg2);
        }
        break;
    case 13: case 14:
        if (!HasInventoryObject(919, 919)) ConsolePrintf("%s", GetText(797));
        else if (Refused(fromAutoexec, c)) break;
        else if (c.arg1.empty()) Usage(46, c);
        else {
            SendServerChatText(arg1, arg2);
            if (c.arg2.empty()) ConsolePrintf(GetFormat(47, "%s"), arg1);
            else ConsolePrintf(GetFormat(48, "%s%s"), arg1, arg2);
        }
        break;
    case 15: case 16:
        if (c.arg1.empty()) Usage(49, c);
        else {
            SendGuildString(arg1, arg2);
            if (c.arg2.empty()) ConsolePrintf(GetFormat(50, "%s"), arg1);
            else ConsolePrintf(GetFormat(51, "%s%s"), arg1, arg2);
        }
        break;
    case 17: case 18:
        if (Refused(fromAutoexec, c)) break;
        if (c.arg1.empty()) Usage(54, c);
        else SendServerText(arg1);
        break;
    case 19: case 20:
        if (Refused(fromAutoexec, c)) break;
        if (c.arg1.empty()) Usage(55, c);
        else SendWhoisRequest(FindPlayerIdByName(arg1));
        break;
    case 21: case 22: QuitGame(); break;
    case 23: case 24:
        if (Refused(fromAutoexec, c)) break;
        if (c.arg1.empty()) Usage(43, c);
        else if (EqualsNoCase(arg1, "surname") && InFight())
            ChatPrintf(0, "No puedes ponerte el apellido durante una pelea.");
        else {
            SendRawCommand(c.Joined().c_str());
            ConsolePrintf("#rRawCommand> #n%s", Upper(c.Joined()).c_str());
        }
        break;
    case 25: case 26:
        // The key is written only if AccelKeySlot accepts the pair.
        if (c.arg1.empty() || c.arg2.empty()) Usage(56, c);
        else if (AccelKeySlot(arg1, arg2)) WriteAcceleratorKey(arg1, arg2);
        break;
    case 27: case 28: ListAcceleratorKeys(); break;
    case 29: case 30: TakeScreenshot(); break;
    case 31: case 32: TimeCommand(); break;
    case 33: case 34: FriendCommand(c); break;
    case 35: case 36:
        // With a name it starts following, without one it stops. The usage line appears when there
        // is nothing to stop.
        if (!c.arg1.empty()) StartFollowPlayer(arg1);
        else if (IsFollowingPlayer()) StopFollowPlayer();
        else Usage(529, c);
        break;
    case 37: case 38: case 39: JoinNearestActor(); break;
    case 40: case 41: NoteCommand(c); break;
    case 42: case 43: case 44: GestureCommand(50, c); break;
    case 45: case 46: GestureCommand(26, c); break;
    case 47: case 48: GestureCommand(52, c); break;
    case 49: case 50: case 51: GestureCommand(53, c); break;
    case 52: case 53:
        if (c.arg1.empty()) ConsolePrintf("%s", GetText(798));
        else if (!IsPlayerIgnored(arg1, false)) {
            AddIgnored(arg1, 1);
            ConsolePrintf(GetFormat(800, "%s"), arg1);
        } else {
            RemoveIgnored(arg1);
            ConsolePrintf(GetFormat(799, "%s"), arg1);
        }
        break;
    case 54: case 55:
        // AddIgnored overwrites the flag of a known nick, so an entry with flag 1 becomes one with
        // flag 2.
        AddIgnored(arg1, 2);
        ConsolePrintf(GetFormat(987, "%s"), arg1);
        break;
    case 56: case 57: ListIgnored(); break;
    case 58: case 59:
        if (c.arg1.empty()) Usage(807, c);
        else if (InFight()) ChatPrintf(0, "#dNo puedes ponerte el apellido durante una pelea.");
        else PostTypedLine(("/raw surname " + c.Joined()).c_str());
        break;
    case 60: case 61: HideCommand(); break;
    case 62: case 63:
        SaveIgnoreList({});
        // SaveIgnoreList reads the file back, which brings the old entries into memory if writing
        // failed. Clearing once more makes sure the list is empty for this session.
        FreeIgnoreList();
        ConsolePrintf("%s", GetText(986));
        break;
    case 64: case 65: case 66:
        if (!InFight()) ChatPrintf(0, "#dEste comando sólo funciona dentro de una pelea.");
        else if (CanRepeatTurn()) ResetTurnSelection();
        else ChatPrintf(0, "#dNo es posible REPETIR el turno ahora.");
        break;
    // From here the numbers have gaps: 67 to 74, 76, 79, 80 and 82 have no case and reach the
    // default.
    case 75: DebugLogCommand(c); break;
    case 77: VariableCommand(c); break;
    case 78: ListVariables(c); break;
    case 81: SetClientBusy(1); break;
    case 83: IntegrityCheck(); break;
    case 84: NetDebugLevelCommand(c); break;
    default: break;  // the reserved indices do nothing
    }
}

}  // namespace

// Returns 0 for text that does not start with a slash, which the caller can then treat as
// something other than a command. Any line with a slash returns 1, including one whose command is
// unknown.
int ExecuteConsoleCommand(const char* line, int fromAutoexec) {
    if (IsConsoleCommand(line) == 0) return 0;
    char text[kConsoleLineSize];
    // A line longer than the buffer is cut here, before it is split.
    std::snprintf(text, sizeof text, "%s", line);
    const CommandLine c = SplitCommand(text);
    const int index = FindConsoleCommand(c.cmd.c_str());
    // Echoes the command before running it, except for 5 to 8, the alias and local-print commands.
    if (index != 0 && (index < 5 || index > 8))
        ConsolePrint("#a> %s %s %s", c.cmd.c_str(), c.arg1.c_str(), c.arg2.c_str());
    // Numbers above 84 are words the file holds beyond the known commands, and are reported as
    // unknown like an unmatched word. The unused numbers below that pass through to RunCommand
    // silently.
    if (index == 0 || index > 84)
        ConsolePrintf(GetFormat(76, "%s"), c.cmd.c_str());
    else
        RunCommand(index, c, fromAutoexec != 0);
    return 1;
}

void RunAutoexec() {
    constexpr char kAutoexec[] = "DATA\\CONFIG\\autoexec.txt";
    ClientDebugLog("Executing autoexec.txt");
    // The start-up file is optional: if it is missing or empty, a log line is written and the game
    // goes on.
    if (CountTextLines(kAutoexec) == 0 || !OpenTextRead(kAutoexec)) {
        ClientDebugLog("#dWARNING #aDATA\\CONFIG\\AUTOEXEC.TXT no encontrado");
        return;
    }
    while (const char* text = ReadTextLine()) {
        char line[kTextLineSize];
        std::snprintf(line, sizeof line, "%s", text);
        WordList words;
        SplitWords(line, words);
        std::string joined;
        // Joins the words again with single blanks, because SplitCommand counts each blank as a
        // separator and extra ones would leave an argument empty.
        for (const std::string& w : words.words) {
            if (w.empty()) continue;
            if (!joined.empty()) joined += ' ';
            joined += w;
        }
        if (joined.empty()) continue;
        char* copy = CopyString(joined.c_str());
        // The 1 marks the line as coming from the start-up file, unlike the 0 of PostTypedLine. As
        // there, the copy is freed here only if it could not be handed over.
        if (copy && !NotifyGame(1324, reinterpret_cast<WPARAM>(copy), 1, 0)) std::free(copy);
    }
    CloseTextRead();
    ChatPrintf(0, "#f%s DATA\\CONFIG\\AUTOEXEC.TXT", GetText(992));
    ClientDebugLog("Autoexec.txt has been executed");
}

