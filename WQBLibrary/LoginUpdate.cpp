// The update half of LoginClient: the file list check, the download into the
// resume file, and the storing of each received file.

#include <algorithm>
#include <cstdio>

#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/Quopak.h"
#include "WQBLibrary/UpdateFiles.h"
#include "common/DataFile.h"

namespace {

// One listed file beside what is installed. When the sizes already differ no checksum is read, so
// localChecksum stays 0 and is logged as 00000000.
struct LocalRecord {
    FileListEntry entry;
    std::string localName;
    std::uint64_t localSize = 0;
    std::uint32_t localChecksum = 0;
    bool exists = false;
    bool needsUpdate = false;
};

// The launcher may be listed plainly or as a container, so both "Vornhal.exe" and
// "Vornhal.exe.qpk" match, in any letter case.
bool IsLauncherEntry(const std::string& listed) {
    return SameName(listed, kLauncherName) || SameName(listed, std::string(kLauncherName) + kQuopakExtension);
}

bool WriteGameFile(const std::string& name, const std::vector<std::uint8_t>& data) {
    DataFilePtr f(OpenDataFile(name.c_str(), DataAccess::Write, true));
    return f && WriteDataBlock(f.get(), data.size(), data.data());
}

std::string Hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08lx", static_cast<unsigned long>(v));
    return buf;
}

}  // namespace

// Common end of a failed update: log, drop the transfer, tell the window, leave the sessions. The
// resume file goes only if a transfer was running, so a refused file list or header leaves earlier
// partial data on disk for a later resume.
void LoginClient::FailUpdate(StatusText id, const std::string& why) {
    net_.DebugLog(why);
    if (LoginSession* s = Find(loginSession_)) {
        // What was received of a refused download cannot be trusted for a resume.
        if (s->downloading) DeleteResumeFile();
        s->downloading = false;
        s->files.clear();
    }
    PostStatus(id);
    net_.Post(UPDATEMSG_STOPPED, 0, 0);
    LeaveAllSessions();
}

// Ends a check that found the installed files current. Without a waiting login the update is
// reported finished and the sessions are left; with one, the stored login is sent now and the
// session stays open for it. The stored copy is cleared so that it goes out once.
void LoginClient::NothingToUpdate(StatusText status) {
    if (!loginPending_) {
        PostStatus(status);
        net_.Post(UPDATEMSG_FINISHED, 0, 0);
        LeaveAllSessions();
        return;
    }
    Send(PKT_LOGIN, storedLogin_);
    storedLogin_.clear();
    loginPending_ = false;
}

// Compares the listed files with the installed ones and either finishes, rejects the login or
// starts a download. In an entry, a is the size sent, d the installed size and c the installed
// file's checksum.
void LoginClient::OnFileList(std::uint32_t session, const std::uint8_t* p, std::size_t size) {
    std::vector<FileListEntry> list;
    if (!ParseFileList(p, size, list)) return FailUpdate(ERROR_LIB_UPDATEERROR, "Lista de ficheros malformada");
    if (list.empty()) return NothingToUpdate(ERROR_LIB_UPDATENOTREQUIRED);

    // Every name must stay inside the game folder before any file is looked at.
    // The names stay as listed: the server finds its files by them.
    for (const FileListEntry& e : list) {
        std::string safe;
        if (!CheckUpdateName(e.name, safe))
            return FailUpdate(ERROR_LIB_UPDATEERROR, "Nombre de fichero rechazado <" + e.name + ">");
    }

    std::vector<LocalRecord> needed;
    for (const FileListEntry& e : list) {
        LocalRecord r;
        r.entry = e;
        r.localName = LocalNameOf(e.name, e.a, e.d);
        if (DataFilePtr f{OpenDataFile(r.localName.c_str(), DataAccess::Read, false)}) {
            r.exists = true;
            r.localSize = DataFileSize(f.get());
        }
        // The checksum means reading the whole file, so it is taken only when the size already
        // agrees. With d = 5000 and 4800 bytes on disk, the size alone marks the file for update.
        // A file that cannot be read counts as missing.
        if (r.exists && r.localSize == e.d) {
            std::uint64_t checkedSize = 0;
            if (!ComputeFileChecksum(r.localName.c_str(), checkedSize, r.localChecksum)) r.exists = false;
        }
        r.needsUpdate = !r.exists || r.localSize != e.d || r.localChecksum != e.c;
        if (r.needsUpdate) needed.push_back(std::move(r));
    }

    if (needed.empty()) return NothingToUpdate(ERROR_LIB_UPDATEFINISHED);

    // A check made for a waiting login only gates it: stale files reject the login instead of
    // starting a download. updateDone_ means a full download has just ended, so files that still
    // differ would differ again, and rejecting here prevents an endless round of updates.
    if (loginPending_ || updateDone_) {
        net_.Post(LOGINMSG_LOGINREJECTED, kRejectFilesOutOfDate, 0);
        storedLogin_.clear();
        loginPending_ = false;
        updateDone_ = false;
        LeaveAllSessions();
        return;
    }

    // A new launcher is fetched alone; it restarts the update itself.
    auto launcher = std::find_if(needed.begin(), needed.end(),
                                 [](const LocalRecord& r) { return IsLauncherEntry(r.entry.name); });
    if (launcher != needed.end()) {
        // Moved out before the clear, which would destroy the record the iterator points to.
        LocalRecord only = std::move(*launcher);
        needed.clear();
        needed.push_back(std::move(only));
    }

    LoginSession* s = Find(session);
    if (!s) {
        PostStatusText("Internal error (1)...");
        net_.Post(UPDATEMSG_STOPPED, 0, 0);
        LeaveAllSessions();
        return;
    }
    net_.Post(UPDATEMSG_PROGRESS, 0, 0);

    s->files.clear();
    s->index = 0;
    s->total = 0;
    s->totalReceived = 0;
    s->downloading = false;
    for (const LocalRecord& r : needed) {
        s->files.push_back(r.entry);
        // The total counts sent sizes (a), not installed sizes, because progress is measured in
        // bytes received.
        s->total += r.entry.a;
        net_.DebugLog("Detectado update necesario " + r.entry.name + " " + std::to_string(r.entry.d) + " " +
                      Hex8(r.entry.c));
        net_.DebugLog("   Version en disco es " + std::to_string(r.localSize) + " " + Hex8(r.localChecksum));
    }

    std::uint32_t offset = 0;
    ResumeHeader resume;
    std::uint64_t held = 0;
    bool resumed = false;
    // A partial download is continued only if its name, a, c and d match a file still needed; a
    // changed version on the server therefore starts again from zero.
    if (ReadResumeFile(resume, held)) {
        auto match = std::find_if(s->files.begin(), s->files.end(), [&](const FileListEntry& e) {
            return e.a == resume.a && e.c == resume.c && e.d == resume.d && SameName(e.name, resume.name);
        });
        if (match != s->files.end()) {
            // Brings the resumed file to the front and keeps the order of the rest: with B held, A
            // B C becomes B A C. index is 0, so the request below asks for B.
            std::rotate(s->files.begin(), match, match + 1);
            // ReadResumeFile accepts no more than a bytes of data, and a is 32 bits wide, so the
            // cast loses nothing.
            offset = static_cast<std::uint32_t>(held);
            s->totalReceived = offset;
            net_.Post(UPDATEMSG_PROGRESS, PerMille(s->totalReceived, s->total), 0);
            PostStatus(ERROR_LIB_RESUMINGFILE, s->files.front().name.c_str());
            resumed = true;
        }
    }
    // Leftover data that fits no needed file must go, or it would stay on disk beside a download
    // it does not belong to.
    if (!resumed) DeleteResumeFile();
    RequestFile(*s, offset);
}

void LoginClient::RequestFile(LoginSession& s, std::uint32_t offset) {
    std::vector<std::uint8_t> request = BuildFileRequest(offset, s.files[s.index]);
    net_.SendServer(s.session, PKT_FILEREQUEST, request.data(), request.size());
}

// Opens the transfer of one file. The header's offset tells where the data starts: at 0 the resume
// file is created anew, above 0 the data that follows is appended to what the file already holds.
void LoginClient::OnFileHeader(std::uint32_t session, const std::uint8_t* p, std::size_t size) {
    LoginSession* s = Find(session);
    if (!s) return;
    FileHeader h;
    std::string safe;
    if (!ParseFileHeader(p, size, h) || h.offset > h.a || s->files.empty())
        return FailUpdate(ERROR_LIB_UPDATEERROR, "Cabecera de fichero malformada");
    // The checked form serves only the status line here; current and the resume header keep the
    // name as sent, so that a later list entry can match it.
    if (!CheckUpdateName(h.name, safe))
        return FailUpdate(ERROR_LIB_UPDATEERROR, "Nombre de fichero rechazado <" + h.name + ">");

    PostStatus(ERROR_LIB_GETTINGFILE, static_cast<int>(s->index + 1), static_cast<int>(s->files.size()),
               std::string(BaseNameOf(safe)).c_str());
    s->downloading = true;
    s->current = FileListEntry{h.name, h.a, h.b, h.c, h.d};
    s->received = h.offset;
    if (h.offset == 0 && !CreateResumeFile(ResumeHeader{h.a, h.b, h.c, h.d, h.name}))
        return FailUpdate(ERROR_LIB_WRITINGPROBLEMS, "No se puede crear " + std::string(kResumeFileName));
    net_.Post(UPDATEMSG_BYTECOUNTS, static_cast<WPARAM>(s->total), h.a);
}

// Adds one block to the resume file and moves both progress counters. On false FailUpdate has
// already run, so the caller must simply return.
bool LoginClient::AppendData(LoginSession& s, const std::uint8_t* p, std::size_t size) {
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    // Added in 64 bits so that a huge length cannot wrap past the test. With a = 1000 and 900
    // received, a block of 200 gives 1100 and is refused.
    if (!ParseFileData(p, size, data, length) || static_cast<std::uint64_t>(s.received) + length > s.current.a) {
        FailUpdate(ERROR_LIB_UPDATEERROR, "Datos de fichero malformados o de mas");
        return false;
    }
    if (!AppendResumeData(data, length)) {
        PostStatus(ERROR_LIB_WRITINGPROBLEMS);
        net_.Post(UPDATEMSG_PROGRESS, 1000, 1000);
        FailUpdate(ERROR_LIB_UPDATEERROR, "No se puede escribir " + std::string(kResumeFileName));
        return false;
    }
    s.received += length;
    s.totalReceived += length;
    net_.Post(UPDATEMSG_PROGRESS, PerMille(s.totalReceived, s.total), PerMille(s.received, s.current.a));
    return true;
}

void LoginClient::OnFileData(std::uint32_t session, const std::uint8_t* p, std::size_t size, bool last) {
    if (last) PostStatus(ERROR_LIB_FILERECEIVED);
    LoginSession* s = Find(session);
    if (!s || !s->downloading) return;
    // The final block carries data too, so it is appended before last is looked at; only then is
    // the file stored.
    if (!AppendData(*s, p, size) || !last) return;
    s->downloading = false;
    StoreReceivedFile(*s);
}

// Turns the finished resume file into the installed file, then requests the next one or ends the
// update. It works from the header and data on disk, so bytes kept from an earlier run and those
// received now are treated alike.
void LoginClient::StoreReceivedFile(LoginSession& s) {
    s.current = {};
    s.received = 0;

    ResumeHeader h;
    std::uint64_t held = 0;
    std::vector<std::uint8_t> data;
    bool complete = ReadResumeFile(h, held) && held == h.a;
    if (complete) {
        DataFilePtr f(OpenDataFile(kResumeFileName, DataAccess::Read, false));
        data.resize(h.a);
        std::uint64_t skip = ResumeHeaderSize(h);
        // Read only to move the file position past the header; the data follows directly. An empty
        // file (a = 0) has nothing more to read.
        std::vector<std::uint8_t> header(skip);
        complete = f && ReadDataBlock(f.get(), skip, header.data()) &&
                   (h.a == 0 || ReadDataBlock(f.get(), h.a, data.data()));
    }
    // Deleted before the checks below, so a file refused there is not resumed. The read handle was
    // closed at the end of the block above.
    DeleteResumeFile();
    std::string name;
    if (!complete || !CheckUpdateName(h.name, name))
        return FailUpdate(ERROR_LIB_WRITINGPROBLEMS, "Fichero recibido incompleto");

    CreateNameFolders(name);
    std::size_t cut = name.rfind('\\');
    // A container replaces only the last part of the listed name: "data\maps.qpk" holding
    // "maps.dat" is written to "data\maps.dat". Without a folder "." is used, which is why the
    // launcher is compared as ".\Vornhal.exe" below.
    std::string folder = cut == std::string::npos ? "." : name.substr(0, cut);

    bool special = false;
    std::string target;
    if (IsQuopak(data.data(), data.size())) {
        net_.DebugLog("Es un file comprimido con Quopak!! <" + name + ">");
        QuopakFile unpacked;
        // The joined path is checked, so ".." in the stored name is refused as well. An empty
        // stored name needs its own test, since "data\" alone would pass the name check.
        if (!UnpackQuopak(data.data(), data.size(), unpacked) ||
            !CheckUpdateName(folder + "\\" + unpacked.storedName, target) || unpacked.storedName.empty()) {
            net_.DebugLog("Error al descomprimir!!! <" + name + ">");
            return FailUpdate(ERROR_LIB_UPDATEERROR, "Contenedor rechazado <" + name + ">");
        }
        special = SameName(target, std::string(".\\") + kLauncherName);
        data = std::move(unpacked.data);
    } else {
        net_.DebugLog("...pues NO es un file comprimido con Quopak... <" + name + ">");
        target = name;
        special = SameName(name, kLauncherName);
    }
    // A new launcher is written beside the installed one under its own name, not over it.
    if (special) target = kSpecialUpdateName;
    if (!WriteGameFile(target, data))
        return FailUpdate(ERROR_LIB_WRITINGPROBLEMS, "No se puede escribir <" + target + ">");

    ++s.index;
    // A launcher ends the run here even if files remain; it neither sets updateDone_ nor asks for
    // another check.
    if (s.index < s.files.size() && !special) {
        RequestFile(s, 0);
        return;
    }
    s.files.clear();
    s.index = 0;
    if (special) {
        net_.Post(UPDATEMSG_SPECIALUPDATE, 0, 0);
        PostStatus(ERROR_LIB_STARTINGSPECIALUPDATE);
        return;
    }
    // Set before the new check is asked for, so that OnFileList knows a download has already been
    // made.
    updateDone_ = true;
    net_.Post(LOGINCMD_CHECKUPDATES, 0, 0);
    net_.Post(UPDATEMSG_PROGRESS, 1000, 1000);
}

// The status is shown in any case, but the update is stopped only if the session still exists.
void LoginClient::OnFileNotAvailable(std::uint32_t session) {
    PostStatus(ERROR_LIB_FILENOTAVAILABLE);
    if (!Find(session)) return;
    PostStatus(ERROR_LIB_UPDATEERROR);
    net_.Post(UPDATEMSG_STOPPED, 0, 0);
    LeaveAllSessions();
}
