/*
 * Holds the state of the login and update dialogue and translates in both directions. Commands
 * become packets sent on loginSession_, while network events and server packets become messages
 * posted through LoginNet. Connect chooses the server and resets the state of the previous
 * attempt, OnConnected records the session, and OnClosed or OnLost removes it. Texts and parsed
 * records are posted as heap objects that the receiver must free. File packets are passed on with
 * their session, because the download lists belong to it.
 */
#include "WQBLibrary/LoginClient.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "WQBLibrary/Quopak.h"
#include "WQBLibrary/UpdateFiles.h"
#include "common/ByteReader.h"
#include "common/DataFile.h"

namespace {

// The key finds a replacement text; the built-in text is the fallback and also fixes which
// conversions a replacement must have.
struct StatusTextDef {
    const char* key;
    const char* text;
};

// Indexed directly by StatusText, so the rows must stay in the order of that enumeration.
constexpr StatusTextDef kStatusTexts[kStatusTextCount] = {
    {"ERROR_LIB_ABORTED", "Proceso de actualización interrumpido..."},
    {"ERROR_LIB_CHECKINGUPDATES", "Comprobando actualizaciones..."},
    {"ERROR_LIB_NOCONNECTION", "Imposible conectar con servidor de actualizaciones"},
    {"ERROR_LIB_CONNECTIONLOST", "Perdida la conexión!"},
    {"ERROR_LIB_GETTINGFILE", "Recibiendo fichero %d de %d <%s>..."},
    {"ERROR_LIB_WRITINGPROBLEMS", "Problemas al escribir un fichero!"},
    {"ERROR_LIB_FILERECEIVED", "Fichero recibido."},
    {"ERROR_LIB_STARTINGSPECIALUPDATE", "Arrancando actualización especial..."},
    {"ERROR_LIB_FILENOTAVAILABLE", "Fichero no disponible."},
    {"ERROR_LIB_UPDATEERROR", "Error en el proceso de actualización..."},
    {"ERROR_LIB_RESUMINGFILE", "Reenganchando fichero %s..."},
    {"ERROR_LIB_UPDATEFINISHED", "Actualización completada."},
    {"ERROR_LIB_UPDATENOTREQUIRED", "No es necesaria actualización."},
};

// Status texts are formatted in 512 bytes and held in 256.
constexpr std::size_t kStatusFormatSize = 512;
constexpr std::size_t kStatusTextSize = 256;

// The conversions of a format text in order ("%d%d%s"); "?" for one that the
// status texts never use, so such a text never matches a built-in one. Length
// modifiers count as unused: "%ls" or "%ld" would read the int and text
// arguments as wider types.
std::string FormatSignature(const std::string& f) {
    // For example, "Recibiendo fichero %d de %d <%s>..." gives "dds".
    std::string sig;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < f.size() && std::strchr("-+ #0123456789.", f[j])) ++j;
        // A percent sign with no conversion after it, as a text cut at the size limit can end,
        // must not match a valid text.
        if (j >= f.size()) return sig + "?";
        // "%%" prints a percent sign and takes no argument, so it adds nothing. A "*" width also
        // ends up as "?", since it would consume an extra argument.
        if (f[j] != '%') sig += std::strchr("ds", f[j]) ? f[j] : '?';
        // Jumping to the conversion letter keeps the second sign of "%%" from starting a new
        // conversion.
        i = j;
    }
    return sig;
}

}  // namespace

const char* StatusTextKey(StatusText id) { return kStatusTexts[id].key; }
const char* DefaultStatusText(StatusText id) { return kStatusTexts[id].text; }

std::uint32_t PerMille(std::uint64_t done, std::uint64_t total) {
    // An empty total counts as complete, which also avoids dividing by zero, and an overshoot is
    // held at 1000.
    if (total == 0 || done >= total) return 1000;
    // Multiplying first keeps the fraction: 1 of 3 gives 333. Rounding down means 1999 of 2000
    // gives 999, so 1000 appears only on completion.
    return static_cast<std::uint32_t>(done * 1000 / total);
}

// Starts with the built-in texts, so messages work before LoadStatusTexts runs. The net object
// must outlive the client.
LoginClient::LoginClient(LoginNet& net) : net_(net) {
    for (unsigned i = 0; i < kStatusTextCount; ++i) statusTexts_[i] = kStatusTexts[i].text;
}

// An empty lookup result or a text with different conversions leaves the current text in place.
void LoginClient::LoadStatusTexts(const std::function<std::string(const char* key)>& lookup) {
    for (unsigned i = 0; i < kStatusTextCount; ++i) {
        std::string text = lookup(kStatusTexts[i].key);
        if (text.empty()) continue;
        // Leaves 255 bytes plus the terminator. Cutting comes before the signature check, so a
        // conversion lost by the cut is noticed.
        if (text.size() >= kStatusTextSize) text.resize(kStatusTextSize - 1);
        // If "%s" stood where the built-in text has "%d", vsnprintf would read an integer as a
        // pointer.
        if (FormatSignature(text) != FormatSignature(kStatusTexts[i].text)) {
            net_.DebugLog(std::string("Texto de estado ignorado: ") + kStatusTexts[i].key);
            continue;
        }
        statusTexts_[i] = text;
    }
}

// The pointer goes into the vector, so it must not be kept across adding or removing a session.
LoginSession* LoginClient::Find(std::uint32_t session) {
    for (LoginSession& s : sessions_)
        if (s.session == session) return &s;
    return nullptr;
}

const LoginSession* LoginClient::FindSession(std::uint32_t session) const {
    return const_cast<LoginClient*>(this)->Find(session);
}

void LoginClient::RemoveSession(std::uint32_t session) {
    std::erase_if(sessions_, [&](const LoginSession& s) { return s.session == session; });
}

void LoginClient::PostStatusText(const std::string& text) {
    net_.Post(UPDATEMSG_STATUS, reinterpret_cast<WPARAM>(HeapText(text)), 0);
}

// The arguments must match the text's conversions in order and type; ERROR_LIB_GETTINGFILE takes
// two ints and a C string. The id is a plain unsigned because va_start needs a last parameter that
// argument promotion leaves unchanged.
void LoginClient::PostStatusFormatted(unsigned id, ...) {
    char buf[kStatusFormatSize];
    va_list args;
    va_start(args, id);
    // The texts' conversions are checked against the built-in ones when loaded.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(buf, sizeof buf, statusTexts_[id].c_str(), args);
#pragma GCC diagnostic pop
    va_end(args);
    PostStatusText(buf);
}

void LoginClient::Send(std::uint32_t type, const std::vector<std::uint8_t>& payload) {
    // Zero means there is no session, and the packet is dropped without a message.
    if (!loginSession_) return;
    net_.SendServer(loginSession_, type, payload.data(), payload.size());
}

void LoginClient::Connect(const std::string& nick, const std::string& host, std::uint16_t localPort,
                          bool forUpdating) {
    loginPending_ = false;
    updateDone_ = false;
    // -1 stands for no room, so the first real room chosen after connecting is sent even if it
    // equals the previous one.
    lastRoom_ = -1;
    loginSession_ = net_.Connect(host, nick.empty() ? "<doe>" : nick, forUpdating ? updateServerNumber_ : loginServerNumber_, localPort);
}

// With sessions open, the disconnected message comes later from OnClosed or OnLost; with none, no
// such event would follow, so it is posted here.
void LoginClient::LeaveAllSessions() {
    if (sessions_.empty()) {
        net_.Post(LOGINMSG_DISCONNECTED, 0, 0);
        return;
    }
    net_.StopKeepAlive();
    // The entries stay until their closing event arrives. The loop relies on Leave not removing
    // them while it runs.
    for (const LoginSession& s : sessions_) net_.Leave(s.session);
}

void LoginClient::CheckUpdates() {
    // Marks this as a check without a login to follow, in contrast to DoLogin, which sends the
    // same packet.
    loginPending_ = false;
    Send(PKT_CHECKUPDATES);
    PostStatus(ERROR_LIB_CHECKINGUPDATES);
}

void LoginClient::DoLogin(const std::uint8_t* data, std::size_t size) {
    loginPending_ = true;
    Send(PKT_CHECKUPDATES);
    const LoginSession* s = Find(loginSession_);
    // The login block is stored here, not sent. It includes the player's own id in the session, or
    // 0 when the session has no entry.
    storedLogin_ = BuildLoginBlock(data, size, loginKey_, s ? s->ownId : 0);
}

void LoginClient::RoomChat(const std::string& text) {
    const LoginSession* s = Find(loginSession_);
    // Room 0 means none is confirmed yet; OnRoomConfirmed fills it in.
    if (!s || s->room == 0) return;
    std::vector<std::uint8_t> payload(text.begin(), text.end());
    // The text travels with its closing zero, so "hola" is sent as 5 bytes.
    payload.push_back(0);
    net_.SendRoom(loginSession_, kRoomChatPacket, payload.data(), payload.size());
}

void LoginClient::SetRoom(int room) {
    // Asking again for the current room sends nothing, and neither does leaving when no room was
    // chosen.
    if (room == lastRoom_) return;
    lastRoom_ = room;
    if (room == -1) {
        Send(PKT_LEAVEROOM);
        return;
    }
    ByteWriter w;
    w.u16(static_cast<std::uint16_t>(room));
    Send(PKT_SETROOM, w.data());
}

void LoginClient::CreateChar(const std::uint8_t* record, std::size_t size) {
    std::vector<std::uint8_t> packet = BuildCreateCharPacket(record, size);
    if (packet.empty()) {
        net_.DebugLog("LOGINCMD_CREATECHAR con registro corto, ignorado");
        return;
    }
    Send(PKT_CREATECHAR, packet);
}

void LoginClient::DeleteChar(std::uint8_t slot) { Send(PKT_DELETECHAR, {slot}); }

void LoginClient::GetAvailableServers(std::uint8_t value) { Send(PKT_GETAVAILABLESERVERS, {value}); }

void LoginClient::TextRequest(const std::string& text) {
    std::vector<std::uint8_t> payload(text.begin(), text.end());
    payload.push_back(0);
    Send(PKT_TEXTREQUEST, payload);
}

// The status and stop messages are posted before the sessions are left, so they precede any
// disconnected message this call posts.
void LoginClient::AbortUpdate() {
    PostStatus(ERROR_LIB_ABORTED);
    net_.Post(UPDATEMSG_STOPPED, 0, 0);
    if (loginSession_) net_.LeaveNow(loginSession_);
    LeaveAllSessions();
}

void LoginClient::KeepAlive() {
    // Looks for the entry instead of testing for zero, because loginSession_ is set by Connect
    // before the entry exists and keeps its number after the entry is removed.
    if (Find(loginSession_)) Send(PKT_KEEPALIVE);
}

void LoginClient::OnConnected(std::uint32_t session, std::uint32_t ownId, const std::string& name) {
    LoginSession s;
    s.session = session;
    s.ownId = ownId;
    s.name = name;
    sessions_.push_back(std::move(s));
    // The newest connection becomes the one that later commands use.
    loginSession_ = session;
    net_.Post(LOGINMSG_CONNECTED, ownId, 0);
    net_.StartKeepAlive();
}

void LoginClient::OnConnectFailed() {
    PostStatus(ERROR_LIB_NOCONNECTION);
    net_.Post(LOGINMSG_CONNECTIONFAILED, 0, 0);
}

void LoginClient::OnClosed(std::uint32_t session) {
    RemoveSession(session);  // its download lists go with it
    // The timer goes on while another session remains, although the disconnected message is posted
    // for this one either way.
    if (sessions_.empty()) net_.StopKeepAlive();
    net_.Post(LOGINMSG_DISCONNECTED, 0, 0);
}

void LoginClient::OnLeaveUnknown() { net_.Post(LOGINMSG_DISCONNECTED, 0, 0); }

void LoginClient::OnLost(std::uint32_t session) {
    PostStatus(ERROR_LIB_CONNECTIONLOST);
    RemoveSession(session);
    if (sessions_.empty()) net_.StopKeepAlive();
    net_.Post(LOGINMSG_DISCONNECTED, 0, 0);
}

void LoginClient::OnPlayerEntered(std::uint32_t session, std::uint32_t player) {
    const char* name = net_.PlayerName(player, session);
    // The name travels in wParam and the player in lParam; OnPlayerRenamed posts them the other
    // way round.
    net_.Post(LOGINMSG_PLAYERADDED, reinterpret_cast<WPARAM>(HeapText(name ? name : "")), player);
}

void LoginClient::OnPlayerLeft(std::uint32_t player) { net_.Post(LOGINMSG_PLAYERREMOVED, player, 0); }

void LoginClient::OnRoomConfirmed(std::uint32_t session, std::uint32_t room) {
    // The room is stored in 16 bits but posted whole, and the event goes out even when the session
    // is unknown.
    if (LoginSession* s = Find(session)) s->room = static_cast<std::uint16_t>(room);
    net_.Post(LOGINMSG_ENTEREDINROOM, room, 0);
}

void LoginClient::OnRoomText(const std::string& text) {
    net_.Post(LOGINMSG_ROOMDATA, reinterpret_cast<WPARAM>(HeapText(text)), 0);
}

void LoginClient::OnPlayerRenamed(std::uint32_t player, const std::string& name) {
    net_.Post(LOGINMSG_PLAYERNAMECHANGED, player, reinterpret_cast<LPARAM>(HeapText(name)));
}

void LoginClient::OnRoomPacket(std::uint32_t, std::uint32_t sender, std::uint32_t type, const std::uint8_t* p,
                               std::size_t size) {
    // Chat puts the sender in wParam and the text in lParam; a system text has no sender and uses
    // wParam. Other types are ignored.
    if (type == kRoomChatPacket)
        net_.Post(LOGINMSG_ROOMCHAT, sender, reinterpret_cast<LPARAM>(HeapText(PayloadText(p, size))));
    else if (type == kRoomSystemPacket)
        net_.Post(LOGINMSG_SYSTEMTEXT, reinterpret_cast<WPARAM>(HeapText(PayloadText(p, size))), 0);
}

// A malformed packet is normally logged and posts nothing. The two login answers instead post a
// refusal so that the caller gets a result, and the offences list posts an empty one.
void LoginClient::OnServerPacket(std::uint32_t session, std::uint32_t type, const std::uint8_t* p,
                                 std::size_t size) {
    auto malformed = [&] { net_.DebugLog("Paquete de login malformado, tipo " + std::to_string(type)); };
    switch (type) {
    case PKT_ACCOUNTDATA: {
        auto account = std::make_unique<AccountData>();
        if (!ParseAccountData(p, size, *account)) {
            // The login cannot go on without the account: the caller hears a refusal.
            malformed();
            net_.Post(LOGINMSG_LOGINREJECTED, kRejectBadAccountData, 0);
            return;
        }
        // release() hands the account to the receiver; on the failure path above the smart pointer
        // frees it.
        net_.Post(LOGINMSG_LOGINACCEPTED, reinterpret_cast<WPARAM>(account.release()), 0);
        break;
    }
    case PKT_LOGINREJECTED: {
        ByteReader r(p, size);
        std::uint8_t reason = r.u8();
        // The reader reports a short packet after the read, so the value may be used only once
        // this check has passed.
        if (!r.ok()) {
            // A refusal without its reason is still a refusal.
            malformed();
            net_.Post(LOGINMSG_LOGINREJECTED, kRejectBadAccountData, 0);
            return;
        }
        net_.Post(LOGINMSG_LOGINREJECTED, reason, 0);
        break;
    }
    case PKT_CHARCREATED: {
        auto created = std::make_unique<NewCharacter>();
        if (!ParseNewCharacter(p, size, *created)) return malformed();
        net_.Post(LOGINMSG_CHARCREATED, reinterpret_cast<WPARAM>(created.release()), 0);
        break;
    }
    case PKT_CHARDELETED: {
        ByteReader r(p, size);
        std::uint8_t slot = r.u8();
        // Valid slots run from 0 to kSlots - 1, so receivers can index by the posted number.
        if (!r.ok() || slot >= CharacterRecord::kSlots) return malformed();
        net_.Post(LOGINMSG_CHARDELETED, slot, 0);
        break;
    }
    case PKT_CHARERROR:
        net_.Post(LOGINMSG_CHARERROR, 0, 0);
        break;
    case PKT_CHANNELS: {
        std::vector<ChannelEntry> channels;
        // The whole list is parsed before the first post, so a broken packet never yields half a
        // list. An empty list posts no message.
        if (!ParseChannels(p, size, channels)) return malformed();
        for (const ChannelEntry& c : channels)
            net_.Post(LOGINMSG_CHANNEL, reinterpret_cast<WPARAM>(HeapText(c.name)), c.id);
        break;
    }
    case PKT_SERVERLOCKED:
        net_.Post(LOGINMSG_SERVERLOCKED, 0, 0);
        break;
    case PKT_SERVERS: {
        std::vector<LoginServerEntry> servers;
        if (!ParseServers(p, size, servers)) return malformed();
        for (LoginServerEntry& s : servers)
            net_.Post(LOGINMSG_SERVERADDED, s.id, reinterpret_cast<LPARAM>(new ServerInfo(std::move(s.info))));
        break;
    }
    case PKT_AVAILABLESERVERS: {
        std::uint8_t flag = 0;
        std::vector<std::uint8_t> data;
        if (!ParseAvailableServers(p, size, flag, data)) return malformed();
        // With a zero flag the message carries a null block, and the parsed bytes are discarded.
        LoginDataBlock* block = flag ? new LoginDataBlock{std::move(data)} : nullptr;
        net_.Post(LOGINMSG_AVAILABLESERVERS, flag, reinterpret_cast<LPARAM>(block));
        break;
    }
    case PKT_SERVERREMOVED: {
        ByteReader r(p, size);
        std::uint32_t id = r.u32();
        if (!r.ok()) return malformed();
        net_.Post(LOGINMSG_SERVERREMOVED, id, 0);
        break;
    }
    case PKT_KICKED:
        net_.Post(LOGINMSG_KICKED, 0, 0);
        break;
    case PKT_OFFENCESLIST: {
        std::vector<std::uint8_t> list;
        // A list that does not parse is still answered, with a null block that the receiver must
        // expect.
        LoginDataBlock* block = ParseOffencesList(p, size, list) ? new LoginDataBlock{std::move(list)} : nullptr;
        net_.Post(LOGINMSG_OFFENCESLIST, reinterpret_cast<WPARAM>(block), 0);
        break;
    }
    case PKT_TEXT:
        net_.Post(LOGINMSG_TEXT, reinterpret_cast<WPARAM>(HeapText(PayloadText(p, size))), 0);
        break;
    case PKT_FILELIST:
        OnFileList(session, p, size);
        break;
    case PKT_FILEHEADER:
        OnFileHeader(session, p, size);
        break;
    case PKT_FILEDATA:
        OnFileData(session, p, size, false);
        break;
    case PKT_FILEEND:
        // The closing packet takes the same path as the data packets; the last argument tells them
        // apart.
        OnFileData(session, p, size, true);
        break;
    case PKT_FILENOTAVAILABLE:
        OnFileNotAvailable(session);
        break;
    default:
        break;
    }
}
