#pragma once
// The threads of the running process, as the system shows them.

// Returns once every thread of the process but the caller has been seen
// asleep three looks in a row, 10 ms apart (or after about ten seconds).
// A fork() made while another thread runs may copy a lock that thread holds
// (the allocator's, say: a drawing thread still starting, or drawing, takes
// them) as taken, and the child then waits on it for ever; the sanitizer's
// allocator does not guard against that. Death tests of the fast style call
// this before they fork.
void AwaitOtherThreadsAsleep();
