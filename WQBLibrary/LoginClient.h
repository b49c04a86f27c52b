#pragma once
// The login and update client: the state behind LoginProc and LoginCommand.
// It speaks to the network through LoginNet, so the same logic runs on the
// network library in the programs and on a recording fake in tests.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "WQBLibrary/LoginPackets.h"
#include "WQBLibrary/LoginTypes.h"
#include "platform/types.h"

// What the client needs of the network library and the main window.
class LoginNet {
public:
    virtual ~LoginNet() = default;
    // Opens a client session to host on the given server number; returns its id.
    virtual std::uint32_t Connect(const std::string& host, const std::string& nick, int serverNumber,
                                  std::uint16_t localPort) = 0;
    // Asks a session to leave (the end comes back as a notification).
    virtual void Leave(std::uint32_t session) = 0;
    // Asks a session to leave at once (abort).
    virtual void LeaveNow(std::uint32_t session) = 0;
    // Sends a guaranteed server-family packet.
    virtual void SendServer(std::uint32_t session, std::uint32_t type, const std::uint8_t* data,
                            std::size_t size) = 0;
    // Sends a guaranteed room-family packet.
    virtual void SendRoom(std::uint32_t session, std::uint32_t type, const std::uint8_t* data,
                          std::size_t size) = 0;
    // Posts an event or a command to the main window.
    virtual void Post(unsigned message, WPARAM wParam, LPARAM lParam) = 0;
    // Starts and stops the 5-second keep-alive that calls LoginClient::KeepAlive.
    virtual void StartKeepAlive() = 0;
    virtual void StopKeepAlive() = 0;
    // The registry's name of a player of a session, or null.
    virtual const char* PlayerName(std::uint32_t player, std::uint32_t session) = 0;
    // A line of the game's network debug log (the launcher's build drops it).
    virtual void DebugLog(const std::string& line) = 0;
};

// Status texts, in the order of their keys.
enum StatusText : unsigned {
    ERROR_LIB_ABORTED,
    ERROR_LIB_CHECKINGUPDATES,
    ERROR_LIB_NOCONNECTION,
    ERROR_LIB_CONNECTIONLOST,
    ERROR_LIB_GETTINGFILE,
    ERROR_LIB_WRITINGPROBLEMS,
    ERROR_LIB_FILERECEIVED,
    ERROR_LIB_STARTINGSPECIALUPDATE,
    ERROR_LIB_FILENOTAVAILABLE,
    ERROR_LIB_UPDATEERROR,
    ERROR_LIB_RESUMINGFILE,
    ERROR_LIB_UPDATEFINISHED,
    ERROR_LIB_UPDATENOTREQUIRED,
    kStatusTextCount
};

// Key of a status text in the language file's section "GUI".
const char* StatusTextKey(StatusText id);
// Built-in (Spanish) text.
const char* DefaultStatusText(StatusText id);

// Default of the constant that, with the own player id, keys the login data.
constexpr std::uint32_t kDefaultLoginKey = 0x5EB1A37Cu;

// Whole update or current file in per mille: 64-bit, clamped to 1000, and
// 1000 for an empty total.
std::uint32_t PerMille(std::uint64_t done, std::uint64_t total);

struct LoginSession {
    std::uint32_t session = 0;
    std::uint32_t ownId = 0;
    std::uint16_t room = 0;  // 0 = none
    std::string name;
    // Download of the current file.
    bool downloading = false;
    FileListEntry current;
    std::uint32_t received = 0;
    // Files to fetch.
    std::vector<FileListEntry> files;
    std::size_t index = 0;
    std::uint64_t total = 0;
    std::uint64_t totalReceived = 0;
};

class LoginClient {
public:
    explicit LoginClient(LoginNet& net);

    // Status texts from a language lookup (missing or empty keeps the built-in
    // text; a text whose %-conversions differ from the built-in one is refused).
    void LoadStatusTexts(const std::function<std::string(const char* key)>& lookup);
    const std::string& Status(StatusText id) const { return statusTexts_[id]; }
    void SetLoginKey(std::uint32_t key) { loginKey_ = key; }
    // Server numbers of the login and update servers (666 and 667; test
    // servers listen elsewhere).
    void SetServerNumbers(int login, int update) {
        loginServerNumber_ = login;
        updateServerNumber_ = update;
    }

    // Commands.
    void Connect(const std::string& nick, const std::string& host, std::uint16_t localPort, bool forUpdating);
    void LeaveAllSessions();
    void CheckUpdates();
    void DoLogin(const std::uint8_t* data, std::size_t size);
    void RoomChat(const std::string& text);
    void SetRoom(int room);
    void CreateChar(const std::uint8_t* record, std::size_t size);
    void DeleteChar(std::uint8_t slot);
    void GetAvailableServers(std::uint8_t value);
    void TextRequest(const std::string& text);
    void AbortUpdate();
    void KeepAlive();

    // Notifications of the network library.
    void OnConnected(std::uint32_t session, std::uint32_t ownId, const std::string& name);
    void OnConnectFailed();
    void OnClosed(std::uint32_t session);
    void OnLeaveUnknown();
    void OnLost(std::uint32_t session);
    void OnServerPacket(std::uint32_t session, std::uint32_t type, const std::uint8_t* p, std::size_t size);
    void OnRoomPacket(std::uint32_t session, std::uint32_t sender, std::uint32_t type, const std::uint8_t* p,
                      std::size_t size);
    void OnPlayerEntered(std::uint32_t session, std::uint32_t player);
    void OnPlayerLeft(std::uint32_t player);
    void OnRoomConfirmed(std::uint32_t session, std::uint32_t room);
    void OnRoomText(const std::string& text);
    void OnPlayerRenamed(std::uint32_t player, const std::string& name);

    std::uint32_t loginSession() const { return loginSession_; }
    const LoginSession* FindSession(std::uint32_t session) const;
    std::size_t sessionCount() const { return sessions_.size(); }
    bool loginPending() const { return loginPending_; }
    bool updateDone() const { return updateDone_; }

private:
    LoginSession* Find(std::uint32_t session);
    void RemoveSession(std::uint32_t session);
    // The status text id formatted with the arguments (as its built-in text takes them).
    template <typename... Args>
    void PostStatus(StatusText id, Args... args) {
        PostStatusFormatted(static_cast<unsigned>(id), args...);
    }
    // va_start needs a last named parameter that default promotions leave as it is.
    void PostStatusFormatted(unsigned id, ...);
    void PostStatusText(const std::string& text);
    void Send(std::uint32_t type, const std::vector<std::uint8_t>& payload);
    void Send(std::uint32_t type) { Send(type, {}); }
    // Ends an update that cannot go on: status text, 1123, leave.
    void FailUpdate(StatusText id, const std::string& why);
    void NothingToUpdate(StatusText status);

    // Update steps.
    void OnFileList(std::uint32_t session, const std::uint8_t* p, std::size_t size);
    void OnFileHeader(std::uint32_t session, const std::uint8_t* p, std::size_t size);
    void OnFileData(std::uint32_t session, const std::uint8_t* p, std::size_t size, bool last);
    void OnFileNotAvailable(std::uint32_t session);
    bool AppendData(LoginSession& s, const std::uint8_t* p, std::size_t size);
    void StoreReceivedFile(LoginSession& s);
    void RequestFile(LoginSession& s, std::uint32_t offset);

    LoginNet& net_;
    std::array<std::string, kStatusTextCount> statusTexts_;
    std::vector<LoginSession> sessions_;
    std::uint32_t loginSession_ = 0;
    bool loginPending_ = false;
    bool updateDone_ = false;
    std::vector<std::uint8_t> storedLogin_;
    int lastRoom_ = -1;
    std::uint32_t loginKey_ = kDefaultLoginKey;
    int loginServerNumber_ = 666;
    int updateServerNumber_ = 667;
};
