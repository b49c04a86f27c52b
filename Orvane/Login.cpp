/*
 * Writes the engine's debug messages to a text file and turns display result codes into readable
 * texts. The first LogPrintf call creates the file through CreateLogFile; later calls reopen it
 * and append at the end. A second log is a stream that stays open from OpenStreamLog to
 * CloseStreamLog, with its own name but the same LogSwitches, so opening it enables LogPrintf and
 * closing it disables LogPrintf. LogDDError connects the two halves by logging what DDErrorText
 * finds in the table. The switches, names and buffer are plain globals shared without a lock.
 */
#include "Orvane/Login.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>

#include "Orvane/Memory.h"
#include "Orvane/String.h"
#include "platform/ddraw.h"
#include "platform/files.h"

LogSwitchSet LogSwitches;
// Falls back to 0 when the log file cannot be created and when the stream log is closed.
int LogDetail = 0;
// Owned here and replaced through StrFree and StrDup, so it must hold a heap string or null, not a
// literal.
char* LogFileName = nullptr;
// Each LogPrintf that reaches its file overwrites this, so a text left here lasts only until the
// next message. Do not pass the buffer itself as an argument to LogPrintf: formatting a buffer
// into itself is undefined.
char LogBuffer[kLogBufferSize];

namespace {

constexpr const char* kDefaultLogName = "DEBUG.LOG";
constexpr const char* kDefaultStreamLogName = "DEBUG2.LOG";
// The banner lines carry their line feed in front, so they can be joined without separators.
constexpr const char* kProgramLine = "\nProgram: ZAREZ v1.0 1997/1998";
constexpr const char* kFreeLine1 = "\nOrvane 3D engine";
constexpr const char* kFreeLine2 = "\nEngine messages, newest last";
constexpr const char* kInitLine = "\n# nLOG FILE Initialized #";

// Null while no stream log is open. Non-null only means that the path was resolved: the stream
// object stays even if its file failed to open.
std::ofstream* StreamLog = nullptr;
// A heap copy of the name last given to OpenStreamLog, freed on reopening and on closing.
char* StreamLogName = nullptr;

// Starts a new line first and leaves the rule unterminated, so the next text must bring its own
// line feed. With n = 0 only the line feed is written.
void WriteRule(FILE* f, char c, int n) {
    std::fputc('\n', f);
    for (int i = 0; i < n; ++i) std::fputc(c, f);
}

void WriteBanner(FILE* f) {
    WriteRule(f, '-', 35);
    std::fprintf(f, "%s%s%s%s", kProgramLine, kFreeLine1, kFreeLine2, kInitLine);
    WriteRule(f, '-', 35);
    std::fputc('\n', f);
}

// Creates the log file (truncating an old one) with its banner; false when it
// cannot be created.
bool CreateLogFile() {
    // Cleared before any other call, so a LogPrintf reached from the steps below would not start
    // creating the file again.
    LogSwitches.firstCall = 0;
    // A name set before the first message is kept; the default only fills a gap.
    if (!LogFileName) LogFileName = StrDup(kDefaultLogName);
    LogSwitches.enabled = 1;
    FILE* f = LogFileName ? GameFileOpen(LogFileName, "wb") : nullptr;
    if (!f) {
        // A failure switches the log off, so later messages return at once instead of retrying the
        // file each time. Setting firstCall back means that once enabled is turned on again, as
        // OpenStreamLog does, the next message tries to create the file anew.
        LogSwitches.enabled = 0;
        LogDetail = 0;
        LogSwitches.firstCall = 1;
        return false;
    }
    // Without the banner the file is still created, only empty, which LogPrintf needs because it
    // opens an existing file.
    if (LogSwitches.banner) WriteBanner(f);
    std::fclose(f);
    return true;
}

}  // namespace

void LogPrintf(const char* format, ...) {
    if (!LogSwitches.enabled || !format) return;
    // Creation waits for the first enabled message, so a run that logs nothing leaves an old log
    // untouched.
    if (LogSwitches.firstCall && !CreateLogFile()) return;
    // This mode opens an existing file without truncating it and does not create one. If the file
    // has gone since the first message, the message is dropped.
    FILE* f = GameFileOpen(LogFileName, "rb+");
    if (!f) return;
    // The mode starts at offset 0, so without this seek each message would overwrite the banner
    // and the messages before it.
    std::fseek(f, 0, SEEK_END);
    va_list args;
    va_start(args, format);
    std::vsnprintf(LogBuffer, sizeof LogBuffer, format, args);
    va_end(args);
    // The finished text goes through "%s" because it may contain percent signs that came in with
    // the arguments.
    std::fprintf(f, "%s", LogBuffer);
    std::fclose(f);
}

// Meant to be called before the first message: firstCall is not set again, so a file named later
// is not created and receives messages only if it already exists. The name must not point into
// LogFileName, which is freed before the copy is made.
void SetLogFileName(const char* name) {
    if (!name) return;
    StrFree(&LogFileName);
    LogFileName = StrDup(name);
}

// The text is passed as an argument, not as the format, so nothing in it is read as a conversion.
void LogDDError(HRESULT code) { LogPrintf("%s", DDErrorText(code)); }

// May be called again while a stream log is open; the old one is then closed and replaced. The
// name must not be StreamLogName itself, which is freed first.
void OpenStreamLog(const char* name) {
    StrFree(&StreamLogName);
    StreamLogName = StrDup(name ? name : kDefaultStreamLogName);
    // Deleting the stream flushes and closes the old file before the new one is opened with
    // truncation, which matters when both have the same name. Deleting null does nothing.
    delete StreamLog;
    StreamLog = nullptr;
    std::string host;
    // The game path is translated into a host path because std::ofstream opens the file directly,
    // not through GameFileOpen.
    if (StreamLogName && plat::ResolveGamePath(StreamLogName, host, plat::Resolve::Create)) {
        StreamLog = new std::ofstream(host, std::ios::out | std::ios::trunc | std::ios::binary);
        if (StreamLog->is_open() && LogSwitches.banner) {
            *StreamLog << '\n' << std::string(29, '#') << kProgramLine << kFreeLine1 << kFreeLine2
                       << kInitLine << '\n' << std::string(29, '#') << '\n';
            // The stream stays open, so the banner is flushed to reach the file now instead of
            // when the buffer fills.
            StreamLog->flush();
        }
    }
    // Set even when the stream could not be opened, so this call also revives LogPrintf after a
    // failed creation or an earlier CloseStreamLog.
    LogSwitches.enabled = 1;
}

void CloseStreamLog() {
    StrFree(&StreamLogName);
    // The closing lines depend on the same switch as the banner. A stream whose file never opened
    // ignores these writes.
    if (LogSwitches.banner && StreamLog) {
        *StreamLog << "\n\n" << std::string(29, '#') << "\n# LOG FILE Closed #\n"
                   << std::string(29, '#');
    }
    delete StreamLog;
    StreamLog = nullptr;
    // This stops LogPrintf too, until enabled is set again. As firstCall is untouched, a log that
    // had already been created is then continued, not truncated.
    LogSwitches.enabled = 0;
    LogDetail = 0;
}

// ---------------------------------------------------------------------------
// Result codes of the display and 3D device interfaces and their texts.

namespace {

// The Direct3D and retained-mode codes (700 and up) are only ever shown here.
constexpr HRESULT D3DCode(int code) { return MakeDDHResult(code); }

// The text points to a string literal, so nobody frees it.
struct ErrorRow {
    HRESULT code;
    const char* text;
};

// Searched from the top by DDErrorText and the first match wins, so the order matters only if two
// names stand for the same value; otherwise a new row can go anywhere. No text begins with a line
// feed, so a logged one continues the current line of the log.
constexpr ErrorRow kErrorRows[] = {
    {DD_OK, " No error."},
    {DDERR_UNSUPPORTED, " The operation is not supported."},
    {E_NOINTERFACE, " E_NOINTERFACE"},
    {DDERR_GENERIC, " Generic failure."},
    {DDERR_OUTOFMEMORY, " DirectDraw does not have enough memory to perform the operation."},
    {DDERR_INVALIDPARAMS, " Invalid parameters were passed to the method."},
    {DDERR_ALREADYINITIALIZED, "DDERR_ALREADYINITIALIZED: This object is already initialized."},
    {DDERR_CANNOTATTACHSURFACE, "DDERR_CANNOTATTACHSURFACE: This surface can not be attached to the requested surface."},
    {DDERR_CANNOTDETACHSURFACE, "DDERR_CANNOTDETACHSURFACE: This surface can not be detached from the requested surface."},
    {DDERR_CURRENTLYNOTAVAIL, "DDERR_CURRENTLYNOTAVAIL: Support is currently not available."},
    {DDERR_EXCEPTION, " An exception was encountered while performing the requested operation."},
    {DDERR_HEIGHTALIGN, " The height of the rectangle is not a multiple of the required alignment."},
    {DDERR_INCOMPATIBLEPRIMARY, " Unable to match the primary surface creation request with the existing primary surface."},
    {DDERR_INVALIDCAPS, " One or more of the capability bits passed to the callback are incorrect."},
    {DDERR_INVALIDCLIPLIST, " The clip list passed is not valid."},
    {DDERR_INVALIDMODE, " The requested display mode is not supported."},
    {DDERR_INVALIDOBJECT, " The object was not created properly."},
    {DDERR_INVALIDPIXELFORMAT, " The pixel format is not valid."},
    {DDERR_INVALIDRECT, " The rectangle provided is not valid."},
    {DDERR_LOCKEDSURFACES, " The operation needs surfaces that are still locked."},
    {DDERR_NO3D, " There is no 3D support present."},
    {DDERR_NOALPHAHW, " There is no alpha acceleration hardware present or available."},
    {DDERR_NOCLIPLIST, " No clip list is available."},
    {DDERR_NOCOLORCONVHW, " There is no hardware for colour conversion."},
    {DDERR_NOCOOPERATIVELEVELSET, " The cooperative level has not been set."},
    {DDERR_NOCOLORKEY, " The surface has no colour key."},
    {DDERR_NOCOLORKEYHW, " There is no hardware support for the destination colour key."},
    {DDERR_NOEXCLUSIVEMODE, " The operation requires exclusive mode."},
    {DDERR_NOFLIPHW, " Flipping visible surfaces is not supported."},
    {DDERR_NOGDI, " There is no GDI present."},
    {DDERR_NOMIRRORHW, " There is no mirroring hardware present or available."},
    {DDERR_NOTFOUND, " The requested item was not found."},
    {DDERR_NOOVERLAYHW, " There is no overlay hardware present or available."},
    {DDERR_NORASTEROPHW, " There is no raster operation hardware present or available."},
    {DDERR_NOROTATIONHW, " There is no rotation hardware present or available."},
    {DDERR_NOSTRETCHHW, " There is no hardware support for stretching."},
    {DDERR_NOT4BITCOLOR, " The surface is not a 4-bit palettized surface."},
    {DDERR_NOT4BITCOLORINDEX, " The surface is not a 4-bit colour-index palettized surface."},
    {DDERR_NOT8BITCOLOR, " The surface is not an 8-bit palettized surface."},
    {DDERR_NOTEXTUREHW, " There is no texture mapping hardware present or available."},
    {DDERR_NOVSYNCHW, " There is no hardware support for vertical blank synchronisation."},
    {DDERR_NOZBUFFERHW, " There is no hardware support for Z-buffers."},
    {DDERR_NOZOVERLAYHW, " There is no hardware support for Z-ordering of overlays."},
    {DDERR_OUTOFCAPS, " The hardware needed for the operation has already been allocated."},
    {DDERR_OUTOFVIDEOMEMORY, " DirectDraw does not have enough memory to perform the operation."},
    {DDERR_OVERLAYCANTCLIP, " The hardware does not support clipped overlays."},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE, " Only one colour key can be active on an overlay."},
    {DDERR_PALETTEBUSY, " Access to this palette is being refused because it is locked by another thread."},
    {DDERR_COLORKEYNOTSET, " No source colour key was specified for the operation."},
    {DDERR_SURFACEALREADYATTACHED, " This surface is already attached to the surface it is being attached to."},
    {DDERR_SURFACEALREADYDEPENDENT, " This surface is already a dependency of the surface it is being made a dependency of."},
    {DDERR_SURFACEBUSY, " Access to this surface is being refused because it is locked by another thread."},
    {DDERR_SURFACEISOBSCURED, " Access to the surface is refused because the surface is obscured."},
    {DDERR_SURFACELOST, " Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object representing this surface should have Restore called on it."},
    {DDERR_SURFACENOTATTACHED, " The requested surface is not attached."},
    {DDERR_TOOBIGHEIGHT, " The height requested is too large."},
    {DDERR_TOOBIGSIZE, " The size requested is too large."},
    {DDERR_TOOBIGWIDTH, " The width requested is too large."},
    {DDERR_UNSUPPORTEDFORMAT, " The pixel format requested is unsupported."},
    {DDERR_UNSUPPORTEDMASK, " The bitmask in the pixel format requested is unsupported."},
    {DDERR_VERTICALBLANKINPROGRESS, " A vertical blank is in progress."},
    {DDERR_WASSTILLDRAWING, " The previous blit operation is still being performed."},
    {DDERR_XALIGN, " The rectangle's left edge is not aligned as required."},
    {DDERR_INVALIDDIRECTDRAWGUID, " The GUID passed to DirectDrawCreate is not a valid driver identifier."},
    {DDERR_DIRECTDRAWALREADYCREATED, " A DirectDraw object representing this driver has already been created."},
    {DDERR_NODIRECTDRAWHW, " A hardware-only DirectDraw object could not be created: the driver has no hardware."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, " This process has already created a primary surface."},
    {DDERR_NOEMULATION, " Software emulation is not available."},
    {DDERR_REGIONTOOSMALL, " The region passed to the clipper is too small."},
    {DDERR_CLIPPERISUSINGHWND, " The clipper is using a window handle to track the clip list."},
    {DDERR_NOCLIPPERATTACHED, " No clipper is attached to the surface."},
    {DDERR_NOHWND, " The clipper has no window handle."},
    {DDERR_HWNDSUBCLASSED, " The window has already been subclassed by this DirectDraw object."},
    {DDERR_HWNDALREADYSET, " The window handle has already been set for this cooperative level."},
    {DDERR_NOPALETTEATTACHED, " No palette is attached to the surface."},
    {DDERR_NOPALETTEHW, " There is no hardware support for 16 or 256 colour palettes."},
    {DDERR_BLTFASTCANTCLIP, " A clipper is attached to the destination surface of a fast blit."},
    {DDERR_NOBLTHW, " There is no blitter hardware present."},
    {DDERR_NODDROPSHW, " There is no DirectDraw raster operation hardware."},
    {DDERR_OVERLAYNOTVISIBLE, " The overlay is not visible."},
    {DDERR_NOOVERLAYDEST, " The overlay has no destination."},
    {DDERR_INVALIDPOSITION, " The position of the overlay on the destination is no longer legal."},
    {DDERR_NOTAOVERLAYSURFACE, " The surface is not an overlay surface."},
    {DDERR_EXCLUSIVEMODEALREADYSET, " Another application already holds exclusive mode."},
    {DDERR_NOTFLIPPABLE, " The surface is not part of a flipping chain."},
    {DDERR_CANTDUPLICATE, " Primary and 3D surfaces, and surfaces implicitly created, cannot be duplicated."},
    {DDERR_NOTLOCKED, " The surface was not locked."},
    {DDERR_CANTCREATEDC, " A device context could not be created for this surface."},
    {DDERR_NODC, " No device context exists for this surface."},
    {DDERR_WRONGMODE, " This surface was created in a display mode that is no longer current."},
    {DDERR_IMPLICITLYCREATED, " This surface was created implicitly and cannot be released alone."},
    {DDERR_NOTPALETTIZED, " The surface is not palettized."},
    {D3DCode(700), " D3DERR_BADMAJORVERSION"},
    {D3DCode(701), " D3DERR_BADMINORVERSION"},
    {D3DCode(710), " D3DERR_EXECUTE_CREATE_FAILED"},
    {D3DCode(711), " D3DERR_EXECUTE_DESTROY_FAILED"},
    {D3DCode(712), " D3DERR_EXECUTE_LOCK_FAILED"},
    {D3DCode(713), " D3DERR_EXECUTE_UNLOCK_FAILED"},
    {D3DCode(714), " D3DERR_EXECUTE_LOCKED"},
    {D3DCode(715), " D3DERR_EXECUTE_NOT_LOCKED"},
    {D3DCode(716), " D3DERR_EXECUTE_FAILED"},
    {D3DCode(717), " D3DERR_EXECUTE_CLIPPED_FAILED"},
    {D3DCode(720), " D3DERR_TEXTURE_NO_SUPPORT"},
    {D3DCode(721), " D3DERR_TEXTURE_CREATE_FAILED"},
    {D3DCode(722), " D3DERR_TEXTURE_DESTROY_FAILED"},
    {D3DCode(723), " D3DERR_TEXTURE_LOCK_FAILED"},
    {D3DCode(724), " D3DERR_TEXTURE_UNLOCK_FAILED"},
    {D3DCode(725), " D3DERR_TEXTURE_LOAD_FAILED"},
    {D3DCode(727), " D3DERR_TEXTURELOCKED"},
    {D3DCode(728), " D3DERR_TEXTURE_NOT_LOCKED"},
    {D3DCode(730), " D3DERR_MATRIX_CREATE_FAILED"},
    {D3DCode(731), " D3DERR_MATRIX_DESTROY_FAILED"},
    {D3DCode(732), " D3DERR_MATRIX_SETDATA_FAILED"},
    {D3DCode(734), " D3DERR_SETVIEWPORTDATA_FAILED"},
    {D3DCode(740), " D3DERR_MATERIAL_CREATE_FAILED"},
    {D3DCode(741), " D3DERR_MATERIAL_DESTROY_FAILED"},
    {D3DCode(742), " D3DERR_MATERIAL_SETDATA_FAILED"},
    {D3DCode(750), " D3DERR_LIGHT_SET_FAILED"},
    {D3DCode(781), " The object is not valid."},
    {D3DCode(782), " The object is of the wrong type."},
    {D3DCode(783), " Out of memory."},
    {D3DCode(784), " The face is already used in a mesh."},
    {D3DCode(785), " The object was not found."},
    {D3DCode(786), " The operation is not implemented yet."},
    {D3DCode(787), " The file was not found."},
    {D3DCode(788), " The file is not valid."},
    {D3DCode(789), " The device is not valid."},
    {D3DCode(790), " A value is not valid."},
    {D3DCode(791), " The major version does not match."},
    {D3DCode(792), " The minor version does not match."},
    {D3DCode(793), " The operation could not be executed."},
};

}  // namespace

// A linear search, which is enough for a path taken only to report results. Success has a row of
// its own, so DD_OK gives " No error." and not the fallback.
const char* DDErrorText(HRESULT code) {
    for (const ErrorRow& row : kErrorRows)
        if (row.code == code) return row.text;
    // The fallback does not contain the code, so a caller that needs the number must log it
    // separately.
    return " Unrecognized error value.";
}
