// The stand-in login server's readers: its account file (a file read back
// after the server rewrites it must give the same accounts) and the create
// packet of a logged-in account. The first byte chooses the reader.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "login_accounts.h"
#include "login_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t* p = data + 1;
    const std::size_t n = size - 1;
    if (data[0] & 1) {
        std::map<std::string, LoginScriptAccount> accounts, again;
        std::string error;
        if (!ParseAccountFile(std::string(reinterpret_cast<const char*>(p), n), accounts, error)) return 0;
        if (!ParseAccountFile(AccountFileText(accounts), again, error)) std::abort();
        for (const auto& [name, account] : accounts)
            for (std::size_t slot = 0; slot < CharacterRecord::kSlots; ++slot)
                if (again[name].data.characters[slot].bytes != account.data.characters[slot].bytes) std::abort();
        return 0;
    }
    static LoginScript script = [] {
        LoginScript s;
        s.classTable = BuildClassTable(SampleClassTable());
        return s;
    }();
    script.accounts.clear();
    script.accounts["prueba"].data.characters[0] = MakeStandInCharacter({0, "Aldric"});
    script.loggedIn[9] = "prueba";
    NewCharacter created;
    if (script.CreateCharacter(9, p, n, created)) {
        const CharacterRecord& stored = script.accounts["prueba"].data.characters[created.slot];
        if (created.slot == 0 || stored.bytes != created.record.bytes) std::abort();
    }
    return 0;
}
