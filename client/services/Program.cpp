/*
 * Defines the working folder, empty until set, and version text.
 */
#include "client/services/Program.h"

char BaseDir[256] = "";
const char VersionString[] = "VORNHAL, KWn versión 2.31";
