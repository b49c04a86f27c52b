// CloseHandle for every kind of kernel handle the layer hands out.
#include "platform/files.h"

BOOL CloseHandle(HANDLE handle) { return plat::CloseFileHandle(handle) ? TRUE : FALSE; }
