/*
 * Implements the string helpers on plain character pointers, with bounded, case-blind and wildcard
 * variants built on a few private templates. Functions that build a text of unknown length
 * assemble it in a shared scratch buffer and then pass it to StrDup, so they inherit its rule that
 * an empty result is null. Search and path functions instead return pointers into the caller's own
 * text, which stay valid only as long as that text does. Null is accepted by some functions and
 * not by others, so check the body before passing one.
 */
#include "Orvane/String.h"

#include <cstring>

#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/PackedFile.h"

// Plain globals without a lock: a call that builds its text here overwrites what the previous one
// left. StrConcatDup, StrStripBlanks, StrReadStream and StrSkipEqualWords use TextScratch,
// StrFileTitle uses PathScratch.
char TextScratch[kScratchSize];
char NameScratch[kScratchSize];
char PathScratch[kScratchSize];
char PathScratch2[kScratchSize];

namespace {

constexpr const char* kModule = "Orvane/String";
constexpr int kMaxTitle = 240;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// A carriage return is not a blank, so StrStripBlanks keeps it and StrSkipBlanks stops at it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Lets a search take const text and return a writable pointer; writing through it is valid only
// when the caller's text is itself writable.
char* Mutable(const char* s) { return const_cast<char*>(s); }

// When just one text ends, its NUL differs from the other's character and the comparison fails
// there, so neither is read past its end. With n of 0 or less two non-null texts count as equal.
template <class Eq>
int EqualN(const char* a, const char* b, int n, Eq eq) {
    if (!a || !b) return 0;
    for (int i = 0; i < n; ++i) {
        if (!eq(a[i], b[i])) return 0;
        if (a[i] == '\0') return 1;  // both ended: nothing past the NUL can differ
    }
    return 1;
}

bool SameChar(char a, char b) { return a == b; }
bool SameCharNoCase(char a, char b) { return Upper(a) == Upper(b); }

// Tries each start in turn. The inner loop needs no length check, since the NUL of s never equals
// a remaining needle character. An empty needle matches at once and returns s.
template <class Eq>
char* Find(const char* needle, const char* s, Eq eq) {
    if (!needle || !s) return nullptr;
    for (const char* start = s;; ++start) {
        int i = 0;
        while (needle[i] && eq(start[i], needle[i])) ++i;
        if (!needle[i]) return Mutable(start);
        if (!*start) return nullptr;
    }
}

// Reads a NUL-terminated text from a stream into dst; a text longer than
// size - 1 is cut, the rest read and dropped so the stream stays in step.
void ReadText(char* dst, std::size_t size, PFSTREAM* stream) {
    std::size_t n = 0;
    int c;
    // Stops at the NUL or at a negative result. With size 4 the text "abcdef" is stored as "abc",
    // and d, e and f are read but dropped.
    while ((c = PFGetc(stream)) > 0) {
        if (dst && n + 1 < size) dst[n++] = static_cast<char>(c);
    }
    if (dst && size) dst[n] = '\0';
}

// Copies the file-name part of path (without its extension) to the scratch
// buffer; false when it does not fit.
bool FileTitleTo(const char* path, char* scratch) {
    const char* name = StrFileName(path);
    // Searching from the name, not the path, keeps a dot in a folder name from being taken as the
    // extension.
    const char* dot = std::strrchr(name, '.');
    std::size_t n = dot ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    if (n >= kScratchSize) return false;
    std::memcpy(scratch, name, n);
    scratch[n] = '\0';
    return true;
}

}  // namespace

int StrLenZ(const char* s) { return s ? static_cast<int>(std::strlen(s)) + 1 : 0; }

int StrLen(const char* s) { return StrLenZ(s) - 1; }

char* StrDup(const char* s) {
    // An empty text gives null too, so callers cannot tell it from a missing text or a failed
    // allocation.
    if (!s || !*s) return nullptr;
    std::size_t n = std::strlen(s) + 1;
    auto* p = static_cast<char*>(MemAlloc(n, kModule, __LINE__));
    if (p) std::memcpy(p, s, n);
    return p;
}

// The block has room for n characters even when s is shorter. Unlike StrDup, a null or empty s
// yields an allocated empty string.
char* StrDupN(const char* s, int n) {
    if (n < 1) return nullptr;
    auto* p = static_cast<char*>(MemAlloc(static_cast<std::size_t>(n) + 1, kModule, __LINE__));
    if (!p) return nullptr;
    int i = 0;
    if (s)
        for (; i < n && s[i]; ++i) p[i] = s[i];
    p[i] = '\0';
    return p;
}

void StrFree(char** s) {
    if (s) FreePointerMember(*s);
}

// Source comes first here and in StrCopyN, but destination comes first in StrCopyAt and StrCat.
void StrCopy(const char* src, char* dst) { std::strcpy(dst, src); }

// Needs n + 1 bytes in dst when src has n or more characters: "abcd" with n = 3 writes "abc" and a
// NUL, four bytes.
void StrCopyN(const char* src, char* dst, int n) {
    int i = 0;
    for (; i < n; ++i) {
        dst[i] = src[i];
        if (!src[i]) return;
    }
    dst[n] = '\0';
}

void StrCopyAt(char* dst, const char* src, int offset) { std::strcpy(dst + offset, src); }

void StrCat(char* dst, const char* src) {
    if (dst && src) std::strcat(dst, src);
}

void StrConcatTo(const char* a, const char* b, char* dst) {
    std::size_t na = a ? std::strlen(a) : 0;
    // The move allows a to be dst itself or to overlap it, which turns the call into an append. b
    // must not overlap dst, as it is copied with strcpy after a is in place.
    if (na) std::memmove(dst, a, na);
    std::strcpy(dst + na, b ? b : "");
}

char* StrConcatDup(const char* a, const char* b) {
    std::size_t na = a ? std::strlen(a) : 0, nb = b ? std::strlen(b) : 0;
    // 1023 characters plus the NUL just fit the 1024-byte buffer; one more is refused.
    if (na + nb >= kScratchSize) {
        LogPrintf("\nStrConcatDup --> text of %zu characters too long", na + nb);
        return nullptr;
    }
    StrConcatTo(a, b, TextScratch);
    return StrDup(TextScratch);
}

int StrEqual(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

int StrEqualNoCase(const char* a, const char* b) {
    if (!a || !b) return 0;
    for (;; ++a, ++b) {
        if (Upper(*a) != Upper(*b)) return 0;
        if (!*a) return 1;
    }
}

int StrEqualN(const char* a, const char* b, int n) { return EqualN(a, b, n, SameChar); }

int StrEqualNoCaseN(const char* a, const char* b, int n) {
    return EqualN(a, b, n, SameCharNoCase);
}

int StrMatch(const char* name, const char* pattern) {
    if (!name || !pattern) return 0;
    for (;; ++name, ++pattern) {
        char c = *name, p = *pattern;
        // Tested first, so whatever follows a '*' is ignored: "ab*z" matches "abc".
        if (c == '*' || p == '*') return 1;
        if (c != p && c != '?' && p != '?' && Upper(c) != Upper(p)) return 0;
        // The end tests follow the comparison because a '?' can pair with the other text's NUL;
        // they stop the loop from stepping past either end.
        if (c == '\0') return 1;
        if (p == '\0') return 0;  // a '?' of the name met the end of the pattern
    }
}

int StrIndexInList(const char* s, const char* const* list) {
    if (!list) return -1;
    for (int i = 0; list[i]; ++i)
        if (StrEqual(s, list[i])) return i;
    return -1;
}

char* StrFind(const char* needle, const char* s) { return Find(needle, s, SameChar); }

char* StrFindNoCase(const char* needle, const char* s) {
    return Find(needle, s, SameCharNoCase);
}

char* StrFindChar(const char* s, int c) { return std::strchr(Mutable(s), c); }

char* StrFindLastChar(const char* s, int c) { return std::strrchr(Mutable(s), c); }

char* StrFindLetter(const char* s) {
    for (; *s; ++s)
        if (IsLetter(*s)) return Mutable(s);
    return nullptr;
}

char* StrSkipBlanks(const char* s) {
    while (IsBlank(*s)) ++s;
    return Mutable(s);
}

char* StrStripBlanks(const char* s) {
    std::size_t n = 0;
    for (; *s; ++s) {
        if (IsBlank(*s)) continue;
        // Only kept characters count towards the limit, so a longer text passes if enough of it is
        // blank. A text of nothing but blanks ends as null through StrDup.
        if (n + 1 >= kScratchSize) {
            LogPrintf("\nStrStripBlanks --> text too long");
            return nullptr;
        }
        TextScratch[n++] = *s;
    }
    TextScratch[n] = '\0';
    return StrDup(TextScratch);
}

void StrUpper(char* s) {
    if (s)
        for (; *s; ++s) *s = Upper(*s);
}

void StrLower(char* s) {
    if (s)
        for (; *s; ++s) *s = Lower(*s);
}

void StrUpperCopy(const char* src, char* dst) {
    if (!src || !dst) return;
    // The assigned character is the loop test, so the NUL is written before the loop ends.
    while ((*dst++ = Upper(*src++)) != '\0') {
    }
}

char* StrUpperDup(const char* s) {
    char* p = StrDup(s);
    StrUpper(p);
    return p;
}

char* StrLowerDup(const char* s) {
    char* p = StrDup(s);
    StrLower(p);
    return p;
}

char* StrFileName(const char* path) {
    // Only the backslash separates folders; a path written with forward slashes is returned whole.
    const char* slash = std::strrchr(path, '\\');
    return Mutable(slash ? slash + 1 : path);
}

char* StrExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    // A name ending in a dot gives an empty string, not null.
    return dot ? Mutable(dot + 1) : nullptr;
}

char* StrCutExtension(char* path) {
    char* dot = std::strrchr(path, '.');
    if (dot) *dot = '\0';
    // The returned pointer marks where the dot stood, so a caller can put it back.
    return dot;
}

char* StrDupNoExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    // When the only dot is the first character, as in ".cfg", the length is 0 and StrDupN returns
    // null.
    return dot ? StrDupN(path, static_cast<int>(dot - path)) : StrDup(path);
}

char* StrFileTitleInPlace(char* path) {
    char* name = StrFileName(path);
    StrCutExtension(name);
    return name;
}

char* StrFileTitle(const char* path) {
    if (!FileTitleTo(path, PathScratch)) {
        LogPrintf("\nStrFileTitle --> name too long");
        return nullptr;
    }
    return StrDup(PathScratch);
}

void StrAddExtensionInPlace(char* path, const char* ext) {
    char* name = StrFileName(path);
    // The cut comes before the extension is added, so a 250-character name with "png" ends as 240
    // + 4 = 244 characters. An extension already present stays: "a.b" becomes "a.b.png".
    if (std::strlen(name) > kMaxTitle) name[kMaxTitle] = '\0';
    std::strcat(path, ".");
    std::strcat(path, ext);
}

void StrAddExtension(const char* path, const char* ext, char* dst) {
    // The text is moved first so that the cut falls on dst; path is left alone unless the two
    // overlap.
    if (dst != path) std::memmove(dst, path, std::strlen(path) + 1);
    StrAddExtensionInPlace(dst, ext);
}

char* StrReadStream(PFSTREAM* stream) {
    ReadText(TextScratch, sizeof TextScratch, stream);
    return StrDup(TextScratch);
}

void StrReadStreamTo(char* dst, PFSTREAM* stream, std::size_t size) { ReadText(dst, size, stream); }

void StrSkipStream(PFSTREAM* stream) { ReadText(nullptr, 0, stream); }

void StrWriteFile(const char* s, FILE* file) {
    do {
        // The test follows the write, so the NUL goes out as well and an empty text writes one
        // byte. This is the layout ReadText expects.
        std::fputc(*s, file);
    } while (*s++);
}

int StrSkipEqualWords(const char* word, FILE* file) {
    std::size_t n = std::strlen(word);
    // Compares only the length of word, so "bone" also skips "bones". TextScratch must already
    // hold a word on entry.
    while (std::strncmp(TextScratch, word, n) == 0) {
        // The width 1023 is kScratchSize - 1, leaving room for the NUL; the two must change
        // together.
        if (std::fscanf(file, "%1023s", TextScratch) != 1) return 0;
    }
    return 1;
}
