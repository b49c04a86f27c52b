#pragma once
// Relations, name colours and chat filters. For now only the filter bytes.

#include "platform/types.h"

// The chat filter by relation ([GameFlags] ChatIgnore).
extern BYTE ChatIgnore;
// The chat-channel filter ([GameFlags] EventIgnore): bits 1, 2, 4, 8.
extern BYTE EventIgnore;
