// The stand-in game server of the sample game folder.
//
//   gameserver [NUMBER] [--address A]
//                         serves the sample rooms, with their vendor, mobs,
//                         boxes and supplies, on server NUMBER (UDP
//                         25000 + NUMBER; by default the game server that the
//                         stand-in login server lists) of address A (by
//                         default 127.0.0.1; 0.0.0.0 for every address) until
//                         stopped, printing what it does, a line each;
//                         its fights run on real time (a mob strikes a
//                         second into its turn, a silent player's turn
//                         passes after the turn's seconds and two more)

#include <arpa/inet.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game_server.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
    std::fprintf(stderr,
                 "usage: gameserver [NUMBER] [--address A]\n"
                 "  NUMBER: the server number, 1 to 9998 (%u): UDP 25000 + NUMBER\n"
                 "  A: the IPv4 address to listen on (127.0.0.1; 0.0.0.0 for every address)\n",
                 unsigned(kSampleGameServerId));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long number = kSampleGameServerId;
    DWORD address = 0x7F000001;
    bool numbered = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--address") {
            in_addr a{};
            if (i + 1 >= argc || inet_pton(AF_INET, argv[i + 1], &a) != 1) return Usage();
            address = ntohl(a.s_addr);
            ++i;
        } else {
            char* end = nullptr;
            number = std::strtoul(argv[i], &end, 10);
            if (numbered || arg.empty() || *end || number < 1 || number > 9998) return Usage();
            numbered = true;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    GameServerRun run;
    run.number = static_cast<DWORD>(number);
    run.address = address;
    run.reportFd = STDOUT_FILENO;
    run.stop = [] { return g_stop != 0; };
    run.lifetimeMs = 0xFFFFFFFFu;
    // The sample rooms with their vendor, mobs, boxes and supplies.
    GameServerScript script;
    script.content = SampleRoomContent();
    // Mobs play their turns and silent players' turns run out as time passes.
    script.fightsOnRealTime = true;
    const int result = RunGameServer(script, run);
    if (result == 3) {
        in_addr a{htonl(address)};
        char where[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a, where, sizeof where);
        std::fprintf(stderr, "gameserver: cannot listen on UDP %s:%u (already in use?)\n", where,
                     static_cast<unsigned>(25000 + number));
    } else if (result != 0) {
        std::fprintf(stderr, "gameserver: the network library would not start\n");
    }
    return result;
}
