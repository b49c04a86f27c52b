// The word-coded supplies texts: the loader and the writer of the editor tool.

#include "client/net/GameNetworkBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/String.h"
#include "client/services/log.h"
#include "client/services/textfile.h"
#include "platform/files.h"

// Keeps a table of texts coded as indexes into a shared dictionary of words, and writes such files
// from plain lines. LoadSuppliesTexts reads a file under a size limit and passes it to
// ParseSuppliesTexts, which bounds the word and text counts by the bytes left before it allocates.
// It sets SuppliesTextCount but returns the table, so its caller must store that in SuppliesTexts
// for FreeSuppliesTexts to release it. The tool side reads line pairs and encodes the second line
// of each; encoder and parser must agree on byte order and on the reversed dictionary.
char** SuppliesTexts = nullptr;
std::uint32_t SuppliesTextCount = 0;

namespace {

// A cursor over the file's bytes; a field past the end fails the whole read.
struct Cursor {
    const BYTE* data;
    std::size_t size;
    std::size_t pos = 0;
    bool ok = true;
    bool Take(std::size_t n) {
        // Comparing with size - pos cannot wrap, since pos never passes size. A failure sticks,
        // and later reads return 0 without moving.
        if (!ok || n > size - pos) return ok = false;
        pos += n;
        return true;
    }
    // Little-endian, up to 4 bytes: 34 12 read as two bytes gives 0x1234. Take has already moved
    // pos, hence the step back by bytes.
    DWORD U(int bytes) {
        if (!Take(static_cast<std::size_t>(bytes))) return 0;
        DWORD v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | data[pos - bytes + i];
        return v;
    }
    std::size_t Remaining() const { return size - pos; }
};

void Put(std::vector<BYTE>& out, DWORD v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

}  // namespace

// File order: a 4-byte word count, the words with a length byte and two bytes per character, a
// 2-byte text count, then for each text a 2-byte word count and 4-byte indexes. On Ok and BadIndex
// the caller owns the table and frees it with FreeSuppliesTextTable; otherwise texts stays null.
SuppliesTextsResult ParseSuppliesTexts(const BYTE* data, std::size_t size, char*** texts, DWORD* count) {
    *texts = nullptr;
    *count = 0;
    Cursor in{data, data ? size : 0};
    const DWORD words = in.U(4);
    // Every word takes at least its length byte: a count the file cannot hold is refused before allocating.
    if (!in.ok || words > in.Remaining()) return SuppliesTextsResult::Short;
    std::vector<std::string> dictionary(words);
    for (DWORD k = 0; k < words && in.ok; ++k) {
        const BYTE length = static_cast<BYTE>(in.U(1));
        // The file holds the dictionary backwards: of 3 words, the first one read gets index 2.
        std::string& word = dictionary[words - 1 - k];
        // Only the low byte of each 16-bit character counts, which undoes the writer's sign
        // extension: 0xffe4 becomes 0xe4.
        for (BYTE c = 0; c < length && in.ok; ++c) word.push_back(static_cast<char>(in.U(2) & 0xff));
    }
    const WORD textCount = static_cast<WORD>(in.U(2));
    // Every text takes at least its word count.
    if (!in.ok || std::size_t{textCount} * 2 > in.Remaining()) return SuppliesTextsResult::Short;
    std::vector<std::string> built(textCount);
    std::size_t total = 0;
    SuppliesTextsResult result = SuppliesTextsResult::Ok;
    for (std::string& text : built) {
        const WORD wordCount = static_cast<WORD>(in.U(2));
        if (!in.ok || std::size_t{wordCount} * 4 > in.Remaining()) return SuppliesTextsResult::Short;
        bool bad = false;
        for (WORD w = 0; w < wordCount; ++w) {
            const DWORD index = in.U(4);
            if (index >= words) {
                // The remaining indexes are still read, so the cursor ends up at the start of the
                // next text.
                bad = true;
                continue;
            }
            // An empty word still gets its blank, so "a", "" and "b" restore the two blanks
            // between a and b.
            if (w) text.push_back(' ');
            text += dictionary[index];
        }
        if (bad) {
            // A text naming a word the dictionary lacks is dropped, not guessed.
            text.clear();
            result = SuppliesTextsResult::BadIndex;
        }
        total += text.size() + 1;
        // A 4-byte index can stand for a word of 255 characters, so the file's size alone is a
        // poor bound for the output.
        if (total > kMaxSuppliesTextBytes) return SuppliesTextsResult::TooLarge;
    }
    auto** out = new char*[textCount ? textCount : 1]();
    // Every text a heap text, the empty one too.
    for (WORD i = 0; i < textCount; ++i)
        out[i] = StrDupN(built[i].c_str(), std::max(1, static_cast<int>(built[i].size())));
    *texts = out;
    *count = textCount;
    return result;
}

void FreeSuppliesTextTable(char** texts, DWORD count) {
    if (!texts) return;
    for (DWORD i = 0; i < count; ++i) StrFree(&texts[i]);
    delete[] texts;
}

char** LoadSuppliesTexts(const char* path) {
    FILE* file = path ? GameFileOpen(path, "rb") : nullptr;
    if (!file) AbortGame("ERROR", "Can't read %s", path ? path : "");
    std::vector<BYTE> bytes;
    BYTE chunk[4096];
    std::size_t got = 0;
    // Reading stops once the limit is passed, so an oversized file is refused below without being
    // held whole.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() <= kMaxSuppliesFileBytes)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    if (bytes.size() > kMaxSuppliesFileBytes) AbortGame("ERROR", "Can't read %s", path);
    char** texts = nullptr;
    DWORD count = 0;
    switch (ParseSuppliesTexts(bytes.data(), bytes.size(), &texts, &count)) {
        case SuppliesTextsResult::Ok: break;
        case SuppliesTextsResult::BadIndex:
            ClientDebugLog("#dWARNING #aSome texts of %s name words it lacks: left empty", path);
            break;
        case SuppliesTextsResult::Short:
        case SuppliesTextsResult::TooLarge: AbortGame("ERROR", "Can't read %s", path);
    }
    SuppliesTextCount = count;
    return texts;
}

void FreeSuppliesTexts() {
    FreeSuppliesTextTable(SuppliesTexts, SuppliesTextCount);
    SuppliesTexts = nullptr;
    SuppliesTextCount = 0;
}

namespace {

enum class WordCoding { Ok, LongWord, ManyWords, ManyLines };

// One text per line, the dictionary made with the tool's search and append.
WordCoding EncodeWordCoded(const std::vector<std::string>& lines, std::vector<BYTE>* out) {
    out->clear();
    if (lines.size() > 0xffff) return WordCoding::ManyLines;
    std::vector<std::string> dictionary;
    std::vector<std::vector<DWORD>> indexes;
    for (const std::string& line : lines) {
        // Added before the empty check, so that every line has its text and the numbering matches
        // the lines.
        std::vector<DWORD>& list = indexes.emplace_back();
        std::size_t start = 0;
        if (line.empty()) continue;  // a text of no words
        // Split at every single blank: two blanks in a row give an empty word.
        for (;;) {
            const std::size_t end = line.find(' ', start);
            const std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (word.size() > 255) return WordCoding::LongWord;
            if (list.size() >= kMaxWordsPerLine) return WordCoding::ManyWords;
            if (!CryptText_SearchWord(word.c_str(), dictionary)) CryptText_AddWord(dictionary, word.c_str());
            // The first equal entry: the search above guarantees there is one.
            list.push_back(static_cast<DWORD>(std::find(dictionary.begin(), dictionary.end(), word) - dictionary.begin()));
            // A line ending in a blank gets one more, empty word.
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    // Nothing is written before all limits have passed, so a failed call leaves out empty. The
    // single line "a b a" gives the indexes 0 1 0 and 26 bytes: 4 for the word count, 6 for b and
    // a, 2 for the text count and 14 for the text.
    Put(*out, static_cast<DWORD>(dictionary.size()), 4);
    for (auto word = dictionary.rbegin(); word != dictionary.rend(); ++word) {
        Put(*out, static_cast<DWORD>(word->size()), 1);
        // Each character widened with its sign, as the tool always wrote them.
        for (char c : *word) Put(*out, static_cast<WORD>(static_cast<std::int16_t>(static_cast<signed char>(c))), 2);
    }
    Put(*out, static_cast<DWORD>(lines.size()), 2);
    for (const std::vector<DWORD>& list : indexes) {
        Put(*out, static_cast<DWORD>(list.size()), 2);
        for (DWORD index : list) Put(*out, index, 4);
    }
    return WordCoding::Ok;
}

}  // namespace

bool BuildWordCodedFile(const std::vector<std::string>& lines, std::vector<BYTE>* out) {
    return EncodeWordCoded(lines, out) == WordCoding::Ok;
}

// ---- The editor tool ----

CryptTextPairs CryptText_ReadWords(const char* fileName) {
    CryptTextPairs pairs;
    // The source is a file of the editor's folder: a name that leaves it reads nothing.
    const std::string path = std::string("EDITOR\\INFO\\LANGUAGES\\") + (fileName ? fileName : "");
    const bool inside = IsGameFolderName(fileName);
    if (!inside) ClientDebugLog("#dERROR #aCryptText_ReadWords(): bad file name");
    const int lineCount = inside ? CountTextLines(path.c_str()) : 0;
    if (lineCount > 0 && OpenTextRead(path.c_str())) {
        bool second = false;
        for (const char* line; (line = ReadTextLine()) != nullptr;) {
            if (!*line) continue;
            std::string copy = line;
            WordList words;
            // SplitWords gets a writable buffer, so it works on a copy and the line itself is
            // stored untouched.
            SplitWords(copy.data(), words);
            if (words.words.empty()) continue;
            (second ? pairs.second : pairs.first).emplace_back(line);
            // Only stored lines flip the side; blank ones between the halves of a pair do not
            // matter.
            second = !second;
        }
        CloseTextRead();
    }
    // Also reached for a refused name, an unreadable file or a file with a single text line.
    if (pairs.second.empty()) AbortGame("ERROR", "Empty file!");
    return pairs;
}

bool CryptText_SearchWord(const char* word, const std::vector<std::string>& dictionary) {
    if (!word) AbortGame("ERROR", "CryptText_SearchWord(), NULL word");
    return std::find(dictionary.begin(), dictionary.end(), word) != dictionary.end();
}

// Adds without looking for duplicates; EncodeWordCoded searches first.
void CryptText_AddWord(std::vector<std::string>& dictionary, const char* word) { dictionary.emplace_back(word ? word : ""); }

void CryptText_CreateFile(const CryptTextPairs& pairs, const char* outputPath) {
    std::vector<BYTE> bytes;
    switch (EncodeWordCoded(pairs.second, &bytes)) {
    case WordCoding::Ok: break;
    case WordCoding::LongWord: AbortGame("ERROR", "Some word on file has more than 255 chars");
    case WordCoding::ManyWords:
        AbortGame("ERROR", "Some line on file has more than %u words", static_cast<unsigned>(kMaxWordsPerLine));
    case WordCoding::ManyLines: AbortGame("ERROR", "Too many texts on file");
    }
    HANDLE file = outputPath ? OpenFile(outputPath, GENERIC_WRITE, true) : nullptr;
    if (!file) AbortGame("ERROR", "CryptText_CreateFile(), Can't create output file");
    const bool written = WriteFileBytes(file, static_cast<std::uint32_t>(bytes.size()), bytes.data());
    // Closed before the result is checked, so that a failed write does not leave the handle open.
    CloseFile(file);
    if (!written) AbortGame("ERROR", "CryptText_CreateFile(), Can't create output file");
    ClientDebugLog("Created crypt-text file %s", outputPath);
}
