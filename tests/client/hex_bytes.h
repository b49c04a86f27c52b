#pragma once
// Bytes written as hex in tests: "01 02 ab", with "00*18" for a run of 18
// equal bytes, and back to lower-case hex with a blank after each byte.

#include <cstdint>
#include <string>
#include <vector>

std::vector<std::uint8_t> Hex(const std::string& text);
std::string ToHex(const std::vector<std::uint8_t>& bytes);

// A game packet the client sent, its payload as hex; SentWire holds what
// CatchHex (a packet sink for the game sender) caught, in order.
struct SentHex {
    std::uint16_t type;
    std::string hex;
};
extern std::vector<SentHex> SentWire;
void CatchHex(unsigned request, std::uint16_t type, const std::uint8_t* data, std::size_t size);
// What SentWire holds, one "type: payload" a packet (no trailing blank).
std::vector<std::string> SentLines();
// A system line of chat channel 0 as the chat window holds it.
std::string Ch0(const std::string& line);
