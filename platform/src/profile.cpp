#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "paths.h"

namespace {

using plat::detail::foldKey;

// Larger files are not settings: they are refused rather than read whole.
constexpr off_t kMaxIniBytes = 16 << 20;

// --- Locating and reading the file ---------------------------------------------

// Creates the Windows folder (and its parents) when it is missing.
bool makeFolders(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i != dir.size() && dir[i] != '/') continue;
        std::string prefix = dir.substr(0, i);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Host path of an ini file: a bare name lies in the Windows folder, any other
// name is a game path.
bool iniPath(LPCSTR file, bool forWrite, std::string& host) {
    if (!file || !*file) return false;
    const plat::Resolve how = forWrite ? plat::Resolve::Create : plat::Resolve::Existing;
    if (std::strpbrk(file, "/\\:") == nullptr) {
        std::vector<std::string> parts;
        if (!plat::detail::splitParts(file, parts) || parts.size() != 1) return false;
        const std::string root = plat::detail::windowsFolder();
        if (forWrite && !makeFolders(root)) return false;
        host = plat::detail::resolveUnder(root, parts, 0, how, nullptr);
        return !host.empty();
    }
    return plat::ResolveGamePath(file, host, how);
}

// Reads a whole file; false when it is missing, unreadable or too large.
bool readAll(const std::string& host, std::string& bytes) {
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > kMaxIniBytes) {
        std::fprintf(stderr, "profile: %s is too large to be a settings file\n", host.c_str());
        ok = false;
    }
    bytes.clear();
    char buf[16384];
    for (long n; ok && (n = plat::detail::readFully(fd, buf, sizeof buf)) != 0;) {
        ok = n > 0 && bytes.size() + static_cast<size_t>(n) <= static_cast<size_t>(kMaxIniBytes);
        if (ok) bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

void forget(const std::string& host);

// Replaces a file whole: a temporary beside it is written, flushed and renamed
// over it, so a reader sees the old file or the new one, never a mix.
bool replaceFile(const std::string& host, const std::string& bytes) {
    struct stat st;
    const bool existed = stat(host.c_str(), &st) == 0;
    mode_t mode;
    if (existed) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    std::string tmp = host + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = plat::detail::writeFully(fd, bytes.data(), bytes.size()) == bytes.size();
    ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(tmp.c_str(), host.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    plat::NoteGamePathChanged(host);
    forget(host);
    return ok;
}

// --- Parsing -----------------------------------------------------------------

enum class Kind { Other, Section, Key };

struct Line {
    size_t start;    // first byte
    size_t end;      // end of the line's bytes (before its line end)
    size_t next;     // start of the following line
    Kind kind;
    std::string name;   // section name or key (trimmed)
    std::string folded; // name folded for case-blind comparison
    std::string value;  // value (trimmed); empty for a line without '='
    bool bare;          // a key line without '='
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Lines end at CR LF, LF or a lone CR. A line's text ends at its first NUL, so a
// NUL (as some editors leave at the end of a file) is never an entry.
std::vector<Line> parse(const std::string& bytes) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t brk = bytes.find_first_of("\r\n", pos);
        Line l{};
        l.start = pos;
        if (brk == std::string::npos) {
            l.end = l.next = bytes.size();
        } else {
            const bool crlf = bytes[brk] == '\r' && brk + 1 < bytes.size() && bytes[brk + 1] == '\n';
            l.end = brk;
            l.next = brk + (crlf ? 2 : 1);
        }
        std::string_view text = std::string_view(bytes).substr(l.start, l.end - l.start);
        text = trim(text.substr(0, text.find('\0')));
        if (text.empty() || text.front() == ';') {
            l.kind = Kind::Other;
        } else if (text.front() == '[') {
            l.kind = Kind::Section;
            size_t close = text.find(']');
            l.name = trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else {
            l.kind = Kind::Key;
            size_t eq = text.find('=');
            l.bare = eq == std::string_view::npos;
            l.name = trim(text.substr(0, eq));
            if (!l.bare) l.value = trim(text.substr(eq + 1));
        }
        pos = l.next;
        l.folded = foldKey(l.name);
        lines.push_back(std::move(l));
    }
    return lines;
}

// A section or key name given by a caller loses its surrounding spaces (tabs stay).
std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A caller's name as the file's names are compared.
std::string nameKey(const char* name) { return foldKey(std::string(trimSpaces(name))); }

// A parsed file: its bytes, its lines and the headers of each section name.
struct Ini {
    std::string bytes;
    std::vector<Line> lines;
    std::unordered_map<std::string, std::vector<size_t>> sections;  // folded name -> headers

    explicit Ini(std::string b) : bytes(std::move(b)), lines(parse(bytes)) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Kind::Section) sections[lines[i].folded].push_back(i);
    }

    // Headers of every section with this name, in file order.
    const std::vector<size_t>& sectionsNamed(const char* section) const {
        static const std::vector<size_t> none;
        auto it = sections.find(nameKey(section));
        return it == sections.end() ? none : it->second;
    }

    // Index of the first line after the section header at h (the next header or the end).
    size_t sectionEnd(size_t h) const {
        size_t i = h + 1;
        while (i < lines.size() && lines[i].kind != Kind::Section) ++i;
        return i;
    }

    // The line holding section/key, or -1.
    long findKey(const char* section, const char* key) const {
        const std::string k = nameKey(key);
        for (size_t h : sectionsNamed(section))
            for (size_t i = h + 1, e = sectionEnd(h); i < e; ++i)
                if (lines[i].kind == Kind::Key && lines[i].folded == k) return static_cast<long>(i);
        return -1;
    }
};

// --- Cache of parsed files ------------------------------------------------------
// The engine reads single keys from large files (NPC texts) during play. A parsed
// file is kept while its inode, size and both time stamps stay the same; a file read
// within a few seconds of its last change is read again each time, since a
// change in the same time-stamp tick would not show.

struct Cached {
    std::string host;
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime;
    timespec ctime;  // set by every change and never back: a restored mtime cannot hide one
    bool racy;
    std::shared_ptr<const Ini> ini;
};

constexpr size_t kCachedFiles = 8;
constexpr time_t kRacySeconds = 2;

std::mutex g_iniMutex;
std::vector<Cached> g_ini;  // most recently used last

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void forget(const std::string& host) {
    std::lock_guard<std::mutex> lock(g_iniMutex);
    g_ini.erase(std::remove_if(g_ini.begin(), g_ini.end(), [&](const Cached& c) { return c.host == host; }),
                g_ini.end());
}

// The parsed file, or null when it is missing or unreadable.
std::shared_ptr<const Ini> loadIni(LPCSTR file) {
    std::string host;
    if (!iniPath(file, false, host)) return nullptr;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_iniMutex);
        for (size_t i = 0; i < g_ini.size(); ++i) {
            const Cached& c = g_ini[i];
            if (c.host == host && !c.racy && c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
                sameTime(c.mtime, st.st_mtim) && sameTime(c.ctime, st.st_ctim)) {
                std::rotate(g_ini.begin() + static_cast<long>(i), g_ini.begin() + static_cast<long>(i) + 1, g_ini.end());
                return g_ini.back().ini;
            }
        }
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::string bytes;
    if (!readAll(host, bytes) || stat(host.c_str(), &st) != 0) return nullptr;
    auto ini = std::make_shared<const Ini>(std::move(bytes));
    forget(host);
    std::lock_guard<std::mutex> lock(g_iniMutex);
    if (g_ini.size() >= kCachedFiles) g_ini.erase(g_ini.begin());
    g_ini.push_back(Cached{host, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim,
                           now.tv_sec - st.st_ctim.tv_sec <= kRacySeconds, ini});
    return ini;
}

// A value without the quotes around it ("x" or 'x').
std::string unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// --- Copying into the caller's buffer --------------------------------------------

// One string: the count copied without the NUL (size-1 when cut).
DWORD copyValue(const std::string& v, LPSTR out, DWORD size) {
    const size_t n = std::min<size_t>(v.size(), size - 1);
    std::memcpy(out, v.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// NUL-ended strings with an extra NUL at the end: the count without the last
// NUL. A list that does not fit with room to spare is cut: the buffer then ends
// in two NULs and the count is size-2. An empty list writes one NUL.
DWORD copyList(const std::vector<std::string>& items, LPSTR out, DWORD size) {
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    for (const std::string& item : items) {
        if (pos + item.size() + 1 >= size - 1) {
            // An item that ends at size - 2 leaves no room: its NUL already lies there.
            const size_t room = pos < size - 2 ? size - 2 - pos : 0;
            std::memcpy(out + pos, item.data(), room);
            out[size - 2] = '\0';
            out[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(out + pos, item.data(), item.size());
        pos += item.size();
        out[pos++] = '\0';
    }
    out[pos] = '\0';
    return static_cast<DWORD>(pos);
}

// Text for a written line: a value or name stops at a line end, which would
// otherwise add lines (keys, sections) to the file.
std::string oneLine(const char* s) {
    std::string v = s;
    size_t cut = v.find_first_of("\r\n");
    if (cut != std::string::npos) v.resize(cut);
    return v;
}

// A section or key name as a new line writes it.
std::string writtenName(const char* s) { return std::string(trimSpaces(oneLine(s))); }

// New lines end as the file's first line does; CR LF in a file without one.
std::string lineEndOf(const std::string& bytes) {
    const size_t brk = bytes.find_first_of("\r\n");
    if (brk == std::string::npos || bytes.compare(brk, 2, "\r\n") == 0) return "\r\n";
    return std::string(1, bytes[brk]);
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                               DWORD size, LPCSTR file) {
    if (!out || size == 0) return 0;
    const std::shared_ptr<const Ini> ini = loadIni(file);
    if (!section || !key) {
        // Names as they stand in the file, repeated ones included; a line
        // without '=' is no key.
        std::vector<std::string> list;
        if (ini && !section) {
            for (const Line& l : ini->lines)
                if (l.kind == Kind::Section) list.push_back(l.name);
        } else if (ini) {
            for (size_t h : ini->sectionsNamed(section))
                for (size_t i = h + 1, e = ini->sectionEnd(h); i < e; ++i)
                    if (ini->lines[i].kind == Kind::Key && !ini->lines[i].bare) list.push_back(ini->lines[i].name);
        }
        return copyList(list, out, size);
    }
    const long at = ini ? ini->findKey(section, key) : -1;
    if (at >= 0) return copyValue(unquote(ini->lines[static_cast<size_t>(at)].value), out, size);
    std::string def = defaultValue ? defaultValue : "";
    while (!def.empty() && isBlank(def.back())) def.pop_back();
    return copyValue(def, out, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
    const std::shared_ptr<const Ini> ini = section && key ? loadIni(file) : nullptr;
    const long at = ini ? ini->findKey(section, key) : -1;
    const std::string v = at >= 0 ? unquote(ini->lines[static_cast<size_t>(at)].value) : std::string();
    if (v.empty()) return static_cast<UINT>(defaultValue);
    // A leading number: optional sign, then 0x hex or decimal digits; the rest
    // is ignored and no digits give 0. Arithmetic wraps at 32 bits.
    size_t i = 0;
    bool negative = false;
    if (v[i] == '-' || v[i] == '+') negative = v[i++] == '-';
    std::uint32_t n = 0;
    if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
        for (i += 2; i < v.size() && std::isxdigit(static_cast<unsigned char>(v[i])); ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(v[i])));
            n = n * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
    } else {
        for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + static_cast<std::uint32_t>(v[i] - '0');
    }
    return negative ? 0u - n : n;
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file) {
    if (!out || size == 0) return 0;
    std::vector<std::string> items;
    const std::shared_ptr<const Ini> ini = section ? loadIni(file) : nullptr;
    if (ini) {
        for (size_t h : ini->sectionsNamed(section))
            for (size_t i = h + 1, e = ini->sectionEnd(h); i < e; ++i) {
                const Line& l = ini->lines[i];
                if (l.kind == Kind::Key) items.push_back(l.bare ? l.name : l.name + "=" + l.value);
            }
    }
    return copyList(items, out, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section) return key || value ? FALSE : TRUE;  // all NULL: nothing cached to flush
    std::string host;
    if (!iniPath(file, true, host)) return FALSE;
    std::string bytes;
    struct stat st;
    const bool exists = stat(host.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 || !readAll(host, bytes)))
        return FALSE;
    const Ini ini(std::move(bytes));
    const std::vector<Line>& lines = ini.lines;
    const std::string& old = ini.bytes;
    const std::string eol = lineEndOf(old);
    std::string result;

    if (!key || !value) {
        // Deletion: drop the section's lines, or the key's lines, wherever they are.
        const std::string k = key ? nameKey(key) : std::string();
        std::vector<bool> drop(lines.size(), false);
        bool any = false;
        for (size_t h : ini.sectionsNamed(section)) {
            const size_t e = ini.sectionEnd(h);
            for (size_t i = key ? h + 1 : h; i < e; ++i)
                if (!key || (lines[i].kind == Kind::Key && lines[i].folded == k)) drop[i] = any = true;
        }
        if (!any) return TRUE;
        for (size_t i = 0; i < lines.size(); ++i)
            if (!drop[i]) result.append(old, lines[i].start, lines[i].next - lines[i].start);
        return replaceFile(host, result) ? TRUE : FALSE;
    }

    const std::string v = oneLine(value);
    const long at = ini.findKey(section, key);
    if (at >= 0) {
        const Line& l = lines[static_cast<size_t>(at)];
        result = old.substr(0, l.start) + l.name + "=" + v + old.substr(l.end);
    } else {
        const std::string entry = writtenName(key) + "=" + v;
        const std::vector<size_t>& heads = ini.sectionsNamed(section);
        if (!heads.empty()) {
            // After the section's last key (or its header), before trailing blanks and comments.
            const size_t h = heads.front();
            size_t last = h;
            for (size_t i = h + 1, e = ini.sectionEnd(h); i < e; ++i)
                if (lines[i].kind == Kind::Key) last = i;
            const size_t pos = lines[last].next;
            const bool needsBreak = lines[last].next == lines[last].end;  // the file's last line has no line end
            result = old.substr(0, pos) + (needsBreak ? eol : "") + entry + eol + old.substr(pos);
        } else {
            result = old;
            if (!lines.empty() && lines.back().next == lines.back().end) result += eol;
            result += "[" + writtenName(section) + "]" + eol + entry + eol;
        }
    }
    return replaceFile(host, result) ? TRUE : FALSE;
}
