#pragma once
// The chat window, its chat lines and the drop-down console. For now only the
// one way a line reaches the player.

// A formatted line for the chat windows on a channel (0 system, 1..4 events,
// 6 speech); longer than 1023 bytes it is cut.
void ChatPrintf(unsigned char channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
