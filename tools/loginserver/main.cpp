// The stand-in login and update server of the sample game folder.
//
//   loginserver serve ACCOUNT_FILE [--address A] [--login N] [--update M]
//                                    serves logins (server N, by default 666)
//                                    and an empty update (server M, by default
//                                    667) on UDP 25000 + N and 25000 + M of
//                                    address A (by default 127.0.0.1; 0.0.0.0
//                                    for every address) until stopped; it lists
//                                    the game server 5 at A (127.0.0.1 for
//                                    0.0.0.0); the characters made are
//                                    written back to the file
//   loginserver cuenta NAME SALT     prints an account file line for NAME with
//                                    the password read from the first line of
//                                    standard input (stored only as a hash)

#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "login_accounts.h"
#include "login_server.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
    std::fprintf(stderr,
                 "usage: loginserver serve ACCOUNT_FILE [--address A] [--login N] [--update M]\n"
                 "       loginserver cuenta NAME SALT < password\n"
                 "  A: the IPv4 address to listen on (127.0.0.1; 0.0.0.0 for every address)\n"
                 "  N, M: the login and update server numbers, 1 to 9998 (666, 667): UDP 25000 + number\n");
    return 2;
}

bool ParseNumber(const char* text, DWORD& number) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (!*text || *end || value < 1 || value > 9998) return false;
    number = static_cast<DWORD>(value);
    return true;
}

bool ParseAddress(const char* text, DWORD& address) {
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) != 1) return false;
    address = ntohl(a.s_addr);
    return true;
}

std::string AddressText(DWORD address) {
    in_addr a{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

int Serve(const char* accountFile, DWORD address, DWORD login, DWORD update) {
    LoginScript script;
    std::string error;
    if (!ReadAccountFile(accountFile, script.accounts, error)) {
        std::fprintf(stderr, "loginserver: %s: %s\n", accountFile, error.c_str());
        return 1;
    }
    script.accountFile = accountFile;
    // The game server is listed where this server listens (loopback when that is every address).
    const std::string where = AddressText(address);
    script.servers = {{5, {2, 100, "Brenmoor I", address ? where : "127.0.0.1"}}};
    script.classTable = BuildClassTable(SampleClassTable());
    script.motd = "Bienvenido al servidor de pruebas de Brenmoor.";
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const unsigned loginPort = 25000 + login, updatePort = 25000 + update;
    const bool ok = RunLoginServer(
        script, {login, update},
        [&](DWORD number) {
            if (number)
                std::printf("loginserver: %zu accounts; login server %u, update server %u on UDP %s:%u and %u\n",
                            script.accounts.size(), unsigned(login), unsigned(update), where.c_str(), loginPort,
                            updatePort);
            else
                std::fprintf(stderr, "loginserver: cannot listen on UDP %s:%u and %u (already in use?)\n",
                             where.c_str(), loginPort, updatePort);
            std::fflush(stdout);
        },
        [] { return g_stop != 0; }, 0xFFFFFFFFu, address);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "serve" && argc >= 3) {
        DWORD address = 0x7F000001, login = 666, update = 667;
        for (int i = 3; i < argc; i += 2) {
            const std::string flag = argv[i];
            if (i + 1 >= argc) return Usage();
            const bool ok = flag == "--address"  ? ParseAddress(argv[i + 1], address)
                            : flag == "--login"  ? ParseNumber(argv[i + 1], login)
                            : flag == "--update" ? ParseNumber(argv[i + 1], update)
                                                 : false;
            if (!ok) return Usage();
        }
        if (login == update) return Usage();
        return Serve(argv[2], address, login, update);
    }
    if (command == "cuenta" && argc == 4) {
        std::string password;
        if (!std::getline(std::cin, password) || password.empty()) {
            std::fprintf(stderr, "loginserver: no password on standard input\n");
            return 1;
        }
        std::printf("%s\n", AccountFileLine(argv[2], password, argv[3]).c_str());
        return 0;
    }
    return Usage();
}
