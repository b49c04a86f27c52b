#pragma once
// Starting programs and opening web pages, in place of the desktop shell. Web
// pages (http and https only) go to the desktop's URL opener (xdg-open; the
// variable BRENMOOR_URL_OPENER names another). A program is a file of the game
// folder: it gets its execute permission and starts as a detached process in
// the game folder; whether it could start is known before the call returns.

#include "platform/types.h"
#include "platform/window.h"

#include <cstdint>

// Results of ShellExecuteA at or below 32 are failures.
constexpr std::intptr_t SE_ERR_FNF = 2, SE_ERR_ACCESSDENIED = 5, SE_ERR_OOM = 8, SE_ERR_NOASSOC = 31;

// Opens a web page or starts a program of the game folder with its parameters
// (split at spaces); the operation must be null or "open". Returns a value above
// 32 on success, else an SE_ERR_* code.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);
