#pragma once
// Settings in Windows ini files ("profile strings"). Sections and keys match
// case-blind. A bare file name (no folder) lies in the Windows folder
// (GetWindowsDirectoryA); a name with a folder is a game path. Files are
// Windows-1252 bytes with CR LF, LF or CR line ends; writes keep every other
// line byte for byte and replace the file whole (never half-written). Names
// asked for lose surrounding spaces (not tabs).

#include "platform/types.h"

// Copies the value of section/key (blanks and surrounding quotes removed) or the
// default (NULL = "") into out. Section NULL lists the section names, key NULL
// the keys (lines with '=') of the section, as the file has them, each
// NUL-ended with a final extra NUL (one NUL for an empty list). Returns the
// count copied without the last NUL: size-1 when a value was cut, size-2 when a
// list was cut or fills the buffer exactly.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                               LPSTR out, DWORD size, LPCSTR file);

// The leading decimal number (with sign) or 0x hex number of section/key, or the default.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);

// Copies every "key=value" line of a section (and bare lines as they are), each
// NUL-ended, with a final extra NUL (one NUL for an empty section). Returns the
// count without the last NUL (size-2 when cut or filling the buffer exactly).
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file);

// Sets section/key to value, adding the section or key (without surrounding
// spaces) when missing. A NULL value deletes the key; a NULL key deletes the section.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
