#include "Orvane/Login.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>

#include "Orvane/Memory.h"
#include "Orvane/String.h"
#include "platform/files.h"

int LogEnabled = 1;
int LogBanner = 1;
int LogFirstCall = 1;
int LogDetail = 0;
char* LogFileName = nullptr;
char LogBuffer[kLogBufferSize];

namespace {

constexpr const char* kDefaultLogName = "DEBUG.LOG";
constexpr const char* kDefaultStreamLogName = "DEBUG2.LOG";
constexpr const char* kProgramLine = "\nProgram: ZAREZ v1.0 1997/1998";
constexpr const char* kFreeLine1 = "\nOrvane 3D engine";
constexpr const char* kFreeLine2 = "\nEngine messages, newest last";
constexpr const char* kInitLine = "\n# nLOG FILE Initialized #";

std::ofstream* StreamLog = nullptr;
char* StreamLogName = nullptr;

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
    LogFirstCall = 0;
    if (!LogFileName) LogFileName = StrDup(kDefaultLogName);
    LogEnabled = 1;
    FILE* f = LogFileName ? GameFileOpen(LogFileName, "wb") : nullptr;
    if (!f) {
        LogEnabled = 0;
        LogDetail = 0;
        LogFirstCall = 1;
        return false;
    }
    if (LogBanner) WriteBanner(f);
    std::fclose(f);
    return true;
}

}  // namespace

void LogPrintf(const char* format, ...) {
    if (!LogEnabled || !format) return;
    if (LogFirstCall && !CreateLogFile()) return;
    FILE* f = GameFileOpen(LogFileName, "rb+");
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    va_list args;
    va_start(args, format);
    std::vsnprintf(LogBuffer, sizeof LogBuffer, format, args);
    va_end(args);
    std::fprintf(f, "%s", LogBuffer);
    std::fclose(f);
}

void SetLogFileName(const char* name) {
    if (!name) return;
    StrFree(&LogFileName);
    LogFileName = StrDup(name);
}

void LogDDError(HRESULT code) { LogPrintf("%s", DDErrorText(code)); }

void OpenStreamLog(const char* name) {
    StrFree(&StreamLogName);
    StreamLogName = StrDup(name ? name : kDefaultStreamLogName);
    delete StreamLog;
    StreamLog = nullptr;
    std::string host;
    if (StreamLogName && plat::ResolveGamePath(StreamLogName, host, plat::Resolve::Create)) {
        StreamLog = new std::ofstream(host, std::ios::out | std::ios::trunc | std::ios::binary);
        if (StreamLog->is_open() && LogBanner) {
            *StreamLog << '\n' << std::string(29, '#') << kProgramLine << kFreeLine1 << kFreeLine2
                       << kInitLine << '\n' << std::string(29, '#') << '\n';
            StreamLog->flush();
        }
    }
    LogEnabled = 1;
}

void CloseStreamLog() {
    StrFree(&StreamLogName);
    if (LogBanner && StreamLog) {
        *StreamLog << "\n\n" << std::string(29, '#') << "\n# LOG FILE Closed #\n"
                   << std::string(29, '#');
    }
    delete StreamLog;
    StreamLog = nullptr;
    LogEnabled = 0;
    LogDetail = 0;
}

// ---------------------------------------------------------------------------
// Result codes of the display and 3D device interfaces and their texts.

namespace {

constexpr HRESULT DDCode(unsigned code) { return static_cast<HRESULT>(0x88760000u | code); }
constexpr HRESULT ComCode(unsigned code) { return static_cast<HRESULT>(code); }

struct ErrorRow {
    HRESULT code;
    const char* text;
};

constexpr ErrorRow kErrorRows[] = {
    {0, " No error."},
    {ComCode(0x80004001u), " The operation is not supported."},
    {ComCode(0x80004002u), " E_NOINTERFACE"},
    {ComCode(0x80004005u), " Generic failure."},
    {ComCode(0x8007000Eu), " DirectDraw does not have enough memory to perform the operation."},
    {ComCode(0x80070057u), " Invalid parameters were passed to the method."},
    {DDCode(5), "DDERR_ALREADYINITIALIZED: This object is already initialized."},
    {DDCode(10), "DDERR_CANNOTATTACHSURFACE: This surface can not be attached to the requested surface."},
    {DDCode(20), "DDERR_CANNOTDETACHSURFACE: This surface can not be detached from the requested surface."},
    {DDCode(40), "DDERR_CURRENTLYNOTAVAIL: Support is currently not available."},
    {DDCode(55), " An exception was encountered while performing the requested operation."},
    {DDCode(90), " The height of the rectangle is not a multiple of the required alignment."},
    {DDCode(95), " Unable to match the primary surface creation request with the existing primary surface."},
    {DDCode(100), " One or more of the capability bits passed to the callback are incorrect."},
    {DDCode(110), " The clip list passed is not valid."},
    {DDCode(120), " The requested display mode is not supported."},
    {DDCode(130), " The object was not created properly."},
    {DDCode(145), " The pixel format is not valid."},
    {DDCode(150), " The rectangle provided is not valid."},
    {DDCode(160), " The operation needs surfaces that are still locked."},
    {DDCode(170), " There is no 3D support present."},
    {DDCode(180), " There is no alpha acceleration hardware present or available."},
    {DDCode(205), " No clip list is available."},
    {DDCode(210), " There is no hardware for colour conversion."},
    {DDCode(212), " The cooperative level has not been set."},
    {DDCode(215), " The surface has no colour key."},
    {DDCode(220), " There is no hardware support for the destination colour key."},
    {DDCode(225), " The operation requires exclusive mode."},
    {DDCode(230), " Flipping visible surfaces is not supported."},
    {DDCode(240), " There is no GDI present."},
    {DDCode(250), " There is no mirroring hardware present or available."},
    {DDCode(255), " The requested item was not found."},
    {DDCode(260), " There is no overlay hardware present or available."},
    {DDCode(280), " There is no raster operation hardware present or available."},
    {DDCode(290), " There is no rotation hardware present or available."},
    {DDCode(310), " There is no hardware support for stretching."},
    {DDCode(316), " The surface is not a 4-bit palettized surface."},
    {DDCode(317), " The surface is not a 4-bit colour-index palettized surface."},
    {DDCode(320), " The surface is not an 8-bit palettized surface."},
    {DDCode(330), " There is no texture mapping hardware present or available."},
    {DDCode(335), " There is no hardware support for vertical blank synchronisation."},
    {DDCode(340), " There is no hardware support for Z-buffers."},
    {DDCode(350), " There is no hardware support for Z-ordering of overlays."},
    {DDCode(360), " The hardware needed for the operation has already been allocated."},
    {DDCode(380), " DirectDraw does not have enough memory to perform the operation."},
    {DDCode(382), " The hardware does not support clipped overlays."},
    {DDCode(384), " Only one colour key can be active on an overlay."},
    {DDCode(387), " Access to this palette is being refused because it is locked by another thread."},
    {DDCode(400), " No source colour key was specified for the operation."},
    {DDCode(410), " This surface is already attached to the surface it is being attached to."},
    {DDCode(420), " This surface is already a dependency of the surface it is being made a dependency of."},
    {DDCode(430), " Access to this surface is being refused because it is locked by another thread."},
    {DDCode(440), " Access to the surface is refused because the surface is obscured."},
    {DDCode(450), " Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object representing this surface should have Restore called on it."},
    {DDCode(460), " The requested surface is not attached."},
    {DDCode(470), " The height requested is too large."},
    {DDCode(480), " The size requested is too large."},
    {DDCode(490), " The width requested is too large."},
    {DDCode(510), " The pixel format requested is unsupported."},
    {DDCode(520), " The bitmask in the pixel format requested is unsupported."},
    {DDCode(537), " A vertical blank is in progress."},
    {DDCode(540), " The previous blit operation is still being performed."},
    {DDCode(560), " The rectangle's left edge is not aligned as required."},
    {DDCode(561), " The GUID passed to DirectDrawCreate is not a valid driver identifier."},
    {DDCode(562), " A DirectDraw object representing this driver has already been created."},
    {DDCode(563), " A hardware-only DirectDraw object could not be created: the driver has no hardware."},
    {DDCode(564), " This process has already created a primary surface."},
    {DDCode(565), " Software emulation is not available."},
    {DDCode(566), " The region passed to the clipper is too small."},
    {DDCode(567), " The clipper is using a window handle to track the clip list."},
    {DDCode(568), " No clipper is attached to the surface."},
    {DDCode(569), " The clipper has no window handle."},
    {DDCode(570), " The window has already been subclassed by this DirectDraw object."},
    {DDCode(571), " The window handle has already been set for this cooperative level."},
    {DDCode(572), " No palette is attached to the surface."},
    {DDCode(573), " There is no hardware support for 16 or 256 colour palettes."},
    {DDCode(574), " A clipper is attached to the destination surface of a fast blit."},
    {DDCode(575), " There is no blitter hardware present."},
    {DDCode(576), " There is no DirectDraw raster operation hardware."},
    {DDCode(577), " The overlay is not visible."},
    {DDCode(578), " The overlay has no destination."},
    {DDCode(579), " The position of the overlay on the destination is no longer legal."},
    {DDCode(580), " The surface is not an overlay surface."},
    {DDCode(581), " Another application already holds exclusive mode."},
    {DDCode(582), " The surface is not part of a flipping chain."},
    {DDCode(583), " Primary and 3D surfaces, and surfaces implicitly created, cannot be duplicated."},
    {DDCode(584), " The surface was not locked."},
    {DDCode(585), " A device context could not be created for this surface."},
    {DDCode(586), " No device context exists for this surface."},
    {DDCode(587), " This surface was created in a display mode that is no longer current."},
    {DDCode(588), " This surface was created implicitly and cannot be released alone."},
    {DDCode(589), " The surface is not palettized."},
    {DDCode(700), " D3DERR_BADMAJORVERSION"},
    {DDCode(701), " D3DERR_BADMINORVERSION"},
    {DDCode(710), " D3DERR_EXECUTE_CREATE_FAILED"},
    {DDCode(711), " D3DERR_EXECUTE_DESTROY_FAILED"},
    {DDCode(712), " D3DERR_EXECUTE_LOCK_FAILED"},
    {DDCode(713), " D3DERR_EXECUTE_UNLOCK_FAILED"},
    {DDCode(714), " D3DERR_EXECUTE_LOCKED"},
    {DDCode(715), " D3DERR_EXECUTE_NOT_LOCKED"},
    {DDCode(716), " D3DERR_EXECUTE_FAILED"},
    {DDCode(717), " D3DERR_EXECUTE_CLIPPED_FAILED"},
    {DDCode(720), " D3DERR_TEXTURE_NO_SUPPORT"},
    {DDCode(721), " D3DERR_TEXTURE_CREATE_FAILED"},
    {DDCode(722), " D3DERR_TEXTURE_DESTROY_FAILED"},
    {DDCode(723), " D3DERR_TEXTURE_LOCK_FAILED"},
    {DDCode(724), " D3DERR_TEXTURE_UNLOCK_FAILED"},
    {DDCode(725), " D3DERR_TEXTURE_LOAD_FAILED"},
    {DDCode(727), " D3DERR_TEXTURELOCKED"},
    {DDCode(728), " D3DERR_TEXTURE_NOT_LOCKED"},
    {DDCode(730), " D3DERR_MATRIX_CREATE_FAILED"},
    {DDCode(731), " D3DERR_MATRIX_DESTROY_FAILED"},
    {DDCode(732), " D3DERR_MATRIX_SETDATA_FAILED"},
    {DDCode(734), " D3DERR_SETVIEWPORTDATA_FAILED"},
    {DDCode(740), " D3DERR_MATERIAL_CREATE_FAILED"},
    {DDCode(741), " D3DERR_MATERIAL_DESTROY_FAILED"},
    {DDCode(742), " D3DERR_MATERIAL_SETDATA_FAILED"},
    {DDCode(750), " D3DERR_LIGHT_SET_FAILED"},
    {DDCode(781), " The object is not valid."},
    {DDCode(782), " The object is of the wrong type."},
    {DDCode(783), " Out of memory."},
    {DDCode(784), " The face is already used in a mesh."},
    {DDCode(785), " The object was not found."},
    {DDCode(786), " The operation is not implemented yet."},
    {DDCode(787), " The file was not found."},
    {DDCode(788), " The file is not valid."},
    {DDCode(789), " The device is not valid."},
    {DDCode(790), " A value is not valid."},
    {DDCode(791), " The major version does not match."},
    {DDCode(792), " The minor version does not match."},
    {DDCode(793), " The operation could not be executed."},
};

}  // namespace

const char* DDErrorText(HRESULT code) {
    for (const ErrorRow& row : kErrorRows)
        if (row.code == code) return row.text;
    return " Unrecognized error value.";
}
