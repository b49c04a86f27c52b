#pragma once
// The chain of message procedures that every message of the main window
// passes through: the network library's dispatcher walks it, and any module
// (the network's users, the client's mouse and keyboard) adds its procedure.
// Procedures run in the order they were added; one that returns 0 ends the
// walk for that message. Main thread only.

#include "platform/types.h"

// A procedure of the chain; 0 stops the walk for this message.
using MessageProc = DWORD (*)(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);

// Adds a procedure at the end and returns its id; a known one keeps its first id.
DWORD AddMessageProc(MessageProc proc);
// Removes a procedure by id; the others keep their order.
void RemoveMessageProc(DWORD id);
// Hands a message to every procedure in order until one returns 0. A
// procedure may add or remove procedures or walk the chain again; still each
// one sees the message at most once.
void CallMessageProcs(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// Drops every procedure (ids keep counting up).
void ClearMessageProcs();

// Where the chain reports a procedure added twice or an unknown id (the
// network library installs its console print); null reports nothing.
extern void (*MessageProcNotice)(const char* format, ...);
