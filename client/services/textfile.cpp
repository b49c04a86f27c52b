// The shared text reader, the word splitter and the file-handle wrappers.

#include "client/services/textfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>

#include "Orvane/Login.h"

namespace {

// ---- Text lines ------------------------------------------------------------------

// Reads one line as a Windows text-mode fgets of kTextLineSize bytes would: CR LF
// arrives as LF, a line longer than the buffer arrives in pieces. False at the
// end of the file with nothing read.
bool ReadLinePiece(FILE* file, char (&out)[kTextLineSize]) {
    int n = 0;
    // One byte is kept back for the NUL, so a 3000-character line arrives as a piece of 2047
    // characters and then one of 953 plus its LF.
    while (n < kTextLineSize - 1) {
        int c = std::fgetc(file);
        if (c == EOF) break;
        if (c == '\r') {
            // A CR is dropped only when LF follows it directly. Any other byte looked at goes back
            // to the stream, so "a\rb" keeps its CR and loses nothing.
            const int next = std::fgetc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        out[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    out[n] = '\0';
    // A blank line still stores its LF, so zero bytes mean that the first fgetc already gave EOF.
    return n > 0;
}

// State of the one shared reader: line receives the raw piece, and result a copy without its LF.
// ReadTextLine hands out one or the other.
struct TextReader {
    FILE* file = nullptr;
    char line[kTextLineSize] = {};
    char result[kTextLineSize] = {};
} Reader;

HANDLE Writer = nullptr;

// ---- Handles ----------------------------------------------------------------------

// A file being written under a temporary name until it is closed.
struct PendingFile {
    std::string temporary, name;
    // Set by WriteFileBytes and read by CloseFile, which then drops the temporary file instead of
    // renaming it.
    bool failed = false;
};
// Keyed by the open handle. An entry must go when its handle is closed, because the system may
// give the same value to another file later.
std::map<HANDLE, PendingFile> Pending;

// Puts a finished temporary file in the place of its target in one rename.
bool ReplaceWith(const PendingFile& p) {
    std::string from, to;
    if (!plat::ResolveGamePath(p.temporary.c_str(), from) ||
        !plat::ResolveGamePath(p.name.c_str(), to, plat::Resolve::Create))
        return false;
    // A POSIX rename replaces an existing target, so the old contents stay under the name until
    // the new ones are there.
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    plat::NoteGamePathChanged(from);
    plat::NoteGamePathChanged(to);
    return true;
}

bool Valid(HANDLE file) { return file && file != INVALID_HANDLE_VALUE; }

char CountedBuffer[2048];
char NameBuffer[MAX_PATH * 2];

}  // namespace

int CountTextLines(const char* name) {
    // Opens a file of its own instead of the shared Reader, so counting does not disturb a read in
    // progress.
    FILE* file = GameFileOpen(name, "r");
    if (!file) return 0;
    char piece[kTextLineSize];
    int count = 0;
    while (ReadLinePiece(file, piece)) ++count;
    std::fclose(file);
    return count;
}

bool OpenTextRead(const char* name) {
    CloseTextRead();
    Reader.file = GameFileOpen(name, "r");
    return Reader.file != nullptr;
}

const char* ReadTextLine() {
    if (!Reader.file) return nullptr;
    if (!ReadLinePiece(Reader.file, Reader.line)) {
        // Closing at the end lets a caller loop until null without closing; further calls stop at
        // the test above.
        CloseTextRead();
        return nullptr;
    }
    const std::size_t length = std::strlen(Reader.line);
    // A piece of an overlong line, or a last line without a line end, has no LF and is returned as
    // it is. A blank line has length 1 and gives an empty text, not null, so it does not end a
    // caller's loop.
    if (length > 0 && Reader.line[length - 1] == '\n') {
        std::memcpy(Reader.result, Reader.line, length - 1);
        Reader.result[length - 1] = '\0';
        return Reader.result;
    }
    return Reader.line;
}

void CloseTextRead() {
    if (Reader.file) std::fclose(Reader.file);
    Reader.file = nullptr;
}

bool OpenTextWrite(const char* name) {
    CloseTextWrite();
    Writer = OpenFile(name, GENERIC_WRITE, true);
    return Writer != nullptr;
}

bool WriteTextLine(const char* text) {
    if (!Writer || !text) return false;
    // The text goes out without its NUL. If either write fails, the pending file is marked and
    // closing it keeps the old file.
    return WriteFileBytes(Writer, static_cast<std::uint32_t>(std::strlen(text)), text) &&
           WriteFileBytes(Writer, 2, "\r\n");
}

void CloseTextWrite() {
    CloseFile(Writer);
    Writer = nullptr;
}

// ---- Words ------------------------------------------------------------------------------

void SplitWords(char* line, WordList& list) {
    // Cleared before the null test, so words of an earlier line do not stay in the list.
    list.words.clear();
    if (!line) return;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto comment = [](const char* p) { return p[0] == '/' && p[1] == '/'; };
    char* p = line;
    while (blank(*p)) ++p;
    if (!*p || comment(p)) return;
    // The scan below stops at this character and not at the NUL, which is what puts it into the
    // last word: "ab " gives the one word "ab ", while "ab  " with two blanks gives "ab".
    char* const last = line + std::strlen(line) - 1;
    for (;;) {
        char* const start = p;
        while (p != last && !blank(*p)) ++p;
        if (p == last) {
            list.words.emplace_back(start, last + 1);
            return;
        }
        *p = '\0';
        list.words.emplace_back(start);
        ++p;
        while (blank(*p)) ++p;
        // Tested only where a word would begin, so "a//b" stays one word and "a //b" gives just
        // "a". It also catches p standing on the NUL past last, from where the scan would run out
        // of the line.
        if (!*p || comment(p)) return;
    }
}

void FreeWords(WordList& list) { list.words.clear(); }

// ---- File names --------------------------------------------------------------------------

const char* MakeFileName(const char* folder, const char* name, const char* extension) {
    if (!folder) folder = "";
    if (!name) name = "";
    if (!extension) extension = "";
    const char* dot = std::strrchr(name, '.');
    // Only the part after the last dot counts: with extension "bmp", "a.BMP" is used as it is and
    // "a.b" becomes "a.b.bmp".
    if (dot && strcasecmp(dot + 1, extension) == 0)
        std::snprintf(NameBuffer, sizeof NameBuffer, "%s%s", folder, name);
    else
        std::snprintf(NameBuffer, sizeof NameBuffer, "%s%s.%s", folder, name, extension);
    return NameBuffer;
}

std::string FileNameOfPath(const char* path) {
    if (!path) return {};
    const char* slash = std::strrchr(path, '\\');
    if (!slash || slash == path) return path;
    return slash + 1;
}

// ---- Handles ---------------------------------------------------------------------------------

HANDLE OpenFile(const char* name, DWORD access, bool create) {
    if (!name || !*name) return nullptr;
    // Write access without create skips the temporary file: the existing file is opened and
    // changed in place.
    if ((access & GENERIC_WRITE) && create) {
        PendingFile pending{std::string(name) + ".new", name};
        HANDLE file = CreateFileA(pending.temporary.c_str(), access, 0, nullptr, CREATE_ALWAYS,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE) return nullptr;
        Pending[file] = std::move(pending);
        return file;
    }
    HANDLE file = CreateFileA(name, access, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

bool WriteFileBytes(HANDLE file, std::uint32_t n, const void* data) {
    if (!Valid(file)) return false;
    DWORD done = 0;
    const bool ok = WriteFile(file, data, n, &done, nullptr) && done == n;
    if (!ok) {
        auto it = Pending.find(file);
        // The mark stays even if later writes work, since the file already has a gap or a short
        // end.
        if (it != Pending.end()) it->second.failed = true;
    }
    return ok;
}

std::uint8_t* ReadFileBytes(HANDLE file, std::uint32_t n, std::uint8_t* buffer) {
    if (!Valid(file)) return nullptr;
    std::uint8_t* target = buffer;
    if (!target) {
        // A count from a file may claim more than the file holds: never allocate for it.
        const std::uint32_t position = TellFile(file);
        const std::uint32_t size = GetFileSizeOf(file);
        // The position is compared first because the unsigned subtraction would otherwise wrap.
        // With size 100 and position 90, n may be at most 10.
        if (position > size || n > size - position) return nullptr;
        target = new std::uint8_t[n ? n : 1];
    }
    DWORD done = 0;
    if (!ReadFile(file, target, n, &done, nullptr) || done != n) {
        // Frees just the buffer made here; the caller's own buffer stays and may be partly filled.
        if (!buffer) delete[] target;
        return nullptr;
    }
    return target;
}

void CloseFile(HANDLE file) {
    if (!Valid(file)) return;
    CloseHandle(file);
    auto it = Pending.find(file);
    if (it == Pending.end()) return;
    const PendingFile pending = std::move(it->second);
    Pending.erase(it);
    // A marked file skips the rename altogether, so an incomplete temporary does not replace the
    // target.
    if (pending.failed || !ReplaceWith(pending)) {
        LogPrintf("\nCould not write <%s>; the old file stays", pending.name.c_str());
        DeleteFileA(pending.temporary.c_str());
    }
}

std::uint32_t WriteCountedString(HANDLE file, const char* text) {
    if (!text) {
        // Null and empty texts stay distinct in the file: null is the single byte 0, empty is the
        // byte 1 and a NUL.
        const std::uint8_t none = 0;
        return WriteFileBytes(file, 1, &none) ? 1 : 0;
    }
    const std::size_t length = std::min(std::strlen(text), kCountedStringMax);
    std::uint8_t bytes[kCountedStringMax + 2];
    // "abc" is stored as 4, a, b, c, 0 and returns 5. The cut at 254 keeps the length byte at 255
    // or less.
    bytes[0] = static_cast<std::uint8_t>(length + 1);
    std::memcpy(bytes + 1, text, length);
    bytes[length + 1] = 0;
    const auto total = static_cast<std::uint32_t>(length + 2);
    return WriteFileBytes(file, total, bytes) ? total : 0;
}

std::optional<std::string> ReadCountedString(HANDLE file) {
    std::uint8_t length = 0;
    if (!ReadFileBytes(file, 1, &length) || length == 0) return std::nullopt;
    auto* bytes = reinterpret_cast<std::uint8_t*>(CountedBuffer);
    if (!ReadFileBytes(file, length, bytes)) return std::nullopt;
    // The stored NUL may be missing in a damaged file; no text is longer than a
    // counted string can be written back with.
    CountedBuffer[std::min<std::size_t>(length, kCountedStringMax)] = '\0';
    return std::string(CountedBuffer);
}

bool SkipCountedString(HANDLE file) {
    std::uint8_t length = 0;
    // The length byte already counts the NUL, so this lands on the next item. A stored null has
    // length 0: nothing is skipped and the result is true.
    return ReadFileBytes(file, 1, &length) && SkipFileBytes(file, length);
}

bool SkipFileBytes(HANDLE file, std::uint32_t n) {
    if (!Valid(file)) return false;
    const std::uint32_t size = GetFileSizeOf(file), position = TellFile(file);
    // SetFilePointer itself accepts a place beyond the end, so the range has to be checked here.
    if (position > size || n > size - position) return false;
    return SetFilePointer(file, static_cast<LONG>(n), nullptr, FILE_CURRENT) != INVALID_SET_FILE_POINTER;
}

std::uint32_t TellFile(HANDLE file) {
    if (!Valid(file)) return 0;
    const DWORD position = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    return position == INVALID_SET_FILE_POINTER ? 0 : position;
}

bool SeekFile(HANDLE file, std::uint32_t position) {
    // The distance is passed as a signed LONG, in which a larger position would turn negative.
    if (!Valid(file) || position > 0x7FFFFFFFu) return false;
    return SetFilePointer(file, static_cast<LONG>(position), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

bool SeekFileEnd(HANDLE file) {
    return Valid(file) && SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
}

bool RewindFile(HANDLE file) { return SeekFile(file, 0); }

std::uint32_t GetFileSizeOf(HANDLE file) {
    if (!Valid(file)) return 0;
    const DWORD size = GetFileSize(file, nullptr);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

std::uint8_t ReadFileByte(HANDLE file) {
    std::uint8_t byte = 0;
    return ReadFileBytes(file, 1, &byte) ? byte : 0;
}

unsigned char LowerCaseCp1252(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);  // À..Þ but ×
    // These four letters lie outside the regular block and have no common distance: 0x8A to 0x9A
    // is 16, 0x9F to 0xFF is 96.
    switch (c) {
        case 0x8A: return 0x9A;  // Š
        case 0x8C: return 0x9C;  // Œ
        case 0x8E: return 0x9E;  // Ž
        case 0x9F: return 0xFF;  // Ÿ
        default: return c;
    }
}

int EqualsNoCase(const char* a, const char* b) {
    if (!a || !b) return a == b ? 1 : 0;
    for (;; ++a, ++b) {
        const auto x = LowerCaseCp1252(static_cast<unsigned char>(*a));
        const auto y = LowerCaseCp1252(static_cast<unsigned char>(*b));
        // Tested before the end test, so a zero below means both texts ended together; "ab"
        // against "abc" fails here on 0 and c.
        if (x != y) return 0;
        if (!x) return 1;
    }
}
