#pragma once
// The engine's debug log as a test sees it.

#include <string>

// Starts the log afresh, as at a program start: logging on, the next message
// creates DEBUG.LOG in the current folder.
void FreshDebugLog();
// The bytes of DEBUG.LOG in the current folder.
std::string ReadDebugLog();
