#pragma once
// Tiered log lines of the library's layers.

// Writes a console-print line when the debug level reaches the tier (0: always).
void NetLog(int tier, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes a debug-file line when the debug level reaches the tier.
void NetFileLog(int tier, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The four bytes and the port of a host-order address, for "%d.%d.%d.%d:%d".
#define ZRN2_ADDR(a, port) \
    int(((a) >> 24) & 255), int(((a) >> 16) & 255), int(((a) >> 8) & 255), int((a) & 255), int(port)
