#pragma once
// What every floor knows of the program: where it runs and its version.

// -- The program: set at start-up, nothing to free --
// The working folder at start, ending in a backslash; game file paths are built from it.
extern char BaseDir[256];
// The program's version, logged at start and shown on the loading screen.
extern const char VersionString[];
