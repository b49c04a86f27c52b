// Language texts.

#include "client/services/kernelvornhal.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "client/services/log.h"
#include "client/services/textfile.h"

char LanguageCode[32] = "ES";
TextTable LanMessages;


namespace {

constexpr char kVoidText[] = "<VOID>";

// ---- Language file ------------------------------------------------------------------

std::unique_ptr<char[]> CopyText(const char* text, std::size_t length) {
    // The length excludes the terminator, so the copy takes one byte more and the source needs no
    // terminator of its own.
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    return copy;
}

// The id between "[" and "]" read as atoi does (blanks, a sign, the leading
// digits), without overflowing: false when there is no digit at all.
bool ParseTextId(const std::string& digits, long& id) {
    std::size_t i = 0;
    while (i < digits.size() && std::isspace(static_cast<unsigned char>(digits[i]))) ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    // Only the leading digits count: "12abc" gives 12, while "abc" or a lone sign is refused and
    // id stays untouched.
    if (i >= digits.size() || !std::isdigit(static_cast<unsigned char>(digits[i]))) return false;
    long value = 0;
    for (; i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i])); ++i)
        value = std::min(value * 10 + (digits[i] - '0'), static_cast<long>(INT_MAX));
    id = negative ? -value : value;
    return true;
}

// Reads the rest of a line after its first character into line, at most
// kLanTextMax + 16 bytes (the rest is dropped). False at the end of the file
// with nothing read.
bool ReadLineRest(PFSTREAM* stream, std::string& line, bool& cut) {
    line.clear();
    cut = false;
    for (;;) {
        const int c = PFGetc(stream);
        if (c < 0) return true;  // an unterminated last line is kept
        if (c == '\n') return true;
        // The 16 spare bytes leave room for the id, the bracket and a carriage return beside a
        // text of full length. Further bytes are still consumed, so the next read starts on a new
        // line.
        if (line.size() < kLanTextMax + 16)
            line += static_cast<char>(c);
        else
            cut = true;
    }
}

// Expects the line's first character to be consumed already and not to be the line feed; otherwise
// it would swallow the following line too.
void SkipLine(PFSTREAM* stream) {
    for (int c = PFGetc(stream); c >= 0 && c != '\n'; c = PFGetc(stream)) {
    }
}

// ---- Conversions --------------------------------------------------------------------

// The kinds of argument a printf format takes, one letter each: 'i' int, 'l'
// long, 'q' long long, 's' text, 'f' double, 'p' pointer. False for formats no
// caller may pass: %n, positional arguments, unknown or unfinished conversions.
bool ArgumentKinds(const char* format, std::string& kinds) {
    // Walks the format once and adds a letter for each argument consumed, so "%-*d %s" gives
    // "iis". After a false return kinds may hold a partial list and must not be used.
    kinds.clear();
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        // Steps over a width or precision, either digits or a star. Only the star returns true,
        // because it takes an int argument of its own ahead of the converted value.
        auto number = [&p](bool allowStar) {
            if (allowStar && *p == '*') {
                ++p;
                return true;
            }
            while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
            return false;
        };
        if (number(true)) kinds += 'i';
        // Digits followed by '$' are an argument position, as in "%1$s", which would break the
        // left-to-right order the letters stand for.
        if (*p == '$') return false;
        if (*p == '.') {
            ++p;
            if (number(true)) kinds += 'i';
        }
        int longs = 0;
        bool shortInt = false;
        while (*p == 'l' || *p == 'h') {
            if (*p == 'l') ++longs;
            else shortInt = true;
            ++p;
        }
        // The format ended inside a conversion. Leaving here also keeps the loop's own increment
        // from stepping past the terminator.
        if (!*p) return false;
        const char conversion = *p;
        if (std::strchr("diouxXc", conversion)) {
            // An 'h' changes nothing here, since short and char arguments are promoted to int when
            // passed: "%hd" gives 'i', "%ld" 'l' and "%lld" 'q'.
            kinds += longs == 0 ? 'i' : longs == 1 ? 'l' : 'q';
        } else if (std::strchr("fFeEgGaA", conversion)) {
            if (shortInt || longs > 1) return false;
            kinds += 'f';
        } else if (conversion == 's' || conversion == 'p') {
            if (shortInt || longs) return false;
            kinds += conversion;
        } else {
            return false;  // %n, %S, %Z, %I64, %L... and stray letters
        }
    }
    return true;
}

// Ids whose mismatch was logged, so a text drawn every frame logs once.
std::vector<bool> MismatchLogged;

}  // namespace

// ---- Language texts -----------------------------------------------------------------------

void LoadLanguage() {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "DATA\\CONFIG\\LANGUAGES\\%s_Lan_Messages.txt", LanguageCode);
    LoadLanMessages(path, LanMessages, kLanMessageCount);
}

int LoadLanMessages(const char* path, TextTable& table, int count) {
    if (count < 1) return 0;
    PFSTREAM* stream = PackSet.Open(path, "rb");
    if (!stream) {
        char message[MAX_PATH + 32];
        std::snprintf(message, sizeof message, "Can't load <%s>", path);
        AbortGame("ERROR", "%s", message);
    }
    // The result follows the last text stored, not the highest id: a file ending with id 40
    // returns 41, and one that stores nothing returns 1.
    long duplicate = 0, last = 0;
    const bool ok = ReadLanMessages(stream, table, count, &duplicate, &last);
    PFClose(stream);
    if (!ok) {
        char message[MAX_PATH + 64];
        std::snprintf(message, sizeof message, "Duplicated TextID [%ld] at <%s>", duplicate, path);
        AbortGame("ERROR", "%s", message);
    }
    return static_cast<int>((last & 0xFFFF) + 1);
}

bool ReadLanMessages(PFSTREAM* stream, TextTable& table, int count, long* duplicate, long* last) {
    table.clear();
    if (count < 1) return true;
    table.resize(static_cast<std::size_t>(count));
    // Slot 0 is filled before reading, so a "[0]" line with a text meets an occupied slot and is
    // reported as a duplicate.
    table[0] = CopyText(kVoidText, sizeof kVoidText - 1);
    std::string line;
    // Each turn starts at the first character of a line. An empty line has already been consumed
    // whole by that read, so SkipLine must not run for it.
    for (int c = PFGetc(stream); c >= 0; c = PFGetc(stream)) {
        if (c != '[') {
            if (c != '\n') SkipLine(stream);
            continue;
        }
        bool cut = false;
        ReadLineRest(stream, line, cut);
        // The carriage return goes before the length test below, so "[5]" with a CR LF ending
        // counts as having no text and its slot stays null.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t close = line.find(']');
        if (close == std::string::npos || close + 1 >= line.size()) continue;
        long id = 0;
        if (!ParseTextId(line.substr(0, close), id)) {
            LogPrintf("\nLanguage file: no text id in [%s]", line.substr(0, close).c_str());
            continue;
        }
        if (id < 0 || id >= count) continue;
        if (table[static_cast<std::size_t>(id)]) {
            // Stops at once, leaving in the table the texts read so far; LoadLanMessages then ends
            // the game with this id in its message.
            if (duplicate) *duplicate = id;
            return false;
        }
        // For "[12]Hola" the line holds "12]Hola": close is 2, the size 7, and the length 7 - 2 -
        // 1 = 4.
        const std::size_t length = std::min(line.size() - close - 1, static_cast<std::size_t>(kLanTextMax));
        // Two cuts are possible: cut tells that ReadLineRest dropped bytes, the comparison that
        // the text itself exceeds kLanTextMax.
        if (cut || length < line.size() - close - 1) LogPrintf("\nLanguage text [%ld] cut to %d bytes", id, kLanTextMax);
        table[static_cast<std::size_t>(id)] = CopyText(line.c_str() + close + 1, length);
        if (last) *last = id;
    }
    return true;
}

// The pointer belongs to the table or to a constant, so callers must not free it, nor keep it once
// the table is reloaded or freed.
const char* GetText(int id) {
    if (LanMessages.empty()) return kVoidText;
    if (id >= 0 && id < static_cast<int>(LanMessages.size()) && LanMessages[static_cast<std::size_t>(id)])
        return LanMessages[static_cast<std::size_t>(id)].get();
    // FreeLanMessages empties slot 0 as well while the table keeps its size, hence the last
    // fallback to the constant.
    return LanMessages[0] ? LanMessages[0].get() : kVoidText;
}

bool SameConversions(const char* format, const char* conversions) {
    if (!format || !conversions) return false;
    std::string a, b;
    // Only argument kinds and their order are compared, not widths or wording: "%5.2f of %i"
    // matches "%f %d", as both give "fi".
    return ArgumentKinds(format, a) && ArgumentKinds(conversions, b) && a == b;
}

const char* GetFormat(int id, const char* conversions) {
    const char* text = GetText(id);
    if (SameConversions(text, conversions)) return text;
    std::string kinds;
    // With no usable template either, the returned text contains no conversion and so reads no
    // arguments.
    if (!conversions || !ArgumentKinds(conversions, kinds)) return kVoidText;
    if (id >= 0 && id < kLanMessageCount) {
        // Sizes the flags on the first mismatch; later calls find the same size and keep the flags
        // already set.
        MismatchLogged.resize(kLanMessageCount);
        if (!MismatchLogged[static_cast<std::size_t>(id)]) {
            MismatchLogged[static_cast<std::size_t>(id)] = true;
            LogPrintf("\nLanguage text [%d] does not take the arguments \"%s\"", id, conversions);
        }
    }
    return conversions;
}

const char* GetAmountFormat(int id, const char* conversions) {
    static std::string widened;
    widened.clear();
    // Copies the chosen format while rewriting its whole-number conversions: "%-5d" becomes
    // "%-5llu" and "%lx" becomes "%llx". Flags and digits are kept, and old length letters are
    // dropped before the new ones go in.
    for (const char* p = GetFormat(id, conversions); *p; ++p) {
        widened += *p;
        if (*p != '%') continue;
        if (*++p == '%') {
            widened += '%';
            continue;
        }
        while (*p && std::strchr("-+ #0'.123456789", *p)) widened += *p++;
        while (*p == 'h' || *p == 'l') ++p;
        if (!*p) break;
        if (std::strchr("diuc", *p)) widened += "llu";
        else if (std::strchr("oxX", *p)) (widened += "ll") += *p;
        else widened += *p;
    }
    return widened.c_str();
}

int FindTextId(const char* text, const TextTable& table, int count) {
    if (!text) return 0;
    // The smaller of count and the table's size bounds the search, so an empty table gives 0. Slot
    // 0 is left out because 0 means not found; among equal texts the lowest id wins.
    const int n = std::min(count, static_cast<int>(table.size()));
    for (int id = 1; id < n; ++id)
        if (table[static_cast<std::size_t>(id)] && EqualsNoCase(table[static_cast<std::size_t>(id)].get(), text))
            return id;
    return 0;
}

void FreeLanMessages() {
    for (auto& text : LanMessages) text.reset();
}
