#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "paths.h"
#include "platform/cp1252.h"

namespace plat {
namespace detail {

size_t writeFully(int fd, const void* data, size_t n) {
    size_t put = 0;
    while (put < n) {
        const ssize_t w = write(fd, static_cast<const char*>(data) + put, n - put);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        put += static_cast<size_t>(w);
    }
    return put;
}

long readFully(int fd, void* buffer, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, static_cast<char*>(buffer) + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<long>(got);
}

std::string foldKey(const std::string& text) {
    std::string out = text;
    for (char& ch : out) ch = foldChar(ch);
    return out;
}

}  // namespace detail
}  // namespace plat

namespace {

using plat::detail::foldKey;

std::string parentOf(const std::string& hostPath) {
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

// Flushes a folder's entries to the disk; false when it cannot be.
bool syncFolder(const std::string& hostPath) {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// --- Folder listing cache ---------------------------------------------------
// One listing per folder, keyed by the folder's identity (device and inode) and
// checked against its modification and status-change times on every use: one
// stat per folder, which also follows the folder through renames and changes of
// the current folder. The status-change time cannot be set back by tools that
// restore modification times. The program's own changes drop the listing at
// once (NoteGamePathChanged).

struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
    size_t operator()(const FolderId& f) const noexcept {
        return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(f.ino) * 0x9E3779B97F4A7C15ull ^
                                          static_cast<std::uint64_t>(f.dev));
    }
};

// Lets a string_view look up a std::string key without making a string.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Listing {
    timespec mtime{};
    timespec ctime{};
    timespec readAt{};  // when the listing was read
    // Folded name -> name on disk; of names that differ only in case, the smallest.
    std::unordered_map<std::string, std::string, ViewHash, std::equal_to<>> byKey;
    // Names on disk that fold like another name there (rare): an exact spelling picks among them.
    std::unordered_set<std::string, ViewHash, std::equal_to<>> clashing;
};

constexpr size_t kMaxCachedFolders = 4096;

std::mutex g_cacheMutex;

// Made on first use and never destroyed: the files of programs whose static
// objects log while they are built or destroyed (the game's worlds) are
// resolved before and after every other static of this file.
std::unordered_map<FolderId, Listing, FolderIdHash>& folderCache() {
    static auto* cache = new std::unordered_map<FolderId, Listing, FolderIdHash>();
    return *cache;
}

FolderId idOf(const struct stat& st) { return FolderId{st.st_dev, st.st_ino}; }

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads a folder into a listing; false when it cannot be read.
bool readListing(const char* dir, const struct stat& st, Listing& out) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    DIR* d = opendir(dir);
    if (!d) return false;
    out = Listing{};
    out.readAt = now;
    out.mtime = st.st_mtim;
    out.ctime = st.st_ctim;
    while (dirent* e = readdir(d)) {
        std::string disk = e->d_name;
        if (disk == "." || disk == "..") continue;
        auto [it, added] = out.byKey.try_emplace(foldKey(plat::Utf8ToCp1252(disk)), disk);
        if (added) continue;
        // Two names that differ only in case: the smaller one wins, so the
        // choice does not depend on the order the folder lists them in.
        out.clashing.insert(it->second);
        out.clashing.insert(disk);
        if (disk < it->second) it->second = std::move(disk);
    }
    closedir(d);
    return true;
}

// A listing read within this many seconds of the folder's last change may
// miss a change made in the same time-stamp tick; a miss then reads it again.
constexpr time_t kRacySeconds = 2;

bool isRacy(const Listing& l) {
    return l.readAt.tv_sec - std::max(l.mtime.tv_sec, l.ctime.tv_sec) <= kRacySeconds;
}

// No name on disk is longer (in bytes of UTF-8, at least as many as in Windows-1252).
constexpr size_t kMaxNameBytes = 255;

// Finds the disk name of one part (Windows-1252) in a folder (a host path, or
// empty for the current folder); false when it is not there.
bool lookupPart(const std::string& folder, std::string_view part, std::string& disk) {
    if (part.size() > kMaxNameBytes) return false;
    char folded[kMaxNameBytes];
    for (size_t i = 0; i < part.size(); ++i) folded[i] = plat::detail::foldChar(part[i]);
    const std::string_view key(folded, part.size());
    // The current folder is asked for by an empty path: no name to walk.
    struct stat st;
    if (fstatat(AT_FDCWD, folder.c_str(), &st, folder.empty() ? AT_EMPTY_PATH : 0) != 0 ||
        !S_ISDIR(st.st_mode))
        return false;
    const char* dir = folder.empty() ? "." : folder.c_str();
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto& cache = folderCache();
    auto it = cache.find(idOf(st));
    bool fresh = false;
    if (it == cache.end() || !sameTime(it->second.mtime, st.st_mtim) ||
        !sameTime(it->second.ctime, st.st_ctim)) {
        if (cache.size() >= kMaxCachedFolders) cache.clear();
        Listing l;
        if (!readListing(dir, st, l)) return false;
        it = cache.insert_or_assign(idOf(st), std::move(l)).first;
        fresh = true;
    }
    for (;;) {
        const Listing& l = it->second;
        if (auto hit = l.byKey.find(key); hit != l.byKey.end()) {
            disk = hit->second;
            if (!l.clashing.empty()) {
                std::string exact = plat::Cp1252ToUtf8(std::string(part));
                if (l.clashing.count(exact)) disk = std::move(exact);
            }
            return true;
        }
        if (fresh || !isRacy(l) || !readListing(dir, st, it->second)) return false;
        fresh = true;
    }
}

// Drops the listing of a folder (by identity).
void dropListing(const struct stat& st) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    folderCache().erase(idOf(st));
}

// Splits a name at slashes and backslashes into views of it, dropping empty and
// "." parts and applying ".."; false when ".." climbs above the start.
bool splitViews(std::string_view name, std::vector<std::string_view>& parts) {
    parts.clear();
    size_t i = 0;
    while (i <= name.size()) {
        size_t j = i;
        while (j < name.size() && name[j] != '/' && name[j] != '\\') ++j;
        const std::string_view part = name.substr(i, j - i);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    return true;
}

// Resolves parts[first..] case-blind below the folder path holds (empty: the
// current folder), appending the names on disk to path. With Resolve::Create
// the last part may be new; *found tells whether it existed.
bool resolveParts(std::string& path, const std::vector<std::string_view>& parts, size_t first,
                  plat::Resolve how, bool* found) {
    // Characters no Windows name can hold (wildcards, stream and device syntax).
    static const auto forbidden = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 0x20; ++c) table[c] = true;
        for (unsigned char c : std::string_view("<>:\"|?*")) table[c] = true;
        return table;
    }();
    for (size_t i = first; i < parts.size(); ++i)
        for (unsigned char c : parts[i])
            if (forbidden[c]) return false;
    if (found) *found = true;
    std::string disk;
    for (size_t i = first; i < parts.size(); ++i) {
        if (!lookupPart(path, parts[i], disk)) {
            if (how == plat::Resolve::Existing || i + 1 != parts.size()) return false;
            disk = plat::Cp1252ToUtf8(std::string(parts[i]));
            if (found) *found = false;
        }
        if (!path.empty() && path.back() != '/') path += '/';
        path += disk;
    }
    return true;
}

}  // namespace

bool plat::detail::splitParts(const std::string& name, std::vector<std::string>& parts) {
    std::vector<std::string_view> views;
    if (!splitViews(name, views)) return false;
    for (std::string_view v : views) parts.emplace_back(v);
    return true;
}

namespace {

using plat::detail::splitParts;

// Parts of a host folder, in Windows-1252 for comparison with game names.
std::vector<std::string> rootParts(const std::string& hostRoot) {
    std::vector<std::string> parts;
    splitParts(plat::Utf8ToCp1252(hostRoot), parts);
    return parts;
}

bool startsWithParts(const std::vector<std::string_view>& parts, const std::vector<std::string>& root) {
    if (parts.size() < root.size()) return false;
    for (size_t i = 0; i < root.size(); ++i)
        if (foldKey(std::string(parts[i])) != foldKey(root[i])) return false;
    return true;
}

void logRefused(const char* name) {
    std::fprintf(stderr, "files: refused name outside the game folder: %s\n", name);
}

bool isDirectory(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Windows' read-only attribute; the layer enforces it itself so that the rule
// holds even for a user who may write anything.
bool isReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

}  // namespace

namespace plat {
namespace detail {

std::string windowsFolder() {
    if (const char* env = std::getenv("BRENMOOR_WINDOWS_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/brenmoor";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(geteuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config/brenmoor";
}

std::string currentFolder() {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) return buf;
    std::vector<char> big(sizeof buf);
    while (errno == ERANGE && big.size() <= (1u << 20)) {
        big.resize(big.size() * 2);
        if (getcwd(big.data(), big.size())) return big.data();
    }
    return ".";
}

std::string resolveUnder(const std::string& hostRoot, const std::vector<std::string>& parts,
                         size_t first, Resolve how, bool* found) {
    const std::vector<std::string_view> views(parts.begin(), parts.end());
    std::string path = hostRoot;
    if (!resolveParts(path, views, first, how, found)) return {};
    return path;
}

}  // namespace detail

// A relative name is resolved below "." and the current folder's host path is
// put in front only when it is found: a name that is not there costs one stat
// per folder walked (one for a name whose first part is missing), nothing more.
bool ResolveGamePath(const char* name, std::string& out, Resolve how) {
    if (!name || !*name) return false;
    const std::string_view given = name;
    // Plain locals, not scratch kept per thread: names are resolved during the
    // program's exit too (logs written by static objects' destructors), after
    // the main thread's own objects are gone.
    std::vector<std::string_view> parts;
    if ((given.size() >= 2 && given[1] == ':') || !splitViews(given, parts)) {
        logRefused(name);
        return false;
    }
    const bool absolute = given[0] == '/' || given[0] == '\\';
    std::string path;
    size_t first = 0;
    if (absolute) {
        bool inside = false;
        for (const std::string& candidate : {detail::currentFolder(), detail::windowsFolder()}) {
            std::vector<std::string> rp = rootParts(candidate);
            if (startsWithParts(parts, rp)) {
                path = candidate;
                first = rp.size();
                inside = true;
                break;
            }
        }
        if (!inside) {
            logRefused(name);
            return false;
        }
    }
    if (!resolveParts(path, parts, first, how, nullptr)) return false;
    if (absolute) {
        out = path;
    } else {
        out = detail::currentFolder();
        if (!path.empty()) {
            if (out.back() != '/') out += '/';
            out += path;
        }
    }
    return true;
}

void NoteGamePathChanged(const std::string& hostPath) {
    struct stat self, parent;
    if (stat(hostPath.c_str(), &self) == 0) dropListing(self);
    if (stat(parentOf(hostPath).c_str(), &parent) == 0) dropListing(parent);
}

}  // namespace plat

FILE* GameFileOpen(const char* name, const char* mode) {
    if (!mode || !*mode) return nullptr;
    const bool creates = mode[0] == 'w' || mode[0] == 'a';
    const bool writes = creates || std::strchr(mode, '+');
    std::string host;
    if (!plat::ResolveGamePath(name, host, creates ? plat::Resolve::Create : plat::Resolve::Existing))
        return nullptr;
    struct stat st;
    const bool existed = stat(host.c_str(), &st) == 0;
    if (existed && (S_ISDIR(st.st_mode) || (writes && isReadOnly(st)))) return nullptr;
    // The C library here has no text mode: "t" is dropped, "b" is harmless.
    std::string hostMode;
    for (const char* m = mode; *m; ++m)
        if (*m != 't') hostMode += *m;
    FILE* f = std::fopen(host.c_str(), hostMode.c_str());
    if (f && !existed) plat::NoteGamePathChanged(host);
    return f;
}

// --- Directory search --------------------------------------------------------

namespace {

// One wildcard pass: '*' any run, '?' one character (none at a '.' or the end
// of the name, as on Windows), other characters case-blind.
bool wildMatch(const std::string& pat, const std::string& name) {
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (true) {
        if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && pat[p] == '?') {
            ++p;
            if (n < name.size() && name[n] != '.') ++n;
        } else if (p < pat.size() && n < name.size() && pat[p] == name[n]) {
            ++p;
            ++n;
        } else if (p == pat.size() && n == name.size()) {
            return true;
        } else if (starP != std::string::npos && starN < name.size()) {
            n = ++starN;
            p = starP + 1;
        } else {
            return false;
        }
    }
}

}  // namespace

namespace plat::detail {

// Windows wildcard rules on Windows-1252 names: a pattern ending in ".*" also
// matches names without a dot ("*.*" matches everything), one ending in "."
// matches names without an extension ("*." lists names without a dot).
bool wildcardMatch(const std::string& pattern, const std::string& name) {
    const std::string p = foldKey(pattern), n = foldKey(name);
    if (wildMatch(p, n)) return true;
    const bool noDot = n.find('.') == std::string::npos;
    if (noDot && p.size() >= 2 && p.compare(p.size() - 2, 2, ".*") == 0)
        return wildMatch(p.substr(0, p.size() - 2), n);
    if (noDot && !p.empty() && p.back() == '.') return wildMatch(p.substr(0, p.size() - 1), n);
    return false;
}

}  // namespace plat::detail

namespace {

// One entry found by a search, before it is copied into the caller's record.
struct Found {
    struct stat st;
    std::string name;  // Windows-1252
};

struct Search {
    std::vector<Found> found;
    size_t next = 0;
};

constexpr size_t kMaxSearches = 1024;

std::mutex g_searchMutex;
std::map<std::intptr_t, Search> g_searches;
std::intptr_t g_nextSearch = 1;

unsigned attribOf(const struct stat& st) {
    unsigned a = S_ISDIR(st.st_mode) ? _A_SUBDIR : _A_ARCH;
    if (!S_ISDIR(st.st_mode) && isReadOnly(st)) a |= _A_RDONLY;
    return a;
}

std::uint64_t sizeOf(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
}

// Lists the entries of a folder matching a pattern: "." and ".." first (as a
// Windows folder that is not a drive root lists them), then by folded name.
// A name Windows-1252 cannot spell, or too long for a record, is left out: the
// game could not open it.
std::vector<Found> collect(const std::string& dir, const std::string& pattern) {
    std::vector<Found> out;
    auto add = [&](const std::string& disk, const std::string& name) {
        Found f;
        if (name.size() < MAX_PATH && stat((dir + "/" + disk).c_str(), &f.st) == 0) {
            f.name = name;
            out.push_back(std::move(f));
        }
    };
    for (const char* dot : {".", ".."})
        if (dir != "/" && plat::detail::wildcardMatch(pattern, dot)) add(dot, dot);
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    std::vector<std::tuple<std::string, std::string, std::string>> names;  // folded, name, disk
    while (dirent* e = readdir(d)) {
        std::string disk = e->d_name;
        if (disk == "." || disk == "..") continue;
        bool exact = false;
        std::string name = plat::Utf8ToCp1252(disk, &exact);
        if (exact && plat::detail::wildcardMatch(pattern, name))
            names.emplace_back(foldKey(name), std::move(name), std::move(disk));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& [key, name, disk] : names) add(disk, name);
    return out;
}

// Starts a search: a handle (from 1) and the first entry, or -1.
std::intptr_t startSearch(const char* pattern, Found& first) {
    if (!pattern) return -1;
    std::string given = pattern;
    size_t cut = given.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? std::string() : given.substr(0, cut + 1);
    std::string mask = cut == std::string::npos ? given : given.substr(cut + 1);
    if (mask.empty()) return -1;
    std::string dir;
    if (folder.empty()) dir = plat::detail::currentFolder();
    else if (!plat::ResolveGamePath(folder.c_str(), dir) || !isDirectory(dir)) return -1;
    Search s;
    s.found = collect(dir, mask);
    if (s.found.empty()) return -1;
    first = s.found[0];
    s.next = 1;
    std::lock_guard<std::mutex> lock(g_searchMutex);
    if (g_searches.size() >= kMaxSearches) return -1;
    std::intptr_t h = g_nextSearch++;
    g_searches.emplace(h, std::move(s));
    return h;
}

bool nextFound(std::intptr_t handle, Found& f) {
    std::lock_guard<std::mutex> lock(g_searchMutex);
    auto it = g_searches.find(handle);
    if (it == g_searches.end() || it->second.next >= it->second.found.size()) return false;
    f = it->second.found[it->second.next++];
    return true;
}

bool endSearch(std::intptr_t handle) {
    std::lock_guard<std::mutex> lock(g_searchMutex);
    return g_searches.erase(handle) != 0;
}

void toFindData(const Found& f, _finddata_t& fd) {
    fd = _finddata_t{};
    fd.attrib = attribOf(f.st);
    fd.time_create = f.st.st_ctime;
    fd.time_access = f.st.st_atime;
    fd.time_write = f.st.st_mtime;
    fd.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeOf(f.st), 0xFFFFFFFFu));
    std::memcpy(fd.name, f.name.c_str(), f.name.size() + 1);
}

// 100 ns steps since 1601, the Windows file time.
FILETIME fileTime(const timespec& t) {
    const std::uint64_t v = (static_cast<std::uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                            static_cast<std::uint64_t>(t.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFF), static_cast<DWORD>(v >> 32)};
}

void toFindData(const Found& f, WIN32_FIND_DATAA& fd) {
    fd = WIN32_FIND_DATAA{};
    fd.dwFileAttributes = attribOf(f.st);
    fd.ftCreationTime = fileTime(f.st.st_ctim);
    fd.ftLastAccessTime = fileTime(f.st.st_atim);
    fd.ftLastWriteTime = fileTime(f.st.st_mtim);
    fd.nFileSizeHigh = static_cast<DWORD>(sizeOf(f.st) >> 32);
    fd.nFileSizeLow = static_cast<DWORD>(sizeOf(f.st) & 0xFFFFFFFF);
    std::memcpy(fd.cFileName, f.name.c_str(), f.name.size() + 1);
}

// Search handles of FindFirstFileA are the search numbers, kept apart from
// pointers to other kernel objects.
HANDLE toHandle(std::intptr_t search) { return reinterpret_cast<HANDLE>(search); }
std::intptr_t fromHandle(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

}  // namespace

std::intptr_t _findfirst(const char* pattern, _finddata_t* found) {
    Found f;
    std::intptr_t h = found ? startSearch(pattern, f) : -1;
    if (h != -1) toFindData(f, *found);
    return h;
}

int _findnext(std::intptr_t handle, _finddata_t* found) {
    Found f;
    if (!found || !nextFound(handle, f)) return -1;
    toFindData(f, *found);
    return 0;
}

int _findclose(std::intptr_t handle) { return endSearch(handle) ? 0 : -1; }

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* found) {
    Found f;
    std::intptr_t h = found ? startSearch(pattern, f) : -1;
    if (h == -1) return INVALID_HANDLE_VALUE;
    toFindData(f, *found);
    return toHandle(h);
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found) {
    Found f;
    if (!found || !nextFound(fromHandle(search), f)) return FALSE;
    toFindData(f, *found);
    return TRUE;
}

BOOL FindClose(HANDLE search) { return endSearch(fromHandle(search)) ? TRUE : FALSE; }

// --- Files and folders -----------------------------------------------------

namespace {

bool resolveExisting(LPCSTR name, std::string& host, struct stat& st) {
    return plat::ResolveGamePath(name, host, plat::Resolve::Existing) &&
           stat(host.c_str(), &st) == 0;
}

// Resolves a name for a new entry; *exists tells whether it is already there.
bool resolveTarget(LPCSTR name, std::string& host, bool& exists) {
    if (!plat::ResolveGamePath(name, host, plat::Resolve::Create)) return false;
    struct stat st;
    exists = lstat(host.c_str(), &st) == 0;
    return true;
}

// Copies a whole file to a temporary beside the target, then renames it into
// place, so the target is never seen half-written.
bool copyWhole(const std::string& from, const std::string& to, const struct stat& srcStat) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string tmp = to + ".XXXXXX";
    int out = mkstemp(tmp.data());
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buf(1 << 16);
    for (long n; ok && (n = plat::detail::readFully(in, buf.data(), buf.size())) != 0;)
        ok = n > 0 && plat::detail::writeFully(out, buf.data(), static_cast<size_t>(n)) == static_cast<size_t>(n);
    close(in);
    // Keeps the write time and the read-only bit, as a Windows copy does.
    const timespec times[2] = {srcStat.st_atim, srcStat.st_mtim};
    ok = ok && futimens(out, times) == 0 && fchmod(out, srcStat.st_mode & 07777) == 0;
    ok = close(out) == 0 && ok;
    if (ok) ok = rename(tmp.c_str(), to.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

}  // namespace

BOOL DeleteFileA(LPCSTR name) {
    std::string host;
    struct stat st;
    if (!resolveExisting(name, host, st) || S_ISDIR(st.st_mode) || isReadOnly(st)) return FALSE;
    if (unlink(host.c_str()) != 0) return FALSE;
    plat::NoteGamePathChanged(host);
    return TRUE;
}

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    std::string src, dst;
    struct stat st;
    bool exists = false;
    if (!resolveExisting(from, src, st) || S_ISDIR(st.st_mode) || !resolveTarget(to, dst, exists))
        return FALSE;
    if (exists) {
        struct stat dt;
        if (failIfExists || stat(dst.c_str(), &dt) != 0 || S_ISDIR(dt.st_mode) || isReadOnly(dt) ||
            (dt.st_dev == st.st_dev && dt.st_ino == st.st_ino))
            return FALSE;
    }
    if (!copyWhole(src, dst, st)) return FALSE;
    plat::NoteGamePathChanged(dst);
    return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, 0); }

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    std::string src, dst;
    struct stat st;
    bool exists = false;
    if (!resolveExisting(from, src, st) || !resolveTarget(to, dst, exists)) return FALSE;
    if (exists) {
        struct stat dt;
        if (stat(dst.c_str(), &dt) != 0) return FALSE;
        const bool sameEntry = dt.st_dev == st.st_dev && dt.st_ino == st.st_ino;
        const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) && !sameEntry && !S_ISDIR(st.st_mode) &&
                             !S_ISDIR(dt.st_mode) && !isReadOnly(dt);
        // Otherwise only a change of letter case of the same entry is allowed onto itself.
        if (!replace && !sameEntry) return FALSE;
        if (sameEntry) {
            std::vector<std::string> parts;
            splitParts(to, parts);
            dst = parentOf(dst) + "/" + plat::Cp1252ToUtf8(parts.back());
        }
    }
    // rename() replaces an existing target in one step.
    if (rename(src.c_str(), dst.c_str()) != 0) return FALSE;
    plat::NoteGamePathChanged(src);
    plat::NoteGamePathChanged(dst);
    if (flags & MOVEFILE_WRITE_THROUGH) {
        // The folders' entries reach the disk: the one the file left and the one it entered.
        const std::string left = parentOf(src), entered = parentOf(dst);
        if (!syncFolder(entered) || (left != entered && !syncFolder(left))) return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
    std::string host;
    struct stat st;
    if (!resolveExisting(name, host, st)) return INVALID_FILE_ATTRIBUTES;
    return attribOf(st);
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) {
    std::string host;
    struct stat st;
    if (!resolveExisting(name, host, st)) return FALSE;
    // Folders keep their write bit: on Windows the read-only flag does not stop
    // files being made in a folder.
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if (isReadOnly(st)) {
        const mode_t mask = umask(0);
        umask(mask);
        mode |= static_cast<mode_t>((S_IWUSR | S_IWGRP | S_IWOTH) & ~mask) | S_IWUSR;
    }
    return chmod(host.c_str(), mode) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryA(LPCSTR name, void* /*security*/) {
    std::string host;
    bool exists = false;
    if (!resolveTarget(name, host, exists) || exists) return FALSE;
    if (mkdir(host.c_str(), 0777) != 0) return FALSE;
    plat::NoteGamePathChanged(host);
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name) {
    std::string host;
    struct stat st;
    if (!resolveExisting(name, host, st) || !S_ISDIR(st.st_mode)) return FALSE;
    if (host == plat::detail::currentFolder() || rmdir(host.c_str()) != 0) return FALSE;
    dropListing(st);
    plat::NoteGamePathChanged(host);
    return TRUE;
}

namespace {

// Copies text into a caller's buffer the Windows way: the length without the
// NUL, or the size needed with the NUL when the buffer is too small.
DWORD copyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    return copyOut(plat::Utf8ToCp1252(plat::detail::currentFolder()), buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR name) {
    std::string host;
    struct stat st;
    if (!resolveExisting(name, host, st) || !S_ISDIR(st.st_mode)) return FALSE;
    return chdir(host.c_str()) == 0 ? TRUE : FALSE;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    std::string dir = plat::detail::windowsFolder();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return copyOut(plat::Utf8ToCp1252(dir), buffer, size);
}

BOOL GetUserNameA(LPSTR buffer, DWORD* size) {
    if (!size) return FALSE;
    std::string name;
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) name = pw->pw_name;
    else if (const char* user = std::getenv("USER"); user && *user) name = user;
    else name = "player";
    name = plat::Utf8ToCp1252(name);
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed);
    *size = needed;
    return TRUE;
}

namespace {

DWORD clampBytes(unsigned long long kib) {
    const unsigned long long bytes = kib * 1024ull;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (!status) return;
    unsigned long long total = 0, avail = 0, freeKb = 0, swapTotal = 0, swapFree = 0;
    bool haveAvail = false;
    std::ifstream in("/proc/meminfo");
    std::string key;
    unsigned long long value = 0;
    std::string unit;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemTotal:") total = value;
        else if (key == "MemAvailable:") { avail = value; haveAvail = true; }
        else if (key == "MemFree:") freeKb = value;
        else if (key == "SwapTotal:") swapTotal = value;
        else if (key == "SwapFree:") swapFree = value;
    }
    if (!haveAvail) avail = freeKb;
    *status = MEMORYSTATUS{};
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwMemoryLoad = total ? static_cast<DWORD>((total - std::min(avail, total)) * 100 / total) : 0;
    status->dwTotalPhys = clampBytes(total);
    status->dwAvailPhys = clampBytes(avail);
    status->dwTotalPageFile = clampBytes(total + swapTotal);
    status->dwAvailPageFile = clampBytes(avail + swapFree);
    // A 32-bit Windows program sees 2 GB of address space.
    status->dwTotalVirtual = 0x7FFE0000u;
    status->dwAvailVirtual = 0x7FFE0000u;
}

// --- Handles from CreateFileA ----------------------------------------------

namespace {

struct FileHandle {
    int fd;
};

std::mutex g_handleMutex;
std::unordered_set<FileHandle*> g_handles;

int fdOf(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto it = g_handles.find(static_cast<FileHandle*>(h));
    return it == g_handles.end() ? -1 : (*it)->fd;
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*share*/, void* /*security*/,
                   DWORD creation, DWORD /*flags*/, HANDLE /*templateFile*/) {
    int oflags = O_CLOEXEC;
    const bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
    oflags |= writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (creation) {
        case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: oflags |= O_CREAT; break;
        case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
        default: return INVALID_HANDLE_VALUE;
    }
    if ((oflags & O_TRUNC) && !writes) return INVALID_HANDLE_VALUE;
    std::string host;
    const bool mayCreate = oflags & O_CREAT;
    if (!plat::ResolveGamePath(name, host, mayCreate ? plat::Resolve::Create : plat::Resolve::Existing))
        return INVALID_HANDLE_VALUE;
    struct stat st;
    const bool existed = stat(host.c_str(), &st) == 0;
    if (existed && (S_ISDIR(st.st_mode) || ((writes || (oflags & O_TRUNC)) && isReadOnly(st))))
        return INVALID_HANDLE_VALUE;
    int fd = open(host.c_str(), oflags, 0666);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    if (!existed) plat::NoteGamePathChanged(host);
    auto* h = new FileHandle{fd};
    std::lock_guard<std::mutex> lock(g_handleMutex);
    g_handles.insert(h);
    return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD n, DWORD* done, void* /*overlapped*/) {
    if (done) *done = 0;
    const int fd = fdOf(file);
    if (fd < 0 || (!buffer && n)) return FALSE;
    const long got = plat::detail::readFully(fd, buffer, n);
    if (got < 0) return FALSE;
    if (done) *done = static_cast<DWORD>(got);
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID data, DWORD n, DWORD* done, void* /*overlapped*/) {
    if (done) *done = 0;
    const int fd = fdOf(file);
    if (fd < 0 || (!data && n)) return FALSE;
    const size_t put = plat::detail::writeFully(fd, data, n);
    if (done) *done = static_cast<DWORD>(put);
    return put == n ? TRUE : FALSE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    const int fd = fdOf(file);
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR
                     : method == FILE_END ? SEEK_END : -1;
    if (fd < 0 || whence < 0) return INVALID_SET_FILE_POINTER;
    std::int64_t offset = distance;
    if (distanceHigh)
        offset = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                           static_cast<std::uint32_t>(distance));
    off_t pos = lseek(fd, static_cast<off_t>(offset), whence);
    if (pos < 0) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(pos) >> 32);
    else if (pos > 0xFFFFFFFF) return INVALID_SET_FILE_POINTER;
    return static_cast<DWORD>(pos & 0xFFFFFFFF);
}

DWORD GetFileSize(HANDLE file, DWORD* high) {
    const int fd = fdOf(file);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return INVALID_FILE_SIZE;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (high) *high = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size & 0xFFFFFFFF);
}

bool plat::CloseFileHandle(HANDLE handle) {
    FileHandle* h = static_cast<FileHandle*>(handle);
    {
        std::lock_guard<std::mutex> lock(g_handleMutex);
        if (!g_handles.erase(h)) return false;
    }
    const int rc = close(h->fd);
    delete h;
    return rc == 0;
}
