// The login library's packet readers fed by a hostile login server, and every
// event they make handed to the client's login procedure as the window would
// (on the headless video, so refusals open their notice). Each event's data is
// the procedure's to free: a leak is a fault.
//
// Input: records of a pick byte, a u16 size and that many payload bytes. Picks
// 0 to 9 are the server packets of kTypes, 10 a room chat line, 11 a room
// system text, 12 a renamed player, 13 a room text; 14 and above end the
// session.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/LoginEvents.h"
#include "WQBLibrary/LoginTypes.h"
#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "fuzz_video.h"

namespace {

constexpr std::uint32_t kTypes[] = {PKT_ACCOUNTDATA, PKT_LOGINREJECTED, PKT_CHARCREATED, PKT_CHARDELETED,
                                    PKT_CHANNELS,    PKT_SERVERS,       PKT_AVAILABLESERVERS, PKT_SERVERREMOVED,
                                    PKT_OFFENCESLIST, PKT_TEXT};

// Hands every posted event straight to the client's procedure.
class Net : public LoginNet {
public:
    std::uint32_t Connect(const std::string&, const std::string&, int, std::uint16_t) override { return 1; }
    void Leave(std::uint32_t) override {}
    void LeaveNow(std::uint32_t) override {}
    void SendServer(std::uint32_t, std::uint32_t, const std::uint8_t*, std::size_t) override {}
    void SendRoom(std::uint32_t, std::uint32_t, const std::uint8_t*, std::size_t) override {}
    void Post(unsigned message, WPARAM wParam, LPARAM lParam) override {
        // An offences list that does not unpack ends the game by design (AbortGame).
        if (message == LOGINMSG_OFFENCESLIST && !wParam) return;
        ClientLoginProc(nullptr, message, wParam, static_cast<DWORD_PTR>(lParam), 1);
    }
    void StartKeepAlive() override {}
    void StopKeepAlive() override {}
    const char* PlayerName(std::uint32_t player, std::uint32_t) override { return player == 7 ? "Ariadna" : nullptr; }
    void DebugLog(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!StartFuzzVideo("login-packets-fuzz")) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Net net;
    LoginClient client(net);
    client.OnConnected(1, 33, "fuzz");
    LoginState = 2;
    game_status = BRENMOOR;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const unsigned pick = data[at];
        std::size_t n = data[at + 1] | data[at + 2] << 8;
        at += 3;
        if (n > size - at) n = size - at;
        // Exactly the payload on the heap, so a read past it is seen.
        const std::vector<std::uint8_t> payload(data + at, data + at + n);
        at += n;
        const std::string text(payload.begin(), payload.end());
        if (pick < std::size(kTypes)) client.OnServerPacket(1, kTypes[pick], payload.data(), payload.size());
        else if (pick == 10) client.OnRoomPacket(1, 7, 20, payload.data(), payload.size());
        else if (pick == 11) client.OnRoomPacket(1, 8, 21, payload.data(), payload.size());
        else if (pick == 12) client.OnPlayerRenamed(7, text.c_str());
        else if (pick == 13) client.OnRoomText(text.c_str());
        else client.OnLost(1);
        LoginState = 2;
        game_status = BRENMOOR;
    }
    CloseAllWins();
    FreeServerList();
    FreeChannelList();
    FreeClassInfo();
    FreeBlockLists();
    FreeNickList(ChannelPlayers, ChannelPlayerCount);
    std::free(MotdText);
    MotdText = nullptr;
    for (CharacterRecord& r : CharacterSlots) r = CharacterRecord{};
    return 0;
}
