// CloseHandle for every kind of kernel handle the layer hands out.
#include "internal.h"
#include "platform/files.h"

BOOL CloseHandle(HANDLE handle) {
    return plat::CloseFileHandle(handle) || plat::detail::CloseKernelObject(handle) ? TRUE : FALSE;
}
