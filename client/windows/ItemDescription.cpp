// The description box of an object: labelled lines in two columns over a
// translucent frame, drawn on the back buffer in every frame the pointer
// stays on the object.

#include "client/windows/ItemDescription.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Orvane/Video.h"
#include "client/windows/GameObjectTypes.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/HudPanels.h"
#include "client/windows/WornEquipment.h"
#include "platform/byteorder.h"

namespace {

// Works out and paints the description box of one object type. DescribeItem finds the record,
// FillBox writes the lines through Fill, and Measure counts them and keeps the widest label, value
// and single text, so the size is known before anything is drawn. Then the frame and the lines go
// onto BackBlock. All of this lives in a Box on the stack and is worked out afresh in each call;
// only ItemDescriptionDrawn outlasts it, as a record of the place.
constexpr int kLineSize = 256;  // 255 characters and the NUL
constexpr int kLineHeight = 11;
constexpr int kFixedLines = 10, kModifierLine = 8;
// Byte offsets into ClientCharacter. The skills are 16-bit values, so skill 3 is read at 216.
constexpr std::size_t kClassAt = 64, kSexAt = 41, kSkillsAt = 210;
constexpr WORD kNoSkillUse = 65535;
constexpr int kClasses = 10;

// A kSplit line is cut at its first blank, so a label has to be a single word; a second word would
// land in the value column.
enum Kind { kNone, kSingle, kSplit };

struct Line {
    Kind kind = kNone;
    char text[kLineSize] = {};
    int split = 0;  // the label's length; the value starts after the blank
};

struct Box {
    Line fixed[kFixedLines];
    // FillModifier takes the next slot without a test, so this array must be as long as the
    // modifiers of a record.
    Line modifiers[kObjectModifierSlots];
    int modifierCount = 0;
    int lines = 0;
    int widestSingle = 0, widestLabel = 0, widestValue = 0;
};

int Width(const std::string& text) { return GetTextWidth(20, text.c_str()); }

// A line that is filled adds to the box; an empty one (no short name, no
// class name) is not drawn and takes no room.
void Measure(Box& box, Line& line) {
    if (!line.text[0]) {
        line.kind = kNone;
        return;
    }
    ++box.lines;
    const char* blank = line.kind == kSplit ? std::strchr(line.text, ' ') : nullptr;
    if (line.kind == kSplit && blank) {
        // A text such as "Weight 0.7" gets split 6, the label "Weight" and the value "0.7".
        line.split = static_cast<int>(blank - line.text);
        box.widestLabel = std::max(box.widestLabel, Width(std::string(line.text, static_cast<std::size_t>(blank - line.text))));
        box.widestValue = std::max(box.widestValue, Width(blank + 1));
    } else if (line.kind == kSplit) {
        // Without a blank the whole text is the label, and split equals its length, which tells
        // PrintSplit that there is no value.
        line.split = static_cast<int>(std::strlen(line.text));
        box.widestLabel = std::max(box.widestLabel, Width(line.text));
    } else {
        box.widestSingle = std::max(box.widestSingle, Width(line.text));
    }
}

void Fill(Box& box, Line& line, Kind kind, const char* format, ...) __attribute__((format(printf, 4, 5)));
void Fill(Box& box, Line& line, Kind kind, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters before it is measured, so the box fits what is really
    // drawn.
    std::vsnprintf(line.text, sizeof line.text, format, args);
    va_end(args);
    line.kind = kind;
    Measure(box, line);
}

// Lower case with the first letter upper-cased.
std::string Capitalised(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// 5 reads +5, -3 reads -3, and 0 has no sign.
std::string Signed(std::int32_t v) { return (v > 0 ? "+" : "") + std::to_string(v); }

void FillModifier(Box& box, const ObjectModifier& m) {
    Line& line = box.modifiers[box.modifierCount++];
    const std::string v = Signed(static_cast<std::int32_t>(m.amount));
    // The amount is read as signed: 0xFFFFFFFE counts as -2.
    const auto value = static_cast<int>(static_cast<std::int32_t>(m.amount));
    const unsigned cls = ClientCharacter[kClassAt];
    // Kinds from 100 up are skills counted from 0 (103 is skill 3); lower ones are stats counted
    // from 1 (kind 1 is stat 0).
    if (m.kind >= 100) {
        const unsigned skill = m.kind - 100u;
        const std::string name = Capitalised(skill < SkillNames.size() ? SkillNames[skill].c_str() : "");
        const bool known = cls < ClassTable.size() && skill < ClassTable[cls].skills.size();
        const int mine = skill < kSkillCount ? plat::LoadU16(ClientCharacter + kSkillsAt + 2 * skill) : 0;
        // The sum is shown only for a skill the player's class can use and in which the player has
        // points; otherwise text 1034 takes its place.
        if (!known || ClassTable[cls].skills[skill].first == kNoSkillUse || mine == 0)
            Fill(box, line, kSplit, "%s %s %s %s", GetText(1033), v.c_str(), name.c_str(), GetText(1034));
        else
            Fill(box, line, kSplit, "%s %s %s (%d + %d)", GetText(1033), v.c_str(), name.c_str(), mine, value);
    } else {
        const unsigned stat = m.kind - 1u;
        const std::string name = Capitalised(stat < StatNames.size() ? StatNames[stat].c_str() : "");
        Fill(box, line, kSplit, "%s %s %s (%d + %d)", GetText(1033), v.c_str(), name.c_str(),
             GetPlayerStat(static_cast<BYTE>(stat)), value);
    }
}

void FillClasses(Box& box, WORD mask) {
    // All ten class bits set: one text stands for the whole list.
    if ((mask & 0x3FF) == 0x3FF) return Fill(box, box.fixed[9], kSplit, "%s", GetText(1036));
    std::string text = std::string(GetText(1035)) + " ";
    // Each class has the bit of its number: mask 5 lists classes 0 and 2, by the first three
    // letters of their names.
    for (int c = 0; c < kClasses; ++c)
        if (mask >> c & 1) text += std::string(ClassName(c, ClientCharacter[kSexAt])).substr(0, 3) + " ";
    // Drops the last blank. Even a mask without classes leaves the one after text 1035, so the
    // string is not empty here.
    text.pop_back();
    Fill(box, box.fixed[9], kSplit, "%s", text.c_str());
}

bool HasKindLine(BYTE c) { return (c >= 1 && c <= 4) || c == 7 || (c >= 10 && c <= 16); }
bool IsArmour(BYTE c) { return c >= 10 && c <= 16; }

void FillBox(Box& box, WORD id, const ObjectInfoEntry& r) {
    const BYTE c = r.objectClass;
    Fill(box, box.fixed[0], kSingle, "%s", GetObjectShortName(id));
    const std::string className = GetWeaponName(id);
    if (r.requiredLevel > 1)
        Fill(box, box.fixed[1], kSplit, "%s %d (%s)", GetText(1024), r.requiredLevel, className.c_str());
    else
        Fill(box, box.fixed[1], kSingle, "%s", className.c_str());
    const BYTE flags = r.flags & 3;
    // Of the two low bits, 1 alone picks text 792, 2 alone 794 and both 793.
    if (flags) Fill(box, box.fixed[2], kSingle, "%s", GetText(flags == 3 ? 793 : flags == 1 ? 792 : 794));
    if (r.byte36) {
        // Light objects weigh tenths: 7 reads 0.7 and 15 reads 1.5.
        if ((r.flags & 4) || c == 3 || c == 5)
            Fill(box, box.fixed[3], kSplit, "%s %d.%d", GetText(217), r.byte36 / 10, r.byte36 % 10);
        else
            Fill(box, box.fixed[3], kSplit, "%s %d", GetText(217), r.byte36);
    }
    if (HasKindLine(c)) {
        const auto modifier = static_cast<std::int32_t>(r.value);
        const std::string kind = Capitalised(GetObjectKindName(id));
        Fill(box, box.fixed[4], kSplit, modifier > 0 ? "%s %s +%d" : "%s %s %d", GetText(1025), kind.c_str(),
             static_cast<int>(modifier));
    }
    if (c == 1 || c == 2) Fill(box, box.fixed[5], kSplit, "%s %d", GetText(1026), r.actionCost);
    if ((c == 1 || IsArmour(c)) && r.value40) Fill(box, box.fixed[6], kSplit, GetFormat(1027, "%d"), r.value40);
    // Class 2 always names its companion object, class 1 only when byte44 is 1; the other classes
    // reach the armour test.
    if ((c == 1 && r.byte44 == 1) || c == 2) {
        const std::string companion = GetObjectShortName(r.ammunitionId);
        Fill(box, box.fixed[7], kSplit, "%s %s", GetText(c == 1 ? 1028 : 1029), companion.c_str());
    } else if (IsArmour(c) && r.byte44 >= 1 && r.byte44 <= 3) {
        // byte44 from 1 to 3 picks texts 1030 to 1032.
        Fill(box, box.fixed[7], kSingle, "%s", GetText(1029 + r.byte44));
    }
    // An empty first slot skips them all, so a record's modifiers must start at slot 0; later gaps
    // are passed over.
    if (r.modifiers[0].kind)
        for (const ObjectModifier& m : r.modifiers)
            if (m.kind) FillModifier(box, m);
    FillClasses(box, r.allowedClasses);
}

void Print(int font, int x, int y, const char* text) {
    UseFontOwnColours(font, text);
    PrintFontText(font, BackBlock, x, y, text, 1, 0);
}

// The label at the text's x, the value at the value column.
void PrintSplit(const Line& line, int x, int valueX, int y, bool label) {
    const std::string text = line.text;
    if (label) Print(20, x, y, text.substr(0, line.split).c_str());
    // Skips the blank itself. With split at the text's end there is no value to print.
    if (static_cast<std::size_t>(line.split) < text.size()) Print(22, valueX, y, text.c_str() + line.split + 1);
}

}  // namespace

ItemDescriptionPlace ItemDescriptionDrawn = {};

void DescribeItem(WORD objectId, int x, int y, BYTE) {
    if (objectId == 0) {
        ClientDebugLog("FUCK FUCK FUCK");
        OpenConsole();
        return;
    }
    // Stands in for an id without a record. Its zeros switch off the detail lines, which leaves
    // the names and the class line.
    static const ObjectInfoEntry kNoRecord{};
    const ObjectInfoEntry* found = FindObjectTypeInList(objectId);
    const ObjectInfoEntry& r = found ? *found : kNoRecord;
    if (r.objectClass == 6 || !BackBlock) return;
    // The default place is to the right of the 135 wide inventory panel: a bar 40 high gives 135,
    // 230.
    if (x == 0 && y == 0) {
        x = 135;
        y = HudPanelHeight(1) + 190;
    }
    Box box;
    FillBox(box, objectId, r);
    const int labelColumn = box.widestLabel + 7;
    // With a widest single of 90, label of 40 and value of 60, the two columns need 107, so the
    // box is 117 wide and values start 47 after the labels. Eight lines make it 98 high.
    const int width = std::max(box.widestSingle, box.widestLabel + box.widestValue + 7) + 10;
    const int height = kLineHeight * box.lines + 10;
    DrawFrame(x, y, width, height, 0, 0, 0, 64, 3);
    ItemDescriptionDrawn = {objectId, x, y, width, height, 1};
    DrawRect(BackBlock->surface, x, y, x + width - 1, y + height - 1, Rgb16(250, 250, 250));
    const int textX = x + 5, valueX = textX + labelColumn;
    int textY = y + 2;
    for (int i = 0; i < kFixedLines; ++i) {
        if (i == kModifierLine) {
            // Only the first modifier prints its label, so the repeated word shows once above the
            // column.
            for (int m = 0; m < box.modifierCount; ++m, textY += kLineHeight)
                PrintSplit(box.modifiers[m], textX, valueX, textY, m == 0);
            continue;
        }
        const Line& line = box.fixed[i];
        // Passes over the lines Measure did not count, so that the rows drawn match the height
        // worked out above.
        if (line.kind == kNone || !line.text[0]) continue;
        if (i == 0 || i == 2) Print(18, textX, textY, line.text);
        else if (line.kind == kSplit) PrintSplit(line, textX, valueX, textY, true);
        else Print(20, textX, textY, line.text);
        textY += kLineHeight;
    }
}
