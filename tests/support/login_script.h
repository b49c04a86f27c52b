#pragma once
// The scripted login and update server's behaviour, apart from the network:
// it answers the client's server packets with the packets a real server would
// send (account list, characters, server list, message of the day, file list
// and files), and can cut a download or send malformed packets.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/LoginTypes.h"
#include "update_fileset.h"

struct LoginScriptAccount {
    // The password in memory (tests), or empty when passwordHash holds it
    // (accounts read from an account file keep only the hash).
    std::string password;
    AccountData data;
    std::string passwordHash = {};
    bool Accepts(const std::string& typed) const;
};

struct LoginScript {
    std::uint32_t loginKey = kDefaultLoginKey;
    std::map<std::string, LoginScriptAccount> accounts;
    // User names rejected with a given reason whatever the password.
    std::map<std::string, std::uint8_t> rejections;
    std::vector<ChannelEntry> channels = {{1, "General"}, {2, "Comercio"}};
    std::vector<LoginServerEntry> servers = {{5, {1, 100, "Brenmoor I", "127.0.0.1"}}};
    std::string motd = "Bienvenidos a Brenmoor";
    // The class table block sent after a login (packet 58); none when empty.
    std::vector<std::uint8_t> classTable;
    // Blocks offered to a new character on every listed server.
    std::vector<std::uint16_t> blocks = {1, 2, 3};
    // Who is logged in on which player id, so that characters made and
    // deleted change that account.
    std::map<std::uint32_t, std::string> loggedIn;
    // Sent as a room system text to the room a client asks for; a room chat
    // line comes back to its sender as a server text "eco: <line>".
    std::string roomGreeting = "Bienvenido a la sala";
    // The text that comes with the room placement, sent with its NUL or
    // (a hostile server) without one.
    std::string roomText = "Sala de pruebas";
    bool roomTextNul = true;
    UpdateFileSet files;
    std::size_t chunk = 300;
    // The first file answer stops after this many bytes and the server drops
    // the client (SIZE_MAX: never).
    std::size_t cutAfter = SIZE_MAX;
    // Packets sent instead of the normal answer to a login (hostile tests).
    std::vector<UpdatePacket> loginAnswerOverride;

    // The account file the accounts came from: characters made or deleted are
    // written back to it (empty: kept in memory only).
    std::string accountFile;
    void SaveAccounts() const;
    // Makes the character of a create packet for the logged-in account of
    // player: false (refused) for a bad name, a used or bad slot, an unknown
    // class or server. A server id of 0 takes the first listed server.
    bool CreateCharacter(std::uint32_t player, const std::uint8_t* p, std::size_t size, NewCharacter& created);

    struct Reply {
        std::vector<UpdatePacket> packets;
        bool dropClient = false;
    };
    // The answer to server packet type from player (whose id keys the login data).
    Reply Answer(std::uint32_t player, std::uint32_t type, const std::uint8_t* p, std::size_t size);
};

// Reads the user name and password of the login data (name, NUL, password, NUL).
bool LoginSplitCredentials(const std::vector<std::uint8_t>& data, std::string& user, std::string& password);
