// The launcher's downloads from a hostile update server: file lists, file
// headers, data and end packets in any order and shape, taken by the login
// library's update client as the launcher runs it (its own re-check included).
// The game folder is a folder of its own inside the target's folder: nothing
// may be written beside it, and what the update leaves in the game folder is
// cleared before the next input.
//
// Input: records of a pick byte (0 file list, 1 header, 2 data, 3 end, 4 not
// available, 5 a resume file left by an earlier run: the payload is its
// bytes), a u16 length and that many payload bytes.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "../WQBLibrary/login_fake_net.h"
#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/LoginEvents.h"
#include "WQBLibrary/UpdateFiles.h"
#include "fuzz_folder.h"

namespace fs = std::filesystem;

namespace {

fs::path Box, Game;
std::set<fs::path> Beside;  // what the target's folder holds besides the game folder

// Nothing new beside the game folder, and the game folder emptied.
void CheckAndClear() {
    for (const fs::directory_entry& entry : fs::directory_iterator(Box))
        if (entry.path() != Game && !Beside.count(entry.path())) std::abort();
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(Game)) fs::remove_all(entry.path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Box = EnterFuzzFolder("launcher-downloads-fuzz");
    Game = Box / "game";
    for (const fs::directory_entry& entry : fs::directory_iterator(Box)) Beside.insert(entry.path());
    fs::create_directories(Game);
    fs::current_path(Game);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        constexpr std::uint32_t kTypes[] = {PKT_FILELIST, PKT_FILEHEADER, PKT_FILEDATA, PKT_FILEEND,
                                            PKT_FILENOTAVAILABLE};
        FakeLoginNet net;
        LoginClient client(net);
        client.Connect("<Tidewell>", "localhost", 0, true);
        client.OnConnected(1, 2, "session");
        client.CheckUpdates();
        std::size_t at = 0, eventsSeen = 0;
        while (at + 3 <= size) {
            const unsigned pick = data[at] % 6;
            std::size_t length = static_cast<std::size_t>(data[at + 1] | data[at + 2] << 8);
            at += 3;
            if (length > size - at) length = size - at;
            const std::uint8_t* payload = data + at;
            at += length;
            if (pick == 5) {
                WriteBytes(kResumeFileName, payload, length);
                continue;
            }
            client.OnServerPacket(1, kTypes[pick], payload, length);
            // The launcher's window runs the re-check the client posts to it.
            while (eventsSeen < net.events.size())
                if (net.events[eventsSeen++].message == LOGINCMD_CHECKUPDATES) client.CheckUpdates();
        }
    }
    CheckAndClear();
    return 0;
}
