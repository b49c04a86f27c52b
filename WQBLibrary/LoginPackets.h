#pragma once
// Parsing and building of the login and update packets. Parsers take a payload
// and its size and fail (false) on anything the payload does not hold: every
// count, size and text is checked against the bytes that arrived.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "WQBLibrary/LoginTypes.h"

// Account data (packet 1): u32 account, three records, then list A of records
// 0..2 and list B of records 0..2.
bool ParseAccountData(const std::uint8_t* p, std::size_t size, AccountData& out);
// New character (packet 13): u8 slot (0..2), a record, then its list A.
bool ParseNewCharacter(const std::uint8_t* p, std::size_t size, NewCharacter& out);

struct ChannelEntry {
    std::uint16_t id = 0;
    std::string name;
};
// Channels (packet 17): u16 n, n x {u16 id, name}.
bool ParseChannels(const std::uint8_t* p, std::size_t size, std::vector<ChannelEntry>& out);

struct LoginServerEntry {
    std::uint32_t id = 0;
    ServerInfo info;
};
// Servers (packet 33): u16 n, n x {u32 id, u8 kind, u32 value, name, address}.
bool ParseServers(const std::uint8_t* p, std::size_t size, std::vector<LoginServerEntry>& out);

// Available servers (packet 36): u8 flag, u32 size, size bytes.
bool ParseAvailableServers(const std::uint8_t* p, std::size_t size, std::uint8_t& flag,
                           std::vector<std::uint8_t>& data);
// Offences list (packet 58): u32, then a packed block; false when it does not unpack.
bool ParseOffencesList(const std::uint8_t* p, std::size_t size, std::vector<std::uint8_t>& out);

// A text payload: the bytes up to the first NUL or the end of the payload.
std::string PayloadText(const std::uint8_t* p, std::size_t size);
// Heap copy (std::malloc) of a text, for an event.
char* HeapText(const std::string& s);

struct FileListEntry {
    std::string name;
    std::uint32_t a = 0;  // bytes the server sends for the file
    std::uint32_t b = 0;  // passed back in the request
    std::uint32_t c = 0;  // checksum of the installed file
    std::uint32_t d = 0;  // size of the installed file
};
// File list (packet 77): u32 n; when n > 0, a packed block of n entries.
bool ParseFileList(const std::uint8_t* p, std::size_t size, std::vector<FileListEntry>& out);
// Builds the payload of a file list (servers and tests).
std::vector<std::uint8_t> BuildFileList(const std::vector<FileListEntry>& entries);

struct FileHeader {
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    std::uint32_t offset = 0;
    std::string name;
};
// File header (packet 4): u32 a, b, c, d, offset, name.
bool ParseFileHeader(const std::uint8_t* p, std::size_t size, FileHeader& out);
std::vector<std::uint8_t> BuildFileHeader(const FileHeader& h);
// File data (packets 5 and 6): u32 length, length bytes.
bool ParseFileData(const std::uint8_t* p, std::size_t size, const std::uint8_t*& data, std::uint32_t& length);
std::vector<std::uint8_t> BuildFileData(const void* data, std::uint32_t length);

// File request (packet 3): u32 offset, b, a, c, d, name.
std::vector<std::uint8_t> BuildFileRequest(std::uint32_t offset, const FileListEntry& e);
bool ParseFileRequest(const std::uint8_t* p, std::size_t size, std::uint32_t& offset, FileListEntry& e);

// Login block (packet 0): u16 version, u16 size, the login data scrambled with
// a key made from keyConstant and the own player id. Empty when the data does
// not fit the size field.
std::vector<std::uint8_t> BuildLoginBlock(const void* data, std::size_t size, std::uint32_t keyConstant,
                                          std::uint32_t ownPlayerId);
// Reverses BuildLoginBlock (servers and tests); false when the block is malformed.
bool ParseLoginBlock(const std::uint8_t* p, std::size_t size, std::uint32_t keyConstant,
                     std::uint32_t ownPlayerId, std::vector<std::uint8_t>& data);

// Create-character packet (packet 12, 62 bytes) from a new-character record;
// empty when the record is shorter than 42 bytes.
std::vector<std::uint8_t> BuildCreateCharPacket(const std::uint8_t* record, std::size_t size);

// Serialisers of the server side (scripted servers and tests).
std::vector<std::uint8_t> BuildAccountData(const AccountData& a);
std::vector<std::uint8_t> BuildNewCharacter(const NewCharacter& c);
std::vector<std::uint8_t> BuildChannels(const std::vector<ChannelEntry>& channels);
std::vector<std::uint8_t> BuildServers(const std::vector<LoginServerEntry>& servers);
