/*
 * Turns hex text into bytes and back, and records packets handed to CatchHex in the global
 * SentWire, which SentLines reads out for comparison. Nothing here empties SentWire, so packets
 * add up until a caller clears it.
 */
#include "hex_bytes.h"

#include <cstdio>

std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const auto byte = static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16));
        i += 2;
        std::size_t repeat = 1;
        if (i < text.size() && text[i] == '*') {
            std::size_t used = 0;
            repeat = std::stoul(text.substr(i + 1), &used);
            // used is the number of characters stoul read: in "00*18 ff" i goes from 2 to 5, the
            // blank. Without that blank, the next byte's leading digits would join the count.
            i += 1 + used;
        }
        out.insert(out.end(), repeat, byte);
    }
    return out;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    // Two digits, the blank and the terminating zero fill it exactly.
    char b[4];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x ", v);
        out += b;
    }
    return out;
}

std::vector<SentHex> SentWire;

void CatchHex(unsigned, std::uint16_t type, const std::uint8_t* data, std::size_t size) {
    SentWire.push_back({type, ToHex(std::vector<std::uint8_t>(data, data + size))});
}

std::vector<std::string> SentLines() {
    std::vector<std::string> out;
    for (const SentHex& s : SentWire) {
        std::string hex = s.hex;
        if (!hex.empty() && hex.back() == ' ') hex.pop_back();
        out.push_back(std::to_string(s.type) + ": " + hex);
    }
    return out;
}

std::string Ch0(const std::string& line) { return std::string("#a") + static_cast<char>(221) + " " + line; }
