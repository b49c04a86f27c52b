#pragma once
// The memory of the running process, as the system counts it.

// The process's resident memory now, in MB (0 when it cannot be read).
double ResidentMb();
