/*
 * Drives LoginClient through whole updates without a network. FakeLoginNet records what the client
 * sends and posts, while UpdateFileSet supplies the file list and the bytes that answer each
 * request. A check brings the list, the list brings file requests, and finished files lead to a
 * posted command for another check, which ends the update when nothing differs. Connect and
 * OnConnected come before any server packet. Some tests let the fixture pump this loop; others
 * hand packets to a client of their own, and both read the results from disk and from the fake's
 * records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/Quopak.h"
#include "WQBLibrary/UpdateFiles.h"
#include "login_fake_net.h"
#include "login_testdir.h"
#include "update_fileset.h"

namespace {

// Repeats the seed and adds one more every 7 bytes, so Content("g", 10) is seven 'g' and three
// 'h'. The same arguments give the same bytes, which lets a test call it again for the expected
// content. The seed must not be empty, because its size is the divisor.
std::vector<std::uint8_t> Content(const std::string& seed, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed[i % seed.size()] + i / 7);
    return out;
}

// Plays the update server against a client through the fake network: answers
// the check with the file list and each request from the file set, and runs
// the client's own re-check command.
class UpdateTest : public ::testing::Test {
protected:
    // Runs a complete update. Files, resume data and cutAfter must be set up before this call, as
    // it returns only once the exchange has gone quiet.
    void Start() {
        client.Connect("<Tidewell>", "localhost", 0, true);
        client.OnConnected(1, 2, "session");
        client.CheckUpdates();
        Run();
    }
    // Repeats until a pass finds neither a new packet nor a new event. Both are needed: a fed
    // packet can post an event, and a handled event can send a packet. Packets are drained first,
    // so a re-check starts only after the pending requests have been answered.
    void Run() {
        for (bool busy = true; busy;) {
            busy = false;
            while (sentSeen < net.sent.size()) {
                // Taken by value, because feeding the client below can append to net.sent and move
                // its elements.
                SentPacket p = net.sent[sentSeen++];
                busy = true;
                if (p.type == PKT_CHECKUPDATES) Feed({{PKT_FILELIST, files.ListPayload()}});
                if (p.type == PKT_FILEREQUEST) {
                    requests.push_back(p.payload);
                    Feed(files.Answer(p.payload.data(), p.payload.size(), 7, cutAfter));
                    // The cut applies to a single answer; later requests are served in full.
                    cutAfter = SIZE_MAX;
                }
            }
            while (eventsSeen < net.events.size()) {
                busy = true;
                // The index advances before the client is called, so events posted by CheckUpdates
                // are picked up by the same loop.
                if (net.events[eventsSeen++].message == LOGINCMD_CHECKUPDATES) client.CheckUpdates();
            }
        }
    }
    // Uses session 1, the one given to OnConnected.
    void Feed(const std::vector<UpdatePacket>& packets) {
        for (const UpdatePacket& p : packets) client.OnServerPacket(1, p.type, p.payload.data(), p.payload.size());
    }
    // A missing file records a failure but does not stop the test; the caller then compares
    // against an empty vector.
    std::vector<std::uint8_t> File(const std::string& name) {
        std::vector<std::uint8_t> out;
        EXPECT_TRUE(dir.Read(name, out)) << name;
        return out;
    }
    bool Posted(unsigned message) const { return net.Last(message) != nullptr; }
    // Parses the stored payload of request i, which must exist, so tests check requests.size()
    // first where the count is in doubt. The offset is the position in the file from which the
    // client wants data.
    std::string RequestedName(std::size_t i, std::uint32_t* offset = nullptr) const {
        std::uint32_t off = 0;
        FileListEntry e;
        ParseFileRequest(requests[i].data(), requests[i].size(), off, e);
        if (offset) *offset = off;
        return e.name;
    }

    LoginTestFolder dir;
    // Declared before client, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    FakeLoginNet net;
    LoginClient client{net};
    UpdateFileSet files;
    // Raw payloads of the file requests, in the order the client sent them.
    std::vector<std::vector<std::uint8_t>> requests;
    // Bytes after which the next answer breaks off; SIZE_MAX means no cut.
    std::size_t cutAfter = SIZE_MAX;
    // How far Run has read into net.sent and net.events. They persist between calls, so they must
    // return to 0 whenever the fake's records are cleared.
    std::size_t sentSeen = 0, eventsSeen = 0;
};

}  // namespace

// Five files are listed and four fetched, covering a new file, an outdated one, a container, a
// nested folder and an empty file. The container must leave only its unpacked file behind.
TEST_F(UpdateTest, PlainFilesContainerAndNestedFolders) {
    auto readme = Content("readme", 30), big = Content("X", 5000), deep = Content("deep", 9);
    files.AddPlain("readme.txt", readme);
    files.AddQuopak("Data\\X.dat.qpk", "X.dat", big);
    files.AddPlain("Data/Sub/Deep/y.bin", deep);  // a server may list with slashes
    files.AddPlain("same.txt", Content("same", 12));
    files.AddPlain("empty.txt", {});
    dir.Write("same.txt", Content("same", 12));  // already up to date
    dir.Write("readme.txt", "old text");          // outdated
    Start();

    EXPECT_EQ(File("readme.txt"), readme);
    EXPECT_EQ(File("Data/X.dat"), big);
    EXPECT_FALSE(dir.Exists("Data/X.dat.qpk"));
    EXPECT_EQ(File("Data/Sub/Deep/y.bin"), deep);
    EXPECT_TRUE(File("empty.txt").empty());
    EXPECT_FALSE(dir.Exists(kResumeFileName));
    ASSERT_EQ(requests.size(), 4u);  // same.txt is not fetched
    // Requests follow the order of the list, so the container, listed second, is at index 1.
    EXPECT_EQ(RequestedName(1), "Data\\X.dat.qpk");

    // The re-check after the download finds nothing to do and ends the update.
    EXPECT_TRUE(client.updateDone());
    EXPECT_EQ(net.Statuses().back(), "Actualización completada.");
    EXPECT_EQ(net.Messages().back(), UPDATEMSG_FINISHED);
    EXPECT_EQ(net.leaves, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(Posted(UPDATEMSG_STOPPED));
    const PostedEvent* counts = net.Last(UPDATEMSG_BYTECOUNTS);
    std::uint64_t total = 0;
    // Field a is the size as transferred. For X.dat that is the container's size, not the 5000
    // bytes it unpacks to.
    for (const FileListEntry& e : files.List())
        if (e.name != "same.txt") total += e.a;
    EXPECT_EQ(counts->wParam, total);
    // Progress only grows and ends at 1000 for both bars.
    std::uint32_t last = 0;
    // Goes through the events of the whole run, so the bar may not fall back between one file and
    // the next.
    for (const PostedEvent& e : net.events) {
        if (e.message != UPDATEMSG_PROGRESS) continue;
        EXPECT_GE(e.wParam, last);
        last = static_cast<std::uint32_t>(e.wParam);
    }
    EXPECT_EQ(net.Last(UPDATEMSG_PROGRESS)->wParam, 1000u);
    EXPECT_EQ(net.Last(UPDATEMSG_PROGRESS)->lParam, 1000);
}

// An empty list and a list whose only file is current both finish without a request, but with
// different status texts.
TEST_F(UpdateTest, NothingToDo) {
    struct Case {
        bool withEntry;
        const char* status;
    } cases[] = {
        {false, "No es necesaria actualización."},
        {true, "Actualización completada."},
    };
    for (const Case& c : cases) {
        FakeLoginNet fresh;
        LoginClient other(fresh);
        UpdateFileSet set;
        if (c.withEntry) {
            set.AddPlain("Data\\ok.dat", Content("ok", 10));
            // The listed name has a backslash, yet it has to match this file in the Data folder.
            dir.Write("Data/ok.dat", Content("ok", 10));
        }
        other.Connect("", "h", 0, true);
        other.OnConnected(1, 2, "s");
        std::vector<std::uint8_t> list = set.ListPayload();
        other.OnServerPacket(1, PKT_FILELIST, list.data(), list.size());
        EXPECT_EQ(fresh.Statuses(), std::vector<std::string>{c.status});
        EXPECT_EQ(fresh.Messages().back(), UPDATEMSG_FINISHED);
        EXPECT_EQ(fresh.LastSent(PKT_FILEREQUEST), nullptr);
    }
}

// Breaks the first of two downloads, then reconnects the same client. The resume file must carry
// the 13 bytes received, and the finished file must equal the original.
TEST_F(UpdateTest, InterruptedDownloadResumesAtTheRightOffset) {
    auto first = Content("first", 40), second = Content("second", 3000);
    files.AddPlain("first.bin", first);
    files.AddQuopak("Data\\second.dat.qpk", "second.dat", second);
    cutAfter = 13;  // the first file's download breaks off after 13 bytes
    Start();
    // Losing the session keeps the resume file. first.bin must not exist yet, as a partial file
    // under its real name would pass for a download.
    client.OnLost(1);
    ASSERT_TRUE(dir.Exists(kResumeFileName));
    EXPECT_FALSE(dir.Exists("first.bin"));

    // A new connection finds the resume file and asks for the rest only.
    requests.clear();
    // The records and the cursors are reset together; old cursors would make Run skip the new
    // connection's packets.
    net.Clear();
    sentSeen = eventsSeen = 0;
    client.Connect("<Tidewell>", "localhost", 0, true);
    client.OnConnected(1, 2, "session");
    client.CheckUpdates();
    Run();
    std::uint32_t offset = 0;
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(RequestedName(0, &offset), "first.bin");
    EXPECT_EQ(offset, 13u);
    EXPECT_EQ(net.Statuses()[1], "Reenganchando fichero first.bin...");
    EXPECT_EQ(File("first.bin"), first);
    EXPECT_EQ(File("Data/second.dat"), second);
    EXPECT_EQ(net.Messages().back(), UPDATEMSG_FINISHED);
}

TEST_F(UpdateTest, ResumeFileOfAnotherFileIsDiscarded) {
    files.AddPlain("a.bin", Content("a", 20));
    ASSERT_TRUE(CreateResumeFile({99, 0, 0, 99, "other.bin"}));
    Start();
    // Starts at a value other than the expected one, so the 0 below has to come from
    // RequestedName.
    std::uint32_t offset = 7;
    RequestedName(0, &offset);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(File("a.bin"), Content("a", 20));
}

TEST_F(UpdateTest, ResumedEntryMovesToTheFront) {
    auto a = Content("a", 20), b = Content("b", 50);
    files.AddPlain("a.bin", a);
    files.AddPlain("Sub\\b.bin", b);
    // The header repeats the size, checksum and name of the listed entry. With 20 of 50 bytes
    // already held, the request must ask for offset 20.
    ASSERT_TRUE(CreateResumeFile({50, 0, BlockChecksum(b.data(), b.size()), 50, "Sub\\b.bin"}));
    ASSERT_TRUE(AppendResumeData(b.data(), 20));
    Start();
    std::uint32_t offset = 0;
    EXPECT_EQ(RequestedName(0, &offset), "Sub\\b.bin");
    EXPECT_EQ(offset, 20u);
    EXPECT_EQ(RequestedName(1), "a.bin");
    EXPECT_EQ(File("Sub/b.bin"), b);
    EXPECT_EQ(File("a.bin"), a);
}

// The launcher is recognised both inside a container and as a plain file in other letter case. It
// is saved under kSpecialUpdateName, and the existing Vornhal.exe keeps its content.
TEST_F(UpdateTest, NewLauncherIsFetchedAloneAsSpecialUpdate) {
    struct Case {
        bool container;
        const char* listed;
    } cases[] = {{true, "Vornhal.exe.qpk"}, {false, "VORNHAL.EXE"}};
    for (const Case& c : cases) {
        // A folder for each case, so the second cannot pass on the special update file written by
        // the first.
        LoginTestFolder own;
        FakeLoginNet n2;
        LoginClient cl(n2);
        UpdateFileSet set;
        auto launcher = Content("MZ", 300);
        own.Write("Vornhal.exe", "old launcher");
        set.AddPlain("game.dat", Content("g", 10));
        if (c.container)
            set.AddQuopak(c.listed, "Vornhal.exe", launcher);
        else
            set.AddPlain(c.listed, launcher);
        cl.Connect("", "h", 0, true);
        cl.OnConnected(1, 2, "s");
        auto list = set.ListPayload();
        cl.OnServerPacket(1, PKT_FILELIST, list.data(), list.size());
        // CheckUpdates is not called here, so the single packet sent is the file request. It is
        // for the launcher although game.dat comes first in the list.
        ASSERT_EQ(n2.sent.size(), 1u) << c.listed;
        for (const UpdatePacket& p : set.Answer(n2.sent[0].payload.data(), n2.sent[0].payload.size(), 64))
            cl.OnServerPacket(1, p.type, p.payload.data(), p.payload.size());
        std::vector<std::uint8_t> got;
        ASSERT_TRUE(own.Read(kSpecialUpdateName, got)) << c.listed;
        EXPECT_EQ(got, launcher);
        ASSERT_TRUE(own.Read("Vornhal.exe", got));
        EXPECT_EQ(got, LoginBytes("old launcher"));
        EXPECT_EQ(n2.sent.size(), 1u);  // game.dat waits for the new launcher
        EXPECT_TRUE(n2.Last(UPDATEMSG_SPECIALUPDATE));
        EXPECT_EQ(n2.Statuses().back(), "Arrancando actualización especial...");
    }
}

// The file arrives at its full size, but the re-check still finds it different. The client must
// then report kRejectFilesOutOfDate instead of requesting it again.
TEST_F(UpdateTest, FilesStillDifferentAfterTheDownloadEndTheUpdate) {
    auto real = Content("r", 10);
    // The list promises a checksum the sent bytes never match.
    files.AddRaw({"liar.bin", 10, 0, 0x12345678, 10}, real);
    Start();
    // An ASSERT, because the next line dereferences the event it looks for.
    ASSERT_TRUE(Posted(LOGINMSG_LOGINREJECTED));
    EXPECT_EQ(net.Last(LOGINMSG_LOGINREJECTED)->wParam, kRejectFilesOutOfDate);
    EXPECT_EQ(requests.size(), 1u);  // no endless loop
}

TEST_F(UpdateTest, HostileServersEndTheUpdateWithAnError) {
    auto good = Content("g", 100);
    std::vector<std::uint8_t> badContainer = BuildQuopak("x.dat", good.data(), good.size());
    // One byte in the middle is flipped, so the listed size still matches and the error shows only
    // on unpacking.
    badContainer[badContainer.size() / 2] ^= 0xFF;
    // The listed name of this entry is acceptable; the path out of the folder is in the name
    // stored inside the container.
    std::vector<std::uint8_t> escaping = BuildQuopak("..\\..\\login_escape_probe.txt", good.data(), good.size());
    // anyRequest tells the two stages apart: false where the listed name is refused before
    // anything is requested, true where the failure comes only once data has arrived.
    struct Case {
        const char* what;
        FileListEntry entry;
        std::vector<std::uint8_t> sent;
        const char* status;
        bool anyRequest;
    } cases[] = {
        {"name leaves the folder", {"..\\login_escape_probe.txt", 100, 0, 0, 100}, good,
         "Error en el proceso de actualización...", false},
        {"absolute name", {"/tmp/login_escape_probe.txt", 100, 0, 0, 100}, good,
         "Error en el proceso de actualización...", false},
        {"drive letter", {"C:\\login_escape_probe.txt", 100, 0, 0, 100}, good,
         "Error en el proceso de actualización...", false},
        {"container name leaves the folder", {"Data\\x.qpk", static_cast<std::uint32_t>(escaping.size()), 0, 0, 100},
         escaping, "Error en el proceso de actualización...", true},
        {"container does not unpack", {"Data\\x.dat.qpk", static_cast<std::uint32_t>(badContainer.size()), 0, 0, 100},
         badContainer, "Error en el proceso de actualización...", true},
        {"more data than announced", {"more.bin", 50, 0, 0, 50}, good, "Error en el proceso de actualización...",
         true},
        {"target is a folder", {"Data", 100, 0, 0, 100}, good, "Problemas al escribir un fichero!", true},
    };
    for (const Case& c : cases) {
        LoginTestFolder own;
        // Makes Data an existing folder, which the last case then tries to replace with a file.
        own.Write("Data/keep.txt", "k");
        FakeLoginNet n2;
        LoginClient cl(n2);
        UpdateFileSet set;
        set.AddRaw(c.entry, c.sent);
        cl.Connect("", "h", 0, true);
        cl.OnConnected(1, 2, "s");
        auto list = set.ListPayload();
        cl.OnServerPacket(1, PKT_FILELIST, list.data(), list.size());
        EXPECT_EQ(!n2.sent.empty(), c.anyRequest) << c.what;
        if (!n2.sent.empty()) {
            // The file set answers by its listed name and sends every byte it holds.
            for (const UpdatePacket& p : set.Answer(n2.sent[0].payload.data(), n2.sent[0].payload.size(), 1000))
                cl.OnServerPacket(1, p.type, p.payload.data(), p.payload.size());
        }
        // Whatever the cause, the end is the same: a stopped event, the session left once, no
        // finished event and no resume file to continue from.
        EXPECT_TRUE(n2.Last(UPDATEMSG_STOPPED)) << c.what;
        ASSERT_FALSE(n2.Statuses().empty()) << c.what;
        EXPECT_EQ(n2.Statuses().back(), c.status) << c.what;
        EXPECT_EQ(n2.leaves, (std::vector<std::uint32_t>{1})) << c.what;
        EXPECT_FALSE(n2.Last(UPDATEMSG_FINISHED)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(own.path().parent_path() / "login_escape_probe.txt")) << c.what;
        EXPECT_FALSE(own.Exists(kResumeFileName)) << c.what;
    }
}

// Both status texts are expected in this order: first the cause, then the general error that ends
// the update.
TEST_F(UpdateTest, MissingFileOnTheServer) {
    files.AddPlain("a.bin", Content("a", 5));
    client.Connect("", "h", 0, true);
    client.OnConnected(1, 2, "s");
    auto list = files.ListPayload();
    client.OnServerPacket(1, PKT_FILELIST, list.data(), list.size());
    client.OnServerPacket(1, PKT_FILENOTAVAILABLE, nullptr, 0);
    EXPECT_EQ(net.Statuses(), (std::vector<std::string>{"Fichero no disponible.", "Error en el proceso de actualización..."}));
    EXPECT_TRUE(Posted(UPDATEMSG_STOPPED));
}

// A list that cannot be parsed must stop the update before any file is requested.
TEST_F(UpdateTest, MalformedFileListEndsTheUpdate) {
    client.Connect("", "h", 0, true);
    client.OnConnected(1, 2, "s");
    std::vector<std::uint8_t> list = {5, 0, 0, 0, 1, 2};
    client.OnServerPacket(1, PKT_FILELIST, list.data(), list.size());
    EXPECT_TRUE(Posted(UPDATEMSG_STOPPED));
    EXPECT_EQ(net.LastSent(PKT_FILEREQUEST), nullptr);
}
