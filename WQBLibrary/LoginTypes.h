#pragma once
// Numbers and records of the login and update protocol: the commands callers
// give to LoginCommand, the events the library posts, the server packet types,
// and the records that events carry.
//
// Ownership of event data: a heap text is std::malloc'd and freed by the
// receiver with std::free; a record (AccountData, NewCharacter, ServerInfo,
// LoginDataBlock) is a C++ object the receiver deletes. FreeLoginEventData
// (LoginEvents.h) does either for any event.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Commands, given to LoginCommand and handled by LoginProc.
enum LoginCommandId : unsigned {
    LOGINCMD_CONNECT = 1149,
    LOGINCMD_DISCONNECT = 1150,
    LOGINCMD_CHECKUPDATES = 1151,
    LOGINCMD_DOLOGIN = 1152,
    LOGINCMD_ROOMCHAT = 1153,
    LOGINCMD_SETROOM = 1154,
    LOGINCMD_CREATECHAR = 1155,
    LOGINCMD_DELETECHAR = 1156,
    LOGINCMD_GETAVAILABLESERVERS = 1157,
    LOGINCMD_TEXTREQUEST = 1158,
    LOGINCMD_ABORTUPDATE = 1159,
    LOGINCMD_CONNECTFORUPDATE = 1163,
};

// Events posted to the main window (wParam and lParam as noted).
enum LoginEventId : unsigned {
    UPDATEMSG_FINISHED = 1122,          // -
    UPDATEMSG_STOPPED = 1123,           // -
    UPDATEMSG_STATUS = 1124,            // heap text
    UPDATEMSG_PROGRESS = 1125,          // whole update per mille, current file per mille
    LOGINMSG_CHANNEL = 1126,            // heap text name, channel id
    LOGINMSG_CHANNELREMOVED = 1127,     // never posted
    LOGINMSG_PLAYERADDED = 1128,        // heap text name, player id
    LOGINMSG_PLAYERREMOVED = 1129,      // player id
    LOGINMSG_ROOMCHAT = 1130,           // sender id, heap text
    LOGINMSG_SYSTEMTEXT = 1131,         // heap text
    LOGINMSG_CONNECTED = 1132,          // own player id
    LOGINMSG_DISCONNECTED = 1133,       // -
    LOGINMSG_CONNECTIONFAILED = 1134,   // -
    LOGINMSG_LOGINACCEPTED = 1135,      // AccountData*
    LOGINMSG_LOGINREJECTED = 1136,      // reason
    LOGINMSG_CHARCREATED = 1137,        // NewCharacter*
    LOGINMSG_CHARDELETED = 1138,        // slot
    LOGINMSG_CHARERROR = 1139,          // -
    LOGINMSG_ENTEREDINROOM = 1140,      // room id
    LOGINMSG_PLAYERNAMECHANGED = 1141,  // player id, heap text
    LOGINMSG_SERVERADDED = 1142,        // server id, ServerInfo*
    LOGINMSG_SERVERREMOVED = 1143,      // server id
    LOGINMSG_AVAILABLESERVERS = 1144,   // flag, LoginDataBlock* or null
    LOGINMSG_ROOMDATA = 1145,           // heap text
    LOGINMSG_KICKED = 1146,             // -
    LOGINMSG_OFFENCESLIST = 1147,       // LoginDataBlock* or null
    LOGINMSG_SERVERLOCKED = 1148,       // -
    UPDATEMSG_SPECIALUPDATE = 1160,     // -
    LOGINMSG_TEXT = 1161,               // heap text
    UPDATEMSG_BYTECOUNTS = 1162,        // total bytes of the update, bytes of the current file
};

// Rejection reason meaning "files need updating".
constexpr std::uint8_t kRejectFilesOutOfDate = 4;
// Rejection posted by the library itself when the account data does not read:
// above every u8 reason a server can send.
constexpr unsigned kRejectBadAccountData = 256;

// Server packet types (server family).
enum LoginPacketType : std::uint32_t {
    // to the server
    PKT_LOGIN = 0,
    PKT_FILEREQUEST = 3,
    PKT_DELETECHAR = 11,
    PKT_CREATECHAR = 12,
    PKT_SETROOM = 18,
    PKT_LEAVEROOM = 19,
    PKT_TEXTREQUEST = 22,
    PKT_CHECKUPDATES = 23,
    PKT_KEEPALIVE = 25,
    PKT_GETAVAILABLESERVERS = 34,
    // from the server
    PKT_ACCOUNTDATA = 1,
    PKT_LOGINREJECTED = 2,
    PKT_FILEHEADER = 4,
    PKT_FILEDATA = 5,
    PKT_FILEEND = 6,
    PKT_CHARCREATED = 13,
    PKT_CHARDELETED = 14,
    PKT_CHARERROR = 16,
    PKT_CHANNELS = 17,
    PKT_SERVERLOCKED = 21,
    PKT_SERVERS = 33,
    PKT_AVAILABLESERVERS = 36,
    PKT_SERVERREMOVED = 37,
    PKT_KICKED = 57,
    PKT_OFFENCESLIST = 58,
    PKT_FILELIST = 77,
    PKT_FILENOTAVAILABLE = 78,
    PKT_TEXT = 85,
};

// Room packet types.
constexpr std::uint32_t kRoomChatPacket = 20;
constexpr std::uint32_t kRoomSystemPacket = 21;

// Login protocol version word at the head of the login block.
constexpr std::uint16_t kLoginProtocolVersion = 42;

// One entry of a character's object lists: 10 bytes on the wire.
struct ObjectEntry {
    std::uint16_t id = 0;
    std::uint32_t count = 0;
    std::uint32_t data = 0;
    bool operator==(const ObjectEntry&) const = default;
};

// One of an account's characters. The bytes are the 337-byte wire record, read
// by offset; the two 4-byte list fields (at 111 and 284) are wire placeholders
// and the lists themselves are the vectors, whose sizes match the counts at
// 109 and 282.
struct CharacterRecord {
    static constexpr std::size_t kSize = 337;
    static constexpr std::size_t kListACount = 109;
    static constexpr std::size_t kListBCount = 282;
    static constexpr std::size_t kSlots = 3;

    std::array<std::uint8_t, kSize> bytes{};
    std::vector<ObjectEntry> listA;
    std::vector<ObjectEntry> listB;
};

// LOGINMSG_LOGINACCEPTED: the account id and its three characters.
struct AccountData {
    std::uint32_t account = 0;
    std::array<CharacterRecord, CharacterRecord::kSlots> characters;
};

// LOGINMSG_CHARCREATED: the slot and the new character (only list A is sent).
struct NewCharacter {
    std::uint8_t slot = 0;
    CharacterRecord record;
};

// LOGINMSG_SERVERADDED.
struct ServerInfo {
    std::uint8_t kind = 0;
    std::uint32_t value = 0;
    std::string name;
    std::string address;
};

// LOGINMSG_AVAILABLESERVERS and LOGINMSG_OFFENCESLIST: bytes with their size,
// so the receiver's parser stays bounded.
struct LoginDataBlock {
    std::vector<std::uint8_t> bytes;
};

// Size of the new-character record given with LOGINCMD_CREATECHAR.
constexpr std::size_t kNewCharRecordSize = 42;
// Size of the create-character packet built from it.
constexpr std::size_t kCreateCharPacketSize = 62;
