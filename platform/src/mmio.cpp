// Multimedia file I/O over C streams or installed I/O procedures, and RIFF chunk
// navigation. Chunk searches stay inside their parent and never read past what
// the file holds, so a hostile size field cannot make them loop or overflow.

#include "platform/mmio.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "platform/files.h"

namespace {

struct ProcEntry {
    FOURCC fcc;
    LPMMIOPROC proc;
};

// Guards g_procs only; procedures are called after it is released.
std::mutex g_procLock;
std::vector<ProcEntry> g_procs;

// One open file: either a C stream or an I/O procedure working on info.
struct MmioFile {
    // Passed to the procedure with each call, so it can keep its state here between calls.
    MMIOINFO info{};
    // After a successful open exactly one of file and proc is set, and proc decides which way each
    // operation goes.
    FILE* file = nullptr;
    LPMMIOPROC proc = nullptr;
};

// The handle is the object's address: null stays null, which callers test, and a handle is dead
// once mmioClose has deleted the object.
MmioFile* FromHandle(HMMIO h) { return reinterpret_cast<MmioFile*>(h); }

LPMMIOPROC FindProc(FOURCC fcc) {
    std::lock_guard lock(g_procLock);
    for (const ProcEntry& e : g_procs)
        if (e.fcc == fcc) return e.proc;
    return nullptr;
}

// The four-character code of the extension of a "FILE.EXT+ELEMENT" name, or 0
// for a plain name.
FOURCC CompoundProcCode(const char* name) {
    const char* plus = std::strchr(name, '+');
    if (!plus) return 0;
    const char* dot = nullptr;
    // Takes the last dot before the plus: "A.B.MIX+X.Y" gives "MIX ", and the dot in the element's
    // name does not count.
    for (const char* p = name; p < plus; ++p)
        if (*p == '.') dot = p;
    if (!dot) return 0;
    char code[4] = {' ', ' ', ' ', ' '};
    // Longer extensions are cut to four characters, shorter ones keep the padding spaces.
    for (int i = 0; i < 4 && dot + 1 + i < plus; ++i)
        code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(dot[1 + i])));
    return mmioFOURCC(code[0], code[1], code[2], code[3]);
}

LRESULT CallProc(MmioFile* f, UINT message, LPARAM a, LPARAM b) {
    return f->proc(reinterpret_cast<LPSTR>(&f->info), message, a, b);
}

// Gives -1 on failure and also for a position too large for a LONG.
LONG FilePosition(MmioFile* f) {
    if (f->proc) {
        LRESULT r = CallProc(f, MMIOM_SEEK, 0, SEEK_CUR);
        return r < 0 || r > 0x7FFFFFFF ? -1 : static_cast<LONG>(r);
    }
    long pos = std::ftell(f->file);
    return pos < 0 || pos > 0x7FFFFFFF ? -1 : static_cast<LONG>(pos);
}

// Measures by seeking to the end and back. It relies on info.hmmio, which mmioOpenA sets.
LONG FileSize(MmioFile* f) {
    LONG here = FilePosition(f);
    if (here < 0) return -1;
    LONG end = mmioSeek(f->info.hmmio, 0, SEEK_END);
    mmioSeek(f->info.hmmio, here, SEEK_SET);
    return end;
}

// A short read counts as failure.
bool ReadExact(HMMIO h, void* out, LONG count) { return mmioRead(h, static_cast<char*>(out), count) == count; }

// Writes the low byte first on any host: 0x01020304 goes out as 04 03 02 01.
bool WriteU32(HMMIO h, DWORD v) {
    char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    return mmioWrite(h, b, 4) == 4;
}

// Reads a chunk header at the current position; RIFF and LIST chunks also give
// their type. The header must lie inside [.., limit).
bool ReadChunkHeader(HMMIO h, MMCKINFO* ck, LONG limit) {
    LONG at = FilePosition(FromHandle(h));
    // Widened so that adding 8 near the top of the LONG range cannot wrap.
    if (at < 0 || static_cast<long long>(at) + 8 > limit) return false;
    unsigned char head[8];
    if (!ReadExact(h, head, 8)) return false;
    ck->ckid = plat::LoadU32(head);
    ck->cksize = plat::LoadU32(head + 4);
    // The data starts after id and size, so for RIFF and LIST it includes the type: a header at 0
    // gives offset 8, while the position ends at 12, on the first inner chunk.
    ck->dwDataOffset = static_cast<DWORD>(at) + 8;
    ck->fccType = 0;
    ck->dwFlags = 0;
    if (ck->ckid == FOURCC_RIFF || ck->ckid == FOURCC_LIST) {
        if (static_cast<long long>(at) + 12 > limit || !ReadExact(h, head, 4)) return false;
        ck->fccType = plat::LoadU32(head);
    }
    return true;
}

}  // namespace

// Removes, installs or looks up, with removal winning if both flags are set. Returns the procedure
// concerned, or null when there is none.
LPMMIOPROC mmioInstallIOProcA(FOURCC fcc, LPMMIOPROC proc, DWORD flags) {
    std::lock_guard lock(g_procLock);
    for (auto it = g_procs.begin(); it != g_procs.end(); ++it) {
        if (it->fcc != fcc) continue;
        if (flags & MMIO_REMOVEPROC) {
            LPMMIOPROC old = it->proc;
            g_procs.erase(it);
            return old;
        }
        if (flags & MMIO_INSTALLPROC) {
            // Replaced in place, so each code has one entry. Files already open keep the procedure
            // they were opened with.
            it->proc = proc;
            return proc;
        }
        return it->proc;
    }
    if ((flags & MMIO_INSTALLPROC) && proc) {
        g_procs.push_back({fcc, proc});
        return proc;
    }
    return nullptr;
}

// The procedure is sought in order: the one given in info, the one installed for its code, then
// the one for the extension of a compound name. Only without any of these is the name opened as a
// C stream.
HMMIO mmioOpenA(LPSTR name, LPMMIOINFO info, DWORD flags) {
    auto fail = [&](UINT error) -> HMMIO {
        if (info) info->wErrorRet = error;
        return nullptr;
    };
    if (!name) return fail(MMIOERR_CANNOTOPEN);
    auto* f = new MmioFile;
    if (info) {
        f->info = *info;
        f->proc = info->pIOProc;
        if (!f->proc && info->fccIOProc) f->proc = FindProc(info->fccIOProc);
    }
    if (!f->proc) {
        if (FOURCC code = CompoundProcCode(name)) {
            f->proc = FindProc(code);
            // A compound name whose extension has no procedure fails instead of being opened as a
            // plain file.
            if (!f->proc) {
                delete f;
                return fail(MMIOERR_CANNOTOPEN);
            }
        }
    }
    // Filled in before the open call, because the procedure is handed info there.
    f->info.dwFlags = flags;
    f->info.hmmio = reinterpret_cast<HMMIO>(f);
    f->info.lDiskOffset = 0;
    f->info.wErrorRet = 0;
    if (f->proc) {
        f->info.pIOProc = f->proc;
        LRESULT r = CallProc(f, MMIOM_OPEN, reinterpret_cast<LPARAM>(name), 0);
        // Any nonzero answer is the error code. The object is freed without a close call to the
        // procedure.
        if (r != 0) {
            delete f;
            return fail(static_cast<UINT>(r));
        }
    } else {
        // Writing without MMIO_CREATE uses "r+b", which needs an existing file and keeps its
        // contents; the "w" modes empty it.
        const char* mode = (flags & MMIO_CREATE) ? ((flags & MMIO_READWRITE) ? "w+b" : "wb")
                           : (flags & (MMIO_WRITE | MMIO_READWRITE)) ? "r+b"
                                                                     : "rb";
        f->file = GameFileOpen(name, mode);
        if (!f->file) {
            delete f;
            return fail(MMIOERR_CANNOTOPEN);
        }
    }
    if (info) info->wErrorRet = 0;
    return reinterpret_cast<HMMIO>(f);
}

MMRESULT mmioClose(HMMIO h, UINT) {
    MmioFile* f = FromHandle(h);
    if (!f) return MMIOERR_CANNOTCLOSE;
    MMRESULT result = 0;
    if (f->proc) {
        CallProc(f, MMIOM_CLOSE, 0, 0);
    } else if (std::fclose(f->file) != 0) {
        result = MMIOERR_CANNOTCLOSE;
    }
    // The handle is gone even when closing reports an error.
    delete f;
    return result;
}

// Returns fewer bytes than asked near the end of the file and 0 at the end; -1 means a bad
// argument or an error before any byte was read.
LONG mmioRead(HMMIO h, char* buffer, LONG count) {
    MmioFile* f = FromHandle(h);
    if (!f || !buffer || count < 0) return -1;
    if (f->proc) return static_cast<LONG>(CallProc(f, MMIOM_READ, reinterpret_cast<LPARAM>(buffer), count));
    size_t n = std::fread(buffer, 1, static_cast<size_t>(count), f->file);
    if (n == 0 && std::ferror(f->file)) return -1;
    return static_cast<LONG>(n);
}

LONG mmioWrite(HMMIO h, const char* buffer, LONG count) {
    MmioFile* f = FromHandle(h);
    if (!f || !buffer || count < 0) return -1;
    if (f->proc) return static_cast<LONG>(CallProc(f, MMIOM_WRITE, reinterpret_cast<LPARAM>(buffer), count));
    size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), f->file);
    // Unlike a read, a partial write is reported as -1.
    return n == static_cast<size_t>(count) ? count : -1;
}

// Returns the new position from the start of the file, or -1.
LONG mmioSeek(HMMIO h, LONG offset, int origin) {
    MmioFile* f = FromHandle(h);
    if (!f) return -1;
    if (f->proc) {
        LRESULT r = CallProc(f, MMIOM_SEEK, offset, origin);
        return r < 0 || r > 0x7FFFFFFF ? -1 : static_cast<LONG>(r);
    }
    if (std::fseek(f->file, offset, origin) != 0) return -1;
    return FilePosition(f);
}

// Searches forward from the current position, so the caller must stand at a chunk header inside
// the parent. After a match the position is just past the header; after a failed search it is not
// restored.
MMRESULT mmioDescend(HMMIO h, LPMMCKINFO ck, const MMCKINFO* parent, UINT flags) {
    MmioFile* f = FromHandle(h);
    if (!f || !ck) return MMIOERR_CANNOTREAD;
    // The search ends at the parent's end, or at the end of the file.
    LONG fileSize = FileSize(f);
    if (fileSize < 0) return MMIOERR_CANNOTSEEK;
    long long limit = fileSize;
    // A parent that claims more than the file holds is cut: offset 8 and size 5000 in a file of
    // 1000 bytes give limit 1000.
    if (parent) limit = std::min<long long>(limit, static_cast<long long>(parent->dwDataOffset) + parent->cksize);

    FOURCC wantId = 0;
    FOURCC wantType = 0;
    if (flags & MMIO_FINDCHUNK) wantId = ck->ckid;
    if (flags & MMIO_FINDRIFF) { wantId = FOURCC_RIFF; wantType = ck->fccType; }
    if (flags & MMIO_FINDLIST) { wantId = FOURCC_LIST; wantType = ck->fccType; }

    for (;;) {
        // Read into a local, so ck keeps the caller's values when nothing is found.
        MMCKINFO found;
        if (!ReadChunkHeader(h, &found, static_cast<LONG>(limit))) return MMIOERR_CHUNKNOTFOUND;
        // Without a find flag the first chunk matches; a wanted type of 0 accepts any type.
        bool match = wantId == 0 || (found.ckid == wantId && (wantType == 0 || found.fccType == wantType));
        if (match) {
            *ck = found;
            return 0;
        }
        // Chunks are padded to even length: data at 20 with size 5 puts the next header at 26.
        long long next = static_cast<long long>(found.dwDataOffset) + found.cksize + (found.cksize & 1);
        if (next >= limit || next > 0x7FFFFFFF) return MMIOERR_CHUNKNOTFOUND;
        if (mmioSeek(h, static_cast<LONG>(next), SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
    }
}

// For a chunk that was read, moves past its data and padding. For one marked dirty by
// mmioCreateChunk, first fills in the size.
MMRESULT mmioAscend(HMMIO h, LPMMCKINFO ck, UINT) {
    MmioFile* f = FromHandle(h);
    if (!f || !ck) return MMIOERR_CANNOTSEEK;
    if (ck->dwFlags & MMIO_DIRTY) {
        // The chunk was written: its size is what lies between its start and here.
        LONG end = FilePosition(f);
        if (end < 0 || static_cast<DWORD>(end) < ck->dwDataOffset) return MMIOERR_CANNOTSEEK;
        ck->cksize = static_cast<DWORD>(end) - ck->dwDataOffset;
        // The size field is the four bytes before the data. With data at 20 and the position at
        // 25, size 5 is written at 16.
        if (mmioSeek(h, static_cast<LONG>(ck->dwDataOffset - 4), SEEK_SET) < 0 || !WriteU32(h, ck->cksize))
            return MMIOERR_CANNOTWRITE;
        // Back to the end of the data, so the pad byte follows it: at 25 in that example.
        if (mmioSeek(h, end, SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
        if (ck->cksize & 1) {
            char pad = 0;
            if (mmioWrite(h, &pad, 1) != 1) return MMIOERR_CANNOTWRITE;
        }
        // Cleared so that a second ascend only seeks and does not measure the size again.
        ck->dwFlags &= ~static_cast<DWORD>(MMIO_DIRTY);
        return 0;
    }
    long long next = static_cast<long long>(ck->dwDataOffset) + ck->cksize + (ck->cksize & 1);
    if (next > 0x7FFFFFFF || mmioSeek(h, static_cast<LONG>(next), SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
    return 0;
}

// Writes the header with the size the caller gave, which mmioAscend later replaces with the
// measured one. The type of a RIFF or LIST chunk counts towards that size.
MMRESULT mmioCreateChunk(HMMIO h, LPMMCKINFO ck, UINT flags) {
    MmioFile* f = FromHandle(h);
    if (!f || !ck) return MMIOERR_CANNOTWRITE;
    LONG at = FilePosition(f);
    if (at < 0) return MMIOERR_CANNOTSEEK;
    if (flags & MMIO_CREATERIFF) ck->ckid = FOURCC_RIFF;
    if (flags & MMIO_CREATELIST) ck->ckid = FOURCC_LIST;
    if (!WriteU32(h, ck->ckid) || !WriteU32(h, ck->cksize)) return MMIOERR_CANNOTWRITE;
    ck->dwDataOffset = static_cast<DWORD>(at) + 8;
    if (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) {
        if (!WriteU32(h, ck->fccType)) return MMIOERR_CANNOTWRITE;
    }
    ck->dwFlags = MMIO_DIRTY;
    return 0;
}
