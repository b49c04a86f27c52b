// The sample game folder's language files against the code that uses them:
// every text id the client asks for has a text, and every text takes exactly
// the printf arguments its callers pass.
//
// kTextUses is the table of every id the client uses with the conversions its
// callers pass ("" for a text never used as a format). Code asks for a text
// with GetText(<number>) or, for a format, GetFormat(<number>, "<conversions>");
// the test reads the client's sources for those calls, so a new id fails here
// until it has a line in this table and a text in ES_Lan_Messages.txt.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "client/services/kernelvornhal.h"
#include "client/services/textfile.h"
#include "client_fixture.h"
#include "platform/cp1252.h"

namespace {

struct TextUse {
    int id;
    const char* conversions;  // the arguments its callers pass; null: a strftime date format
};

// Ids of start-up and aborts, the loading screen, depth copies, the menus and
// login, the login connection, the character choice and generator, options, the
// game connection, rooms, windows and the console. Where one text is used with
// arguments by one caller and alone by another, the one without passes it as
// "%s" (for example AbortGame(GetText(6), "%s", GetText(115))).
const TextUse kTextUses[] = {
    {1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, ""}, {9, ""}, {10, ""},
    {12, ""}, {13, ""}, {14, "%s"}, {15, ""}, {16, ""}, {17, ""}, {18, ""}, {19, ""}, {20, ""},
    {21, ""}, {22, ""}, {24, ""}, {28, ""}, {30, ""},
    // console: usage texts take the command word
    {31, ""}, {32, ""}, {33, ""}, {34, ""}, {35, ""}, {36, ""}, {37, ""},
    {38, "%d%d%d%s"},  // hours, minutes, seconds, the date of text 957
    {43, "%s"}, {44, ""}, {45, "%s"}, {46, "%s"}, {47, "%s"}, {48, "%s%s"}, {49, "%s"}, {50, "%s"},
    {51, "%s%s"}, {52, "%s%s"}, {53, "%s%s"}, {54, "%s"}, {55, "%s"}, {56, "%s"}, {57, ""}, {58, "%s"},
    {59, "%s"}, {60, "%s"}, {61, "%s"}, {68, "%s"},
    {72, "%c%s"}, {73, "%c%s"},  // chat colour letter, nick
    {74, "%s%s"}, {75, "%s"}, {76, "%s"},
    {95, ""}, {96, ""}, {97, ""}, {98, ""}, {99, ""}, {101, ""}, {102, ""}, {111, ""}, {112, ""}, {113, ""}, {114, ""}, {115, "%s"}, {116, "%s"}, {117, "%s"}, {118, "%s%s"}, {119, "%s"},
    {138, ""}, {139, ""}, {140, "%d"}, {141, ""}, {143, ""},
    {144, "%d"}, {145, "%d"}, {146, "%d"}, {147, "%d"}, {148, "%d%c"},  // where a door leads
    {153, ""}, {154, "%d"}, {155, ""},
    {156, ""}, {160, ""}, {162, ""}, {163, ""}, {166, ""}, {167, "%s"}, {168, "%s"}, {169, "%s"},
    {170, "%s"}, {171, "%d%s"}, {180, ""},
    // rooms
    {181, "%s%s"}, {182, "%s"}, {183, "%s"}, {184, "%s"}, {185, "%c%s"}, {186, "%c%s%d%c%s"},
    {187, "%c%s%s"}, {188, "%s"}, {189, "%s"}, {190, "%c"}, {191, ""}, {200, ""}, {201, ""}, {203, ""},
    {264, "%d%s"}, {265, "%d%c"}, {266, ""}, {267, "%s"},
    // generator and character choice
    {278, ""}, {279, ""}, {281, ""}, {282, ""}, {283, ""}, {284, ""}, {285, "%s"}, {286, ""},
    {287, ""}, {288, ""}, {289, ""}, {290, ""}, {291, ""}, {292, ""},
    // game connection
    {379, ""}, {381, ""}, {382, ""}, {383, ""}, {384, ""}, {385, "%s%s"}, {386, "%s%s"}, {387, "%s"},
    {388, "%s%s"}, {389, "%s"}, {464, ""}, {465, ""}, {466, ""}, {467, ""}, {475, ""}, {527, "%s"}, {528, ""},
    {530, "%s%s%s"},    // date, time, note
    {531, "%s%s%s%s"},  // date, time, note in two words
    {529, "%s"}, {533, ""}, {534, ""}, {541, "%s"}, {542, ""}, {543, ""}, {549, "%s%s"}, {550, "%s%s"}, {551, "%s%s"}, {552, "%s%s"}, {553, "%s%s"},
    {554, "%s%s"}, {555, "%s%s"}, {556, "%s%s"}, {557, "%s%s"}, {558, "%s%s"}, {561, ""}, {562, ""}, {564, ""}, {566, ""}, {567, ""}, {568, ""}, {572, ""},
    {615, ""}, {616, ""}, {617, ""}, {618, ""}, {619, ""}, {620, ""},
    {636, ""}, {637, ""}, {638, ""}, {639, ""}, {640, ""}, {641, ""}, {642, ""},
    {653, ""}, {654, ""}, {655, ""}, {656, ""}, {657, ""}, {658, ""}, {659, ""}, {660, ""}, {661, ""},
    {662, ""}, {663, ""}, {664, ""}, {665, ""}, {666, ""}, {667, ""}, {668, ""}, {669, ""}, {670, ""},
    {671, ""}, {672, ""}, {673, ""}, {674, ""}, {675, ""}, {676, ""}, {677, ""}, {678, ""}, {679, ""},
    {680, ""}, {681, ""}, {682, ""}, {683, ""}, {684, ""}, {685, ""}, {686, ""}, {687, ""}, {688, ""},
    {689, ""}, {690, ""}, {691, ""},
    // options: captions and list values
    {692, ""}, {693, ""}, {694, ""}, {695, ""}, {696, ""}, {697, ""}, {698, ""}, {699, ""}, {700, ""},
    {701, ""}, {702, ""}, {703, ""}, {704, ""}, {705, ""}, {706, ""}, {707, ""}, {708, ""}, {709, ""},
    {710, ""}, {711, ""}, {712, ""}, {713, ""}, {714, ""}, {715, ""}, {716, ""}, {717, ""},
    {724, ""}, {725, "%s"}, {726, ""}, {727, ""},
    {756, ""}, {757, ""},  // file names of the notes and the chat log
    {795, ""}, {796, ""}, {797, ""}, {798, ""}, {799, "%s"}, {800, "%s"}, {801, "%s"}, {802, ""},
    {803, ""}, {804, ""}, {805, ""}, {806, ""}, {807, "%s"}, {808, "%s"}, {816, ""}, {817, ""},
    {845, ""}, {846, ""}, {847, "%s"}, {848, "%s"}, {894, "%s%s"}, {895, "%s"}, {896, "%s"}, {897, ""}, {898, "%s"},
    {899, "%c%s"}, {900, ""}, {901, ""}, {902, "%s%d"}, {903, "%s"}, {904, "%s"}, {905, "%s%d"},
    {906, ""}, {907, ""}, {946, "%s%d"}, {947, ""}, {948, ""}, {949, ""}, {950, ""}, {951, "%s"}, {952, ""},
    {954, "%s%s%s"},  // server, date, time
    {955, ""}, {956, ""},
    {957, nullptr},  // the date format of the chat log and the time command
    {958, ""}, {959, ""}, {961, ""}, {962, ""}, {963, ""}, {964, ""}, {968, ""}, {969, ""}, {970, ""},
    {971, ""}, {972, "%s"}, {973, ""}, {974, ""}, {975, ""}, {976, "%s"}, {977, ""}, {978, ""}, {979, ""},
    {980, ""},
    {981, "%s%d%s%d%s"}, {982, "%s%d%s"}, {983, "%s%d%s"},  // nick, hours and minutes with their plural endings
    {984, "%s"}, {985, ""}, {986, ""}, {987, "%s"}, {988, ""}, {989, ""}, {990, ""}, {991, ""},
    {992, ""}, {1010, ""}, {1011, "%d"}, {1012, ""}, {1016, ""}, {1037, ""}, {1038, "%d"}, {1039, ""}, {1044, ""}, {1045, ""},
    {1046, ""}, {1047, ""}, {1050, ""}, {1080, ""}, {1081, ""}, {1107, "%s"}, {1108, ""},
    // social and economy: agenda, activities, bet, clan, bank, supplies
    {258, ""}, {390, "%c%s"}, {391, "%c%s"}, {392, "%c%s"}, {393, "%c%s"}, {394, "%c%s"}, {396, ""},
    {397, "%d%s"}, {398, "%d%d%s"}, {400, "%d%s"}, {402, "%d%d%s"}, {405, ""}, {406, ""}, {411, ""},
    {412, ""}, {413, "%s"}, {414, "%s"}, {415, "%s"}, {416, "%s"}, {417, "%s"}, {419, "%s"}, {420, "%s"},
    {421, "%d"}, {422, "%s"}, {423, "%d%s"}, {424, "%s%d"}, {425, "%s%s"}, {426, "%s%d%s"}, {432, ""},
    {433, ""}, {435, "%s"}, {436, "%s"}, {437, "%s%d"}, {438, "%s"}, {439, "%s"}, {440, ""}, {441, "%s"},
    {442, "%s%s"}, {443, "%s"}, {444, "%s%s"}, {445, "%s%s"}, {446, "%s"}, {447, ""}, {448, "%s"}, {449, ""},
    {450, "%s"}, {451, ""}, {452, "%s"}, {453, "%s"}, {454, ""}, {455, "%s"}, {456, ""}, {457, "%s"},
    {538, ""}, {539, ""}, {851, ""}, {852, ""}, {853, ""}, {854, ""}, {855, ""}, {856, "%d%s"}, {857, "%d%s"},
    {858, "%s"}, {860, ""}, {861, ""}, {862, ""}, {863, ""}, {865, "%d%s"}, {867, "%s"}, {869, "%d%s"},
    {870, ""}, {871, ""}, {872, ""}, {873, ""}, {874, "%s"}, {877, "%s"}, {878, "%d%s"}, {879, "%s"},
    {880, "%d"}, {881, ""}, {884, ""}, {885, ""}, {886, ""}, {887, ""}, {888, ""}, {889, ""}, {890, ""},
    {891, ""}, {892, "%s"}, {893, "%s"}, {960, ""}, {965, ""},
    // actions on a target: refusals, supplies (name and reason), loot
    {309, "%s"}, {310, ""}, {312, ""}, {313, "%s"}, {315, ""}, {512, "%s"}, {535, ""}, {833, ""}, {834, ""},
    {835, ""}, {836, "%s%s"}, {837, ""}, {838, ""}, {839, "%s%s"}, {840, ""}, {841, ""}, {842, ""}, {953, ""},
    {967, ""},  // a supplies text past the table
    // the loot window
    {778, ""}, {779, ""}, {780, ""},
    // objects: class and kind names, use, wearing
    {204, "%s"}, {205, "%s"}, {206, "%s"}, {209, ""}, {210, ""}, {211, ""}, {212, ""}, {213, ""}, {214, ""},
    {215, ""}, {216, ""}, {217, ""}, {218, ""}, {219, ""}, {221, ""}, {222, ""}, {223, ""}, {224, ""}, {225, ""},
    {226, ""}, {227, ""}, {228, ""}, {229, ""}, {230, ""}, {260, "%d"}, {263, "%s"}, {573, ""}, {574, ""},
    {575, ""}, {587, ""}, {589, ""}, {740, ""}, {741, ""}, {742, ""}, {743, ""}, {744, ""}, {745, ""}, {746, ""},
    {747, ""}, {748, ""}, {749, ""}, {750, ""}, {751, ""}, {752, ""}, {753, ""}, {754, ""}, {755, ""}, {781, ""},
    {782, ""}, {908, "%s"}, {909, "%s%s"}, {910, "%s%s"}, {911, "%s"}, {912, "%s"}, {913, "%s"}, {914, "%s"},
    {915, "%d%s"}, {916, "%d%s"}, {917, "%s%d"}, {918, "%d%s%d"}, {919, "%s"}, {920, ""}, {921, ""}, {922, ""},
    // an object's description
    {791, ""}, {792, ""}, {793, ""}, {794, ""}, {1024, ""}, {1025, ""}, {1026, ""}, {1027, "%d"}, {1028, ""},
    {1029, ""}, {1030, ""}, {1031, ""}, {1032, ""}, {1033, ""}, {1034, ""}, {1035, ""}, {1036, ""},
    // game windows: amounts, list lines, equipment
    {77, "%d"}, {78, "%d"}, {79, ""}, {80, ""}, {81, ""}, {82, ""}, {83, ""}, {84, ""}, {86, ""}, {87, ""},
    {88, ""}, {89, ""}, {90, ""}, {93, "%s"}, {94, ""}, {103, ""}, {591, ""}, {592, ""}, {729, ""}, {730, ""},
    {731, ""}, {732, ""}, {733, ""}, {734, ""}, {735, ""}, {736, ""}, {737, ""}, {739, ""}, {809, "%d"},
    {810, "%s"}, {811, "%d%s"}, {818, "%d"}, {819, "%s"}, {820, "%d%s"}, {1040, "%s%s%s"}, {1041, ""},
    {1049, "%s"},
    // the HUD bar, its menus, the side panel's tabs and the empty save slot
    {254, ""}, {643, ""}, {644, ""}, {645, ""}, {646, ""}, {647, ""}, {648, ""}, {649, ""}, {650, ""}, {651, ""},
    {652, ""}, {790, ""}, {1088, ""}, {1089, ""},
    // the world interface: hover texts of actors, level differences, examine
    // lines, refusals and the movement warnings
    {120, "%s"}, {121, "%s"}, {122, "%s"}, {123, "%s"}, {124, "%s"}, {125, "%s"}, {126, "%s"}, {127, "%s"},
    {128, "%s"}, {129, ""}, {130, ""}, {132, ""}, {369, ""}, {370, ""}, {371, ""}, {372, ""}, {373, ""},
    {374, ""}, {375, ""}, {376, ""}, {377, ""}, {502, ""}, {503, ""}, {504, ""}, {505, ""}, {506, ""},
    {507, ""}, {537, "%s"}, {843, ""}, {844, ""}, {1013, ""}, {1014, ""}, {1015, ""},
    // the agenda window: its titles, chat modes, filters and column tips
    {255, ""}, {785, ""}, {786, ""}, {787, ""}, {788, ""}, {789, ""}, {939, ""},
    {1064, ""}, {1065, ""}, {1066, ""}, {1067, ""}, {1068, ""}, {1069, ""}, {1070, ""}, {1071, ""},
    {1072, ""}, {1073, ""}, {1074, ""}, {1075, ""}, {1076, ""}, {1077, ""}, {1078, ""}, {1079, ""},
    // the slide-out panels' hover texts and slots, the character sheet and the inventory rows
    {476, ""}, {477, ""}, {478, ""}, {479, ""}, {480, ""}, {481, ""}, {482, ""}, {483, ""}, {484, ""},
    {485, ""}, {486, ""}, {487, ""}, {488, ""}, {489, ""}, {490, ""}, {491, ""}, {492, ""}, {493, ""},
    {261, ""}, {940, ""}, {941, ""}, {1023, ""},
    // the hot-zone window: its title, the full-zone notes and the team buttons;
    // whois answers, following and the timed actions
    {104, ""}, {105, ""}, {106, ""}, {107, ""}, {108, ""}, {508, ""}, {509, ""},
    {273, "%s"}, {274, ""}, {569, "%c%s"}, {570, "%c%s"}, {571, "%c%s"}, {942, ""},
    {943, "%c%c%s%s%s%s%c%s%s"},  // colour letter, mark, name, class, ending, nickname, colour, level, equipment
    {944, "%c%c%s%s%s%s"},        // colour letter, mark, name, class, level, equipment
    {945, ""},
    // the shop and supply windows and the quest and combining answers
    {243, ""}, {859, "%s"}, {864, "%s"}, {866, "%s%s"}, {868, "%s%d%s"}, {875, "%s"}, {876, "%d%s"},
    {923, ""}, {924, ""}, {925, ""}, {937, ""}, {938, ""}, {1020, ""}, {1021, ""}, {1022, ""},
    {1084, ""}, {1085, ""}, {1110, ""}, {1111, ""}, {1115, ""},
    // the trade, bet and bank windows: captions, view buttons, the bank's refusals and moves
    {1112, ""}, {1113, ""}, {1114, ""}, {783, ""}, {784, ""}, {1017, ""}, {1018, ""}, {1086, ""},
    {1087, ""}, {926, ""}, {927, ""}, {928, ""}, {929, ""}, {930, ""}, {237, ""}, {474, ""},
    {236, "%u"}, {238, "%s"}, {239, "%u%s"}, {240, "%u"}, {241, "%s"}, {242, "%u%s"}, {268, "%s"}, {473, "%u%s"},
    {931, "%u"}, {932, "%s"}, {933, "%u%s"}, {934, "%u"}, {935, "%s"}, {936, "%u%s"}, {1019, "%s"},
    // the clan windows: questions (a name each), titles, labels, the rules and the fee refusal;
    // the level-up window
    {245, "%s"}, {246, ""}, {247, "%s"}, {248, ""}, {249, "%s"}, {250, ""}, {251, "%s"}, {252, ""}, {253, ""},
    {1054, ""}, {1055, ""}, {1056, ""}, {1057, ""}, {1058, ""}, {1059, ""}, {1060, ""}, {1061, ""},
    {1090, ""}, {1091, ""}, {1092, ""}, {1093, ""}, {1094, ""}, {1095, ""}, {1096, ""}, {1097, ""}, {1098, ""},
    {1099, ""}, {1100, ""}, {1101, ""}, {1102, ""}, {1103, ""}, {1104, ""}, {1105, ""}, {1106, ""},
    {777, ""}, {821, ""}, {832, ""}, {1082, ""}, {1083, "%d%d"}, {1109, ""},
    // fights: the turns and the HUD, the narration of the blows, the loot and experience
    {316, ""}, {317, "%s"}, {318, ""}, {319, "%s"}, {320, "%s"}, {321, ""}, {322, "%s"}, {323, "%s%s%s%s%d"},
    {324, "%s%s%s%s"}, {325, ""}, {326, ""}, {327, "%s%s%s%s%d"}, {328, ""}, {329, "%s%s%s%s"}, {331, "%s%s%s%s%d"},
    {332, "%s%s%s%s"}, {333, ""}, {334, ""}, {335, "%s%s%s%s%d"}, {336, "%s%s%s%s"}, {338, "%s%s%s%s%s%d"},
    {339, "%s%s%s%s%s"}, {340, ""}, {341, "%s%s%s%s%s%d"}, {342, "%s%s%s%s%s"}, {344, ""}, {345, "%s"}, {347, ""},
    {349, "%s"}, {350, ""}, {351, ""}, {355, ""}, {356, ""}, {357, ""}, {358, "%d"}, {359, "%d"}, {360, ""},
    {361, ""}, {458, "%d"}, {459, "%d"}, {460, "%d"}, {461, ""}, {462, "%d"}, {463, ""}, {469, "%s"},
    {470, "%c%s%s"}, {471, ""}, {472, ""}, {499, ""}, {500, "%s"}, {621, ""}, {622, ""}, {623, ""}, {624, ""},
    {625, ""}, {626, ""}, {627, ""}, {628, "%s%s%s%s%d"}, {629, ""}, {630, "%s%s%s%s%s%d"}, {631, ""}, {632, ""},
    {633, ""}, {634, ""}, {635, ""}, {722, ""}, {723, ""}, {765, ""}, {767, ""}, {768, ""}, {769, ""}, {770, ""},
    {771, ""}, {772, ""}, {773, ""}, {774, ""}, {775, ""}, {776, ""}, {812, ""}, {813, "%s"}, {814, "%s"},
    {815, "%s"}, {822, "%s%d%s"}, {823, "%s%s%d%s"}, {824, "%s%d%s"}, {825, "%s%d%s"}, {826, "%s%s%d%s"},
    {827, "%s%s%d%s"}, {828, "%s%s%d%s"}, {829, "%s%s%d%s"}, {830, "%s%s%s%d%s"}, {831, "%s%s%s%d%s"}, {993, "%s%s"},
    {994, "%s"}, {995, ""}, {996, "%s"}, {997, "%s"}, {998, "%s"}, {999, "%s"}, {1000, "%s%d"}, {1001, "%s"},
    {1002, "%s"}, {1003, "%d"}, {1004, "%d"}, {1005, "%s%s"}, {1006, "%s%s"}, {1007, "%s%s"}, {1008, "%s%s"},
    {1009, "%s%d"}, {1053, ""},
    // the card table: join requests, seating, leaving
    {294, ""}, {295, ""}, {296, ""}, {298, "%s"}, {299, ""}, {300, ""}, {301, ""}, {302, ""}, {303, ""},
    {304, ""}, {305, ""}, {306, ""}, {307, ""},
    // the card felt: the value of the coins under the pointer
    {293, "%d"},
    // combat: the thefts and the head markers' lines
    {364, "%s%s"}, {365, "%d%s%s"}, {366, "%s"}, {367, "%s"}, {368, "%s"},
    {758, ""}, {759, ""}, {760, ""}, {761, ""}, {762, ""}, {763, ""}, {764, ""}, {766, ""},
};

// Directives the client's own date formatting writes (Spanish names made by the
// client itself, whatever locales the machine has).
bool IsDateFormat(const char* text) {
    for (const char* p = std::strchr(text, '%'); p; p = std::strchr(p + 2, '%'))
        if (!p[1] || !std::strchr("aAbBdmyYHMS%", p[1])) return false;
    return true;
}

std::filesystem::path SourceRoot() {
    const char* tests = std::getenv("BRENMOOR_TEST_DATA");
    return std::filesystem::path(tests ? tests : "tests").parent_path();
}

std::string ReadHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Windows-1252 form of a UTF-8 text; false for a character Windows-1252 has not.
bool ToCp1252(const std::string& utf8, std::string& out) {
    bool exact = true;
    out = plat::Utf8ToCp1252(utf8, &exact);
    return exact;
}

class SampleTextsTest : public ClientFolderTest {
protected:
    // Loads the sample folder's language file as the client would read it.
    void LoadSample() {
        const std::string utf8 = ReadHost(SourceRoot() / "tools/sample-game/texts/ES_Lan_Messages.txt");
        ASSERT_FALSE(utf8.empty());
        std::string bytes;
        ASSERT_TRUE(ToCp1252(utf8, bytes)) << "every character must exist in Windows-1252";
        LoadTexts(bytes);
    }
};

TEST_F(SampleTextsTest, EveryTextTakesTheArgumentsItsCallersPass) {
    LoadSample();
    for (const TextUse& use : kTextUses) {
        const char* text = GetText(use.id);
        ASSERT_STRNE(text, "<VOID>") << "no text for id " << use.id << " in ES_Lan_Messages.txt";
        if (use.conversions)
            EXPECT_TRUE(SameConversions(text, use.conversions))
                << "text " << use.id << " \"" << text << "\" must take exactly \"" << use.conversions << '"';
        else
            EXPECT_TRUE(IsDateFormat(text)) << "text " << use.id << " is a date format";
    }
}

// The notices of a refused login name its reason (0 and 1 a wrong account or
// password, 2 already connected, 3 server full, 4 files out of date).
TEST_F(SampleTextsTest, RefusalNoticesSayWhy) {
    LoadSample();
    const struct {
        int id;
        const char* word;
    } cases[] = {{906, "contrase"}, {564, "conectada"}, {907, "lleno"}, {566, "actualiz"}};
    for (const auto& c : cases)
        EXPECT_NE(std::string(GetText(c.id)).find(c.word), std::string::npos) << c.id << ": " << GetText(c.id);
}

// The amount window's labels say which way the objects go: mode 2 takes out
// of the bank (731) or a container (732, also a give list's object taken
// back), mode 3 puts into the bank (733) or a container (734); a purchase's
// price names coins for any price, of one unit (77) as of several (78).
TEST_F(SampleTextsTest, TheAmountWindowsLabelsSayWhichWayTheObjectsGo) {
    LoadSample();
    const struct {
        int id;
        const char* word;
    } cases[] = {{731, "Sacar del banco"}, {732, "Sacar"}, {733, "Guardar en el banco"},
                 {734, "Guardar"}, {77, "monedas"}, {78, "monedas"}};
    for (const auto& c : cases)
        EXPECT_NE(std::string(GetText(c.id)).find(c.word), std::string::npos) << c.id << ": " << GetText(c.id);
}

TEST_F(SampleTextsTest, EveryIdTheCodeAsksForIsInTheTable) {
    std::map<int, const char*> table;
    for (const TextUse& use : kTextUses) table[use.id] = use.conversions;
    const std::regex plain(R"(GetText\(\s*(\d+)\s*\))");
    const std::regex format(R"(GetFormat\(\s*(\d+)\s*,\s*"([^"]*)\"\s*\))");
    int calls = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceRoot() / "client")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string source = ReadHost(entry.path());
        const std::string file = entry.path().filename().string();
        for (std::sregex_iterator m(source.begin(), source.end(), plain), end; m != end; ++m, ++calls) {
            const int id = std::stoi((*m)[1]);
            EXPECT_TRUE(table.count(id)) << file << " asks for text " << id
                                         << ": add it to kTextUses and to ES_Lan_Messages.txt";
        }
        for (std::sregex_iterator m(source.begin(), source.end(), format), end; m != end; ++m, ++calls) {
            const int id = std::stoi((*m)[1]);
            const std::string conversions = (*m)[2];
            auto it = table.find(id);
            if (it == table.end() || !it->second) {
                ADD_FAILURE() << file << " formats text " << id << ": add it to kTextUses and to ES_Lan_Messages.txt";
                continue;
            }
            EXPECT_TRUE(SameConversions(it->second, conversions.c_str()))
                << file << " passes \"" << conversions << "\" to text " << id << ", the table says \"" << it->second
                << '"';
        }
    }
    EXPECT_GT(calls, 0) << "no calls found: are the sources at " << SourceRoot() << "?";
}

TEST(SampleConsoleTest, TheCommandWordsFillEveryIndexOnce) {
    const std::string utf8 = ReadHost(SourceRoot() / "tools/sample-game/texts/ES_Lan_Console.txt");
    std::string bytes;
    ASSERT_TRUE(ToCp1252(utf8, bytes));
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        WordList list;
        SplitWords(line.data(), list);
        if (!list.words.empty()) words.push_back(list.words[0]);
    }
    ASSERT_EQ(words.size(), 84u) << "one command word for each index 1..84";
    std::set<std::string> unique(words.begin(), words.end());
    EXPECT_EQ(unique.size(), words.size()) << "a repeated word hides its later index";
    for (const std::string& w : words) EXPECT_EQ(w[0], '/') << w;
    EXPECT_TRUE(words[22] == "/raw" || words[23] == "/raw") << "the client posts \"/raw\" lines itself";
}

}  // namespace
