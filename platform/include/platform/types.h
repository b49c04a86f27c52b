/*
 * Supplies the fixed-width integers, handle types, small records and packing helpers that
 * Windows-style code needs, all in the header and without state. LONG and DWORD stay 32 bits wide
 * even where the host's long has 64. MAKELONG and its wrappers join two 16-bit halves into one
 * message parameter; LOWORD, HIWORD and the GET_ helpers take it apart again, the latter keeping
 * the sign.
 */
#pragma once
// The basic Windows types and constants the game's code is written against.
// Handles, WPARAM, LPARAM and LRESULT are pointer-sized; records that go to a
// file or over the wire are never written by copying these.

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using FLOAT = float;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using HRESULT = std::int32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;

// Both members share the same eight bytes; LowPart is the low half of QuadPart only on a
// little-endian host.
union LARGE_INTEGER {
    struct { DWORD LowPart; LONG HighPart; } u;
    LONGLONG QuadPart;
};

// Opaque handle types. Each is a distinct pointer type so they do not mix.
using HANDLE = void*;
struct HWND__;      using HWND = HWND__*;
struct HINSTANCE__; using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HFONT__;     using HFONT = HFONT__*;
struct HDC__;       using HDC = HDC__*;
struct HGDIOBJ__;   using HGDIOBJ = HGDIOBJ__*;
struct HBRUSH__;    using HBRUSH = HBRUSH__*;
struct HICON__;     using HICON = HICON__*;
using HCURSOR = HICON;
struct HMENU__;     using HMENU = HMENU__*;
struct HACCEL__;    using HACCEL = HACCEL__*;
struct HBITMAP__;   using HBITMAP = HBITMAP__*;

// All bits set, so a null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Counts the ending NUL, leaving 259 characters for the path.
#define MAX_PATH 260

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// Tests the sign only, so positive codes are successes too, unlike a comparison with S_OK.
#define SUCCEEDED(hr) ((HRESULT)(hr) >= 0)
#define FAILED(hr) ((HRESULT)(hr) < 0)

struct POINT { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return MAKELONG(lo, hi); }
// Widens without sign: on a 64-bit host two halves of 0xFFFF give 0xFFFFFFFF, not -1.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
// The cast to short restores negative coordinates: a low word of 0xFFFB gives -5, where LOWORD
// alone would give 65531.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lp))); }
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<short>(HIWORD(wp)); }
// Red lies in the lowest byte: RGB(1, 2, 3) is 0x00030201. Each argument is cut to a byte, so 256
// becomes 0.
#define RGB(r, g, b) ((DWORD)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
