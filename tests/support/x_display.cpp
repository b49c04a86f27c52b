/*
 * Runs an X server as a child process for the life of an object, and works with windows through
 * shell tools. Both constructors go through Spawn, which waits for the server's display number
 * before it switches DISPLAY. That variable belongs to the whole process, so nested objects must
 * end in reverse order for the right value to come back.
 */
#include "x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

PrivateXDisplay::PrivateXDisplay(const char* screen) {
    // -noreset: by default the server resets whenever its last client leaves,
    // and a program connecting meanwhile (while a test polls with xdotool) is
    // refused.
    Spawn("Xvfb", {"-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, "");
}

PrivateXDisplay::PrivateXDisplay(const char* screen, const std::string& host) {
    Spawn("Xephyr", {"-screen", screen, "-nolisten", "tcp", "-noreset"}, host);
}

void PrivateXDisplay::Spawn(const char* program, std::vector<std::string> arguments, const std::string& host) {
    // Saved before anything can fail, so the destructor restores it even when no server started.
    if (const char* display = std::getenv("DISPLAY")) {
        previous_ = display;
        hadPrevious_ = true;
    }
    int fds[2];
    // Plain pipe() leaves the write end open across exec, so the server can use the descriptor
    // number it is given.
    if (pipe(fds) != 0) return;
    // The server picks a free display number and writes it to the pipe when ready.
    arguments.insert(arguments.begin(), {program, "-displayfd", std::to_string(fds[1])});
    // argv points into the strings of arguments, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (host.empty() || std::strncmp(*e, "DISPLAY=", 8) != 0) environment.emplace_back(*e);
    if (!host.empty()) environment.push_back("DISPLAY=" + host);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a server that dies early ends the read loop at once
    // instead of after the poll's timeout.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return;
    }
    pid_ = pid;
    std::string number;
    // Waits up to ten seconds for each byte, not for the whole number.
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // pid_ is already set, so the destructor still stops a server that gave no number, while ok()
    // stays false.
    if (number.empty()) return;
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
}

PrivateXDisplay::~PrivateXDisplay() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waiting reaps the child, so no zombie is left behind.
        waitpid(pid_, nullptr, 0);
    }
    if (hadPrevious_)
        setenv("DISPLAY", previous_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

std::string FirstLineOf(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        if (fgets(line, sizeof line, p)) out = line;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string VisibleWindowOf(pid_t pid) {
    return FirstLineOf("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
}

bool ClickInWindow(const std::string& window, int x, int y) {
    const std::string command =
        "xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    // True means xdotool exited with 0, not that the window reacted to the click.
    return std::system(command.c_str()) == 0;
}

std::string WindowPicture(const std::string& window) {
    std::string rgb;
    if (FILE* pipe = popen(("import -window " + window + " -depth 8 rgb:- 2>/dev/null").c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) rgb.append(buffer, n);
        // A failed import may have written part of a picture, so its exit status decides whether
        // the bytes are kept.
        if (pclose(pipe) != 0) rgb.clear();
    }
    return rgb;
}
