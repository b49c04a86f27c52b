// The stand-in login and update server of the sample game folder.
//
//   loginserver serve ACCOUNT_FILE   serves logins (server 666) and an empty
//                                    update (server 667) until stopped; the
//                                    characters made are written back to the file
//   loginserver cuenta NAME SALT     prints an account file line for NAME with
//                                    the password read from the first line of
//                                    standard input (stored only as a hash)

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "login_accounts.h"
#include "login_server.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
    std::fprintf(stderr, "usage: loginserver serve ACCOUNT_FILE | loginserver cuenta NAME SALT < password\n");
    return 2;
}

int Serve(const char* accountFile) {
    LoginScript script;
    std::string error;
    if (!ReadAccountFile(accountFile, script.accounts, error)) {
        std::fprintf(stderr, "loginserver: %s: %s\n", accountFile, error.c_str());
        return 1;
    }
    script.accountFile = accountFile;
    script.servers = {{5, {2, 100, "Brenmoor I", "127.0.0.1"}}};
    script.classTable = BuildClassTable(SampleClassTable());
    script.motd = "Bienvenido al servidor de pruebas de Brenmoor.";
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const bool ok = RunLoginServer(
        script, {666, 667},
        [&](DWORD number) {
            if (number)
                std::printf("loginserver: %zu accounts; login server 666, update server 667 on UDP 25666 and 25667\n",
                            script.accounts.size());
            else
                std::fprintf(stderr, "loginserver: cannot listen on UDP 25666 and 25667 (already in use?)\n");
            std::fflush(stdout);
        },
        [] { return g_stop != 0; }, 0xFFFFFFFFu);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "serve" && argc == 3) return Serve(argv[2]);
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
