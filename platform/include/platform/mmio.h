#pragma once
// Multimedia file I/O: buffered files and RIFF chunk navigation, with installable
// I/O procedures. A name of the form "FILE.EXT+ELEMENT" is opened through the
// procedure installed under the four-character code of EXT ("WAV" -> 'WAV ').
// Plain names are game files (case-blind, inside the game folder).

#include "platform/types.h"

using FOURCC = DWORD;
using MMRESULT = UINT;
struct HMMIO__; using HMMIO = HMMIO__*;
using LPMMIOPROC = LRESULT (*)(LPSTR mmioinfo, UINT message, LPARAM param1, LPARAM param2);

struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    LPMMIOPROC pIOProc;
    UINT wErrorRet;
    HANDLE htask;
    LONG cchBuffer;
    char* pchBuffer;
    char* pchNext;
    char* pchEndRead;
    char* pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;    // an I/O procedure's own file position
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;       // form or list type of a RIFF or LIST chunk
    DWORD dwDataOffset;   // file offset of the chunk's data
    DWORD dwFlags;
};
using LPMMCKINFO = MMCKINFO*;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}
#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')

// Open flags.
#define MMIO_READ 0x00000000
#define MMIO_WRITE 0x00000001
#define MMIO_READWRITE 0x00000002
#define MMIO_CREATE 0x00001000
#define MMIO_ALLOCBUF 0x00010000
// Chunk flags.
#define MMIO_FINDCHUNK 0x0010
#define MMIO_FINDRIFF 0x0020
#define MMIO_FINDLIST 0x0040
#define MMIO_CREATERIFF 0x0020
#define MMIO_CREATELIST 0x0040
#define MMIO_DIRTY 0x10000000
// I/O procedure table flags.
#define MMIO_INSTALLPROC 0x00010000
#define MMIO_REMOVEPROC 0x00020000
#define MMIO_FINDPROC 0x00040000
// Messages to an I/O procedure.
#define MMIOM_READ 0
#define MMIOM_WRITE 1
#define MMIOM_SEEK 2
#define MMIOM_OPEN 3
#define MMIOM_CLOSE 4
#define MMIOM_WRITEFLUSH 5
// Errors.
#define MMSYSERR_NOERROR 0
#define MMIOERR_BASE 256
#define MMIOERR_FILENOTFOUND (MMIOERR_BASE + 1)
#define MMIOERR_OUTOFMEMORY (MMIOERR_BASE + 2)
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTCLOSE (MMIOERR_BASE + 4)
#define MMIOERR_CANNOTREAD (MMIOERR_BASE + 5)
#define MMIOERR_CANNOTWRITE (MMIOERR_BASE + 6)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)
#define MMIOERR_CANNOTEXPAND (MMIOERR_BASE + 8)
#define MMIOERR_CHUNKNOTFOUND (MMIOERR_BASE + 9)

#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

// Installs, removes or finds the I/O procedure of a four-character code.
LPMMIOPROC mmioInstallIOProcA(FOURCC fcc, LPMMIOPROC proc, DWORD flags);
// Opens a file (or a "+" element through its I/O procedure); null on failure,
// with the error in info->wErrorRet when info is given.
HMMIO mmioOpenA(LPSTR name, LPMMIOINFO info, DWORD flags);
// Closes the file, writing what is buffered.
MMRESULT mmioClose(HMMIO h, UINT flags);
// Reads up to count bytes; the count read, 0 at the end, -1 on error.
LONG mmioRead(HMMIO h, char* buffer, LONG count);
// Writes count bytes; the count written or -1.
LONG mmioWrite(HMMIO h, const char* buffer, LONG count);
// Moves the file position; the new position or -1.
LONG mmioSeek(HMMIO h, LONG offset, int origin);
// Reads the next chunk header (or searches for one by flags) inside parent.
MMRESULT mmioDescend(HMMIO h, LPMMCKINFO ck, const MMCKINFO* parent, UINT flags);
// Moves past the end of a chunk (and its pad byte); fixes its size if dirty.
MMRESULT mmioAscend(HMMIO h, LPMMCKINFO ck, UINT flags);
// Writes a chunk header (RIFF or LIST with their type) at the current position.
MMRESULT mmioCreateChunk(HMMIO h, LPMMCKINFO ck, UINT flags);
