#pragma once
// MCI command strings for the "cdaudio" device. There is no CD drive: the disc
// is the folder "CDAUDIO" of the game folder, one WAV file per track named
// "TrackNN.wav" (NN = 01..99, any letter case). Tracks run from 1 to the highest
// number found; a number without a file is a data track. No folder (or no track
// file) means no disc: the device opens, but reports "not ready".
//
// Commands: open, close, stop, play [from P] [to P], set time format tmsf,
// status: number of tracks, type track N, length [track N], mode, media present,
// position, current track. Positions are "track[:mm[:ss[:ff]]]" (tmsf, 75 frames
// a second); lengths are answered as "mm:ss:ff". Playing goes on through the
// following tracks until the "to" position or the end of the disc.

#include "platform/types.h"

using MCIERROR = DWORD;

#define MCIERR_BASE 256
#define MCIERR_UNRECOGNIZED_KEYWORD (MCIERR_BASE + 3)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_BAD_INTEGER (MCIERR_BASE + 18)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 31)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)

// Carries out a command; its answer (if any) goes to answer, cut to length. 0 on success.
MCIERROR mciSendStringA(LPCSTR command, LPSTR answer, UINT length, HWND callback);
// A short English text for an error code; FALSE for an unknown code.
BOOL mciGetErrorStringA(MCIERROR error, LPSTR buffer, UINT length);
