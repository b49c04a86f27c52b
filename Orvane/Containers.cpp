/*
 * Keeps the heap-check flag and logs failed count-block allocations.
 */
#include "Orvane/Containers.h"

#include "Orvane/Login.h"

void SmartPtrLogNoMemory() { LogPrintf("SmartPtr : Sin memoria\n"); }

MEMCHECK MemCheck;

void MEMCHECK::Setup() { active = 1; }

MEMCHECK::~MEMCHECK() { active = 0; }
