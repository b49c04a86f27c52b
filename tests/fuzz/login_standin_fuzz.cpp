// The stand-in login server's readers. The first byte chooses:
//   odd:          its account file (a file read back after the server rewrites
//                 it must give the same accounts);
//   bit 1 clear:  the create packet of a logged-in account;
//   bit 1 set:    a session of client packets answered as the server answers
//                 them: records of a pick byte (0 login block, 1 file request,
//                 2 character delete, 3 character create), a length byte and
//                 that many payload bytes.
// A login is accepted only with the account's own name and password, a file
// answer carries exactly the offered file's bytes from the asked offset, and
// a delete empties only the slot it names of the logged-in account.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "WQBLibrary/LoginPackets.h"
#include "login_accounts.h"
#include "login_script.h"

namespace {

constexpr std::uint32_t kPlayer = 9;
const std::vector<std::uint8_t> kOffered(700, 0x5A);

LoginScript& Script() {
    static LoginScript s = [] {
        LoginScript script;
        script.classTable = BuildClassTable(SampleClassTable());
        script.files.AddPlain("Data\\nuevo.dat", kOffered);
        return script;
    }();
    return s;
}

void ResetAccounts(LoginScript& script) {
    script.accounts.clear();
    script.loggedIn.clear();
    script.accounts["prueba"].password = "secreto";
    script.accounts["prueba"].data.characters[0] = MakeStandInCharacter({0, "Aldric"});
    script.accounts["prueba"].data.characters[1] = MakeStandInCharacter({1, "Brisa"});
    script.accounts["otra"].password = "distinta";
    script.accounts["otra"].data.characters[0] = MakeStandInCharacter({0, "Corvo"});
}

void AccountFile(const std::uint8_t* p, std::size_t n) {
    std::map<std::string, LoginScriptAccount> accounts, again;
    std::string error;
    if (!ParseAccountFile(std::string(reinterpret_cast<const char*>(p), n), accounts, error)) return;
    if (!ParseAccountFile(AccountFileText(accounts), again, error)) std::abort();
    for (const auto& [name, account] : accounts)
        for (std::size_t slot = 0; slot < CharacterRecord::kSlots; ++slot)
            if (again[name].data.characters[slot].bytes != account.data.characters[slot].bytes) std::abort();
}

void Create(const std::uint8_t* p, std::size_t n) {
    LoginScript& script = Script();
    ResetAccounts(script);
    script.loggedIn[kPlayer] = "prueba";
    NewCharacter created;
    if (script.CreateCharacter(kPlayer, p, n, created)) {
        const CharacterRecord& stored = script.accounts["prueba"].data.characters[created.slot];
        if (created.slot <= 1 || stored.bytes != created.record.bytes) std::abort();
    }
}

void CheckLogin(const std::uint8_t* p, std::size_t n, const LoginScript::Reply& reply, const LoginScript& script) {
    bool accepted = false;
    for (const UpdatePacket& packet : reply.packets) accepted = accepted || packet.type == PKT_ACCOUNTDATA;
    const auto who = script.loggedIn.find(kPlayer);
    if (!accepted) return;
    std::vector<std::uint8_t> data;
    std::string user, password;
    if (!ParseLoginBlock(p, n, script.loginKey, kPlayer, data) || !LoginSplitCredentials(data, user, password))
        std::abort();
    const auto account = script.accounts.find(user);
    if (account == script.accounts.end() || account->second.password != password) std::abort();
    if (who == script.loggedIn.end() || who->second != user) std::abort();
}

void CheckFileAnswer(const std::uint8_t* p, std::size_t n, const LoginScript::Reply& reply) {
    if (reply.packets.empty()) return;
    if (reply.packets.size() == 1 && reply.packets[0].type == PKT_FILENOTAVAILABLE) return;
    std::uint32_t offset = 0;
    FileListEntry asked;
    if (!ParseFileRequest(p, n, offset, asked) || reply.packets[0].type != PKT_FILEHEADER) std::abort();
    std::vector<std::uint8_t> sent;
    for (std::size_t k = 1; k < reply.packets.size(); ++k) {
        const UpdatePacket& packet = reply.packets[k];
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        if (!ParseFileData(packet.payload.data(), packet.payload.size(), data, length)) std::abort();
        if ((packet.type == PKT_FILEEND) != (k + 1 == reply.packets.size())) std::abort();
        sent.insert(sent.end(), data, data + length);
    }
    if (offset > kOffered.size() || sent != std::vector<std::uint8_t>(kOffered.begin() + offset, kOffered.end()))
        std::abort();
}

void Session(const std::uint8_t* p, std::size_t n) {
    LoginScript& script = Script();
    ResetAccounts(script);
    constexpr std::uint32_t kTypes[] = {PKT_LOGIN, PKT_FILEREQUEST, PKT_DELETECHAR, PKT_CREATECHAR};
    std::size_t at = 0;
    while (at + 2 <= n) {
        const std::uint32_t type = kTypes[p[at] % 4];
        const std::size_t length = p[at + 1] < n - at - 2 ? p[at + 1] : n - at - 2;
        const std::vector<std::uint8_t> payload(p + at + 2, p + at + 2 + length);
        at += 2 + length;
        const std::map<std::string, LoginScriptAccount> before = script.accounts;
        const LoginScript::Reply reply = script.Answer(kPlayer, type, payload.data(), payload.size());
        if (type == PKT_LOGIN) CheckLogin(payload.data(), payload.size(), reply, script);
        if (type == PKT_FILEREQUEST) CheckFileAnswer(payload.data(), payload.size(), reply);
        if (type != PKT_DELETECHAR) continue;
        // Only the named slot of the logged-in account may change, and only to empty.
        const auto who = script.loggedIn.find(kPlayer);
        for (const auto& [name, account] : before)
            for (std::size_t slot = 0; slot < CharacterRecord::kSlots; ++slot) {
                const CharacterRecord& now = script.accounts.at(name).data.characters[slot];
                if (now.bytes == account.data.characters[slot].bytes) continue;
                if (who == script.loggedIn.end() || who->second != name || payload.size() != 1 ||
                    slot != payload[0] || now.bytes != CharacterRecord{}.bytes)
                    std::abort();
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1) AccountFile(data + 1, size - 1);
    else if (data[0] & 2) Session(data + 1, size - 1);
    else Create(data + 1, size - 1);
    return 0;
}
