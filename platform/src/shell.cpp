// Program starts and web pages: detached processes through a double fork, with
// the start's outcome reported back through a close-on-exec pipe.
#include "platform/shell.h"

#include "platform/files.h"
#include "platform/cp1252.h"
#include "platform/testing.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Turns a Windows-style open request into a running Linux process. ShellExecuteA sorts the request
// into a web address, handed to an opener program, or a local file, which is resolved and made
// executable first. Both paths end in start, which either notes the request in a list or spawns
// the process, and the outcome comes back as a Windows result code. The recording switch and its
// list are shared state, touched only under one mutex.
std::mutex recordLock;
bool recording = false;
std::vector<plat::ShellStart> recorded;

HINSTANCE result(std::intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }
// ShellExecute callers take values above 32 as success, so 42 passes that test while the SE_ERR
// codes fall below it.
constexpr std::intptr_t kStarted = 42;

bool startsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

std::intptr_t errnoCode(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return SE_ERR_FNF;
    case ENOMEM:
    case EAGAIN: return SE_ERR_OOM;
    default: return SE_ERR_ACCESSDENIED;
    }
}

// Parameters split at spaces and tabs, as UTF-8 for the new process.
std::vector<std::string> splitParameters(const char* parameters) {
    std::vector<std::string> out;
    if (!parameters) return out;
    std::string word;
    for (const char* p = parameters;; ++p) {
        // The terminator also ends a word, so the last one is kept, and empty words from repeated
        // blanks are dropped: "-a  b" gives "-a" and "b". Quotes are ordinary characters here.
        if (*p == '\0' || *p == ' ' || *p == '\t') {
            if (!word.empty()) out.push_back(plat::Cp1252ToUtf8(word));
            word.clear();
            if (*p == '\0') break;
        } else {
            word.push_back(*p);
        }
    }
    return out;
}

void writeError(int fd, int error) {
    ssize_t ignored = write(fd, &error, sizeof error);
    (void)ignored;
}

// Starts argv[0] (searched on the PATH when search is set) in folder as a
// process of its own session, not a child of this one; 0 or the errno of the
// failed start. Only async-signal-safe calls run between fork and exec.
int spawnDetached(const std::vector<std::string>& args, const std::string& folder, bool search) {
    std::vector<char*> argv;
    // The pointers borrow from args, and the array is built before the fork because allocating is
    // not async-signal-safe.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return errno;
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        return error;
    }
    if (child == 0) {
        close(fds[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0) writeError(fds[1], errno);
        // Covers a failed second fork too, since -1 is also nonzero.
        if (grandchild != 0) _exit(0);
        sigset_t none;
        sigemptyset(&none);
        // A blocked signal mask survives exec, so it is cleared for the new program.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(folder.c_str()) != 0) {
            writeError(fds[1], errno);
            _exit(127);
        }
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        if (search) execvp(argv[0], argv.data());
        else execv(argv[0], argv.data());
        writeError(fds[1], errno);
        _exit(127);
    }
    // The parent's write end must go first, or the read below would never see end of file after a
    // successful exec.
    close(fds[1]);
    int status = 0;
    // Reaps the short-lived middle process, so no zombie is left.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int error = 0;
    ssize_t n;
    while ((n = read(fds[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    close(fds[0]);
    // A successful exec closes the pipe and read returns 0; only a full int counts as an error.
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Gives the file the execute bits that match its read bits; false when it
// cannot be run.
bool makeExecutable(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    mode_t mode = st.st_mode & 07777;
    // For example, 0644 becomes 0755 and 0640 becomes 0750.
    mode |= S_IXUSR;
    if (mode & S_IRGRP) mode |= S_IXGRP;
    if (mode & S_IROTH) mode |= S_IXOTH;
    // When chmod fails, as on a file owned by another user, the file still passes if this process
    // may already execute it.
    if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0) return access(path.c_str(), X_OK) == 0;
    return true;
}

std::intptr_t start(std::vector<std::string> args, const std::string& folder, bool search, const char* file,
                    const char* parameters) {
    {
        // The inner scope releases the lock before the fork.
        std::lock_guard<std::mutex> lock(recordLock);
        if (recording) {
            recorded.push_back({file, parameters ? parameters : ""});
            return kStarted;
        }
    }
    const int error = spawnDetached(args, folder, search);
    return error == 0 ? kStarted : errnoCode(error);
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int) {
    if (!file || !*file || (operation && std::strcmp(operation, "open") != 0)) return result(SE_ERR_NOASSOC);

    if (startsWithNoCase(file, "http://") || startsWithNoCase(file, "https://")) {
        const char* opener = std::getenv("BRENMOOR_URL_OPENER");
        if (!opener || !*opener) opener = "xdg-open";
        // The address travels as one argument with no shell between, so characters such as &
        // arrive unchanged.
        return result(start({opener, file}, ".", true, file, parameters));
    }
    // Any other address (file:, javascript:, mailto: ...) is not opened.
    if (std::strchr(file, ':')) return result(SE_ERR_NOASSOC);

    std::string folder = ".";
    if (directory && *directory) {
        if (!plat::ResolveGamePath(directory, folder)) return result(SE_ERR_FNF);
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return result(SE_ERR_FNF);
    }
    std::string path;
    if (!plat::ResolveGamePath(file, path)) return result(SE_ERR_FNF);
    if (path.front() != '/') {
        // The new process changes folder before exec, so a relative path would be looked up in the
        // wrong place.
        char* absolute = realpath(path.c_str(), nullptr);
        if (!absolute) return result(SE_ERR_FNF);
        path = absolute;
        std::free(absolute);
    }
    if (!makeExecutable(path)) return result(SE_ERR_ACCESSDENIED);
    std::vector<std::string> args{path};
    for (std::string& p : splitParameters(parameters)) args.push_back(std::move(p));
    return result(start(std::move(args), folder, false, file, parameters));
}

namespace plat {

void RecordShellStarts(bool on) {
    std::lock_guard<std::mutex> lock(recordLock);
    // Switching off keeps what was already recorded until TakeShellStarts collects it.
    recording = on;
}

std::vector<ShellStart> TakeShellStarts() {
    std::lock_guard<std::mutex> lock(recordLock);
    std::vector<ShellStart> out;
    out.swap(recorded);
    return out;
}

}  // namespace plat
