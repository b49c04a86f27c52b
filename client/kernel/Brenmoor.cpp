// The client's life cycle. For now only its globals and the fatal exit.

#include "client/kernel/Brenmoor.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Orvane/Login.h"
#include "client/kernel/log.h"

char BaseDir[256] = "";
char LanguageCode[32] = "ES";
const char VersionString[] = "VORNHAL, KWn versión 2.31";
BYTE KernelInitializing = 0;
int game_status = 6;

// Seam until the start-up and shutdown are in: shows the message and exits with
// status 1; the message also goes to standard error for whoever started the game.
void AbortGame(const char* title, const char* format, ...) {
    char message[2048];
    char caption[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format ? format : "", args);
    va_end(args);
    std::snprintf(caption, sizeof caption, "%s", title ? title : "");
    LogPrintf("\nALL DESTROYED! MEMORIA EN USO: %d", 0);
    std::fprintf(stderr, "ABORT! %s: %s\n", caption, message);
    ShowMessageBox(nullptr, caption, "ABORT!\n\n%s\n", message);
    std::exit(1);
}
