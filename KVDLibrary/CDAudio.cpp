// CD music through MCI command strings, with a timer that tells the game when
// the track's time is over.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KVDLibrary/KVD.h"
#include "platform/clock.h"
#include "platform/mci.h"
#include "platform/window.h"

namespace {

// Plays CD audio through MCI command strings and keeps the drive's state in one shared record.
// OpenCDAudio must succeed first: it reads the track list, and from that comes the playable flag
// that playing, stopping and the status query depend on. PlayCDTrack asks the drive for the
// track's length and arms a timer for it; when the timer runs out, the window given at opening
// gets its message. Start and length are kept as well, so a caller can poll with
// RestartCDTrackIfOver.
struct CDState {
    HWND noticeWindow = nullptr;
    UINT noticeMessage = 0;
    bool open = false;
    bool playable = false;
    bool firstIsData = false;
    std::uint32_t trackCount = 0;
    bool playing = false;
    std::uint64_t start = 0;   // seconds
    std::uint64_t length = 0;  // seconds
    UINT_PTR endTimer = 0;
};
CDState g_cd;

MCIERROR Mci(const char* command, char* answer = nullptr, UINT size = 0) {
    return mciSendStringA(command, answer, size, nullptr);
}

std::uint64_t NowSeconds() { return timeGetTime() / 1000; }

void KillEndTimer() {
    if (g_cd.endTimer) KillTimer(nullptr, g_cd.endTimer);
    g_cd.endTimer = 0;
}

void CALLBACK TrackEndTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    // A timer that was replaced or cancelled in the meantime ends here without a notice.
    if (timer != g_cd.endTimer) return;
    // Cleared before the notice, so a receiver that plays the next track keeps it.
    g_cd.endTimer = 0;
    g_cd.playing = false;
    SendMessageA(g_cd.noticeWindow, g_cd.noticeMessage, 0, 0);
}

void ReadTracks() {
    char answer[64] = "";
    g_cd.trackCount = Mci("status cdaudio number of tracks", answer, sizeof answer) == 0
                          ? static_cast<std::uint32_t>(std::strtoul(answer, nullptr, 10))
                          : 0;
    // Cleared so that a failed type query doesn't leave the track count standing as the type.
    answer[0] = '\0';
    Mci("status cdaudio type track 1", answer, sizeof answer);
    g_cd.firstIsData = std::strncmp(answer, "audio", 5) != 0;
    // A lone data track leaves nothing to play, while 12 tracks with data first still give 11
    // audio tracks.
    g_cd.playable = g_cd.trackCount >= 2 || (g_cd.trackCount == 1 && !g_cd.firstIsData);
}

}  // namespace

BOOL OpenCDAudio(HWND window, UINT message) {
    g_cd.noticeWindow = window;
    g_cd.noticeMessage = message;
    if (Mci("open cdaudio") != 0) {
        g_cd.open = g_cd.playable = false;
        g_cd.start = g_cd.length = 0;
        return FALSE;
    }
    g_cd.open = true;
    Mci("set cdaudio time format tmsf");
    ReadTracks();
    return TRUE;
}

void CloseCDAudio() {
    if (g_cd.open) {
        Mci("stop cdaudio");
        Mci("close cdaudio");
    }
    g_cd.open = g_cd.playable = g_cd.playing = false;
    KillEndTimer();
}

void PlayCDTrack(UINT track) {
    if (!g_cd.playable) return;
    // With a data track in front, the caller's track 1 is the disc's track 2.
    const UINT physical = g_cd.firstIsData ? track + 1 : track;
    KillEndTimer();

    char command[64];
    char answer[64] = "";
    std::snprintf(command, sizeof command, "status cdaudio length track %u", physical);
    unsigned minutes = 0, seconds = 0;
    if (Mci(command, answer, sizeof answer) == 0) std::sscanf(answer, "%u:%u", &minutes, &seconds);
    // An answer of 03:25 gives 3 * 60 + 25 + 5 = 210 seconds, so the timer runs past the reported
    // length. A failed query leaves just the 5 seconds.
    g_cd.length = std::uint64_t(minutes) * 60 + seconds + 5;
    // Set before the play command, so after a failed one RestartCDTrackIfOver waits this length
    // before it tries again.
    g_cd.start = NowSeconds();

    // Every track but the last stops where the next one begins.
    if (physical < g_cd.trackCount)
        std::snprintf(command, sizeof command, "play cdaudio from %u to %u", physical, physical + 1);
    else
        std::snprintf(command, sizeof command, "play cdaudio from %u", physical);
    if (Mci(command) != 0) {
        KVDLog("Couldn't play CD track %u", physical);
        return;
    }
    g_cd.playing = true;
    g_cd.endTimer = SetTimer(nullptr, 0, static_cast<UINT>(g_cd.length * 1000), TrackEndTimer);
}

void StopCDAudio() {
    if (!g_cd.playable) return;
    Mci("stop cdaudio");
    // With both at zero the time counts as over, and RestartCDTrackIfOver plays at its next call.
    g_cd.start = g_cd.length = 0;
    g_cd.playing = false;
    KillEndTimer();
}

UINT GetCDAudioTrackCount() {
    if (!g_cd.open || !g_cd.playable) return 0;
    if (g_cd.firstIsData) return g_cd.trackCount - 1;
    return g_cd.trackCount;
}

BOOL IsCDPlaying() {
    if (!g_cd.playable) return FALSE;
    char answer[64] = "";
    return Mci("status cdaudio mode", answer, sizeof answer) == 0 && std::strncmp(answer, "playing", 7) == 0;
}

void RestartCDTrackIfOver(UINT track) {
    if (g_cd.playable && NowSeconds() >= g_cd.start + g_cd.length) PlayCDTrack(track);
}
