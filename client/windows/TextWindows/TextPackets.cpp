// The server's texts: its messages (the server text window or the chat) and notices.

#include <cstddef>
#include <cstdio>

#include "client/net/GameNetwork.h"
#include "client/net/GameNetwork/GameProc.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/kernelvornhal.h"
#include "client/windows/TextWindows.h"

namespace S = ServerGamePacket;

namespace {

// Texts of chat packets are used in buffers of this size; longer ones are cut.
constexpr std::size_t kChatText = 512;

// A text of a packet in a chat buffer.
struct ChatText {
    char text[kChatText];
    explicit ChatText(const char* from) { std::snprintf(text, sizeof text, "%s", from ? from : ""); }
};

// Reads the block's payload into its record; false (logged) when it does not read.
template <class T>
bool Read(const NetPacketBlock* block, T& record) {
    return ReadPacketBlock(block, record);
}

void OnText(const NetPacketBlock* block) {
    TextPacket p;
    if (!Read(block, p)) return;
    ChatText text(p.text);
    switch (block->type) {
    case S::SERVERMESSAGE:
        if (text.text[0] == '$') {
            OpenServerTextWin(text.text + 1);
            ChatLog("[MENSAJE A TODAS LAS BRENMOORES] %s", text.text + 1);
        } else {
            ChatLog("#l[MENSAJE DESDE EL SERVIDOR] #n%s", text.text);
            NetChatPrintf(0, "#l[MENSAJE DESDE EL SERVIDOR] #n%s", text.text);
        }
        break;
    case S::NOTICETEXT387A:
    case S::NOTICETEXT387B: NetChatPrintf(0, GetFormat(387, "%s"), text.text); break;
    case S::NOTICETEXT389: NetChatPrintf(0, GetFormat(389, "%s"), text.text); break;
    case S::SERVERTEXT847:
        if (text.text[0] >= 'a' && text.text[0] <= 'z') text.text[0] = static_cast<char>(text.text[0] - 'a' + 'A');
        NetChatPrintf(0, GetFormat(847, "%s"), text.text);
        break;
    case S::SERVERTEXT959: NetChatPrintf(0, "#j<%s> #l%s", GetText(959), text.text); break;
    default: break;
    }
}

}  // namespace

void RegisterTextPackets() {
    for (DWORD id : {S::SERVERMESSAGE, S::NOTICETEXT387A, S::NOTICETEXT387B, S::NOTICETEXT389, S::SERVERTEXT847,
                     S::SERVERTEXT959})
        SetGamePacketHandler(id, BlockHandler<OnText>);
}
