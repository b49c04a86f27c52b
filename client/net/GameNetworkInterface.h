#pragma once
// The client's movement requests and door lookups. For now only the seams the
// message procedure calls.

// Walks the client to the door of that index of the current zone (mode 3:
// following another player out). For now: nothing.
void ClientGotoDoor(int doorIndex, int mode);
