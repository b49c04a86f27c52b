/*
 * Holds the drawing hook, null until something sets a watcher.
 */
#include "client/toolkit/DrawWatch.h"

DrawWatcher* DrawWatch = nullptr;
