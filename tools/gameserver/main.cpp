// The stand-in game server of the sample game folder.
//
//   gameserver [NUMBER]   serves the sample rooms, with their vendor, mobs,
//                         boxes and supplies, on server NUMBER (UDP
//                         25000 + NUMBER; by default the game server that the
//                         stand-in login server lists) until stopped, printing
//                         what it does, a line each

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game_server.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
    unsigned long number = argc == 2 ? std::strtoul(argv[1], nullptr, 10) : kSampleGameServerId;
    if (argc > 2 || number < 1 || number > 9998) {
        std::fprintf(stderr, "usage: gameserver [NUMBER]   (a server number from 1 to 9998)\n");
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    GameServerRun run;
    run.number = static_cast<DWORD>(number);
    run.reportFd = STDOUT_FILENO;
    run.stop = [] { return g_stop != 0; };
    run.lifetimeMs = 0xFFFFFFFFu;
    // The sample rooms with their vendor, mobs, boxes and supplies.
    GameServerScript script;
    script.content = SampleRoomContent();
    const int result = RunGameServer(script, run);
    if (result == 3)
        std::fprintf(stderr, "gameserver: cannot listen on UDP %u (already in use?)\n", static_cast<unsigned>(25000 + number));
    else if (result != 0)
        std::fprintf(stderr, "gameserver: the network library would not start\n");
    return result;
}
