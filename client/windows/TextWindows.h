#pragma once
// The text windows: news, text file, server text, licence, book and server
// list. Until they are built this module holds the openers the kernel and the
// console call.

// Opens the licence-agreement window when "licencia.txt" can be read (a seam:
// no window yet).
void OpenLicenceTextWin();
// Opens the notes window (44) on the notes file, or closes it when open (a
// seam: no window yet).
void ToggleNotesWin();
// Rebuilds the server list window (62) and the server choice window (63) when
// open (a seam: neither is built yet).
void RebuildServerWins();
