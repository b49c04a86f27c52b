// The login library against the scripted server in another process, over
// loopback UDP through the network library.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/Quopak.h"
#include "WQBLibrary/UpdateFiles.h"
#include "ZRN2Library/ZRN2.h"
#include "common/ByteReader.h"
#include "WQBLibrary/LoginEvents.h"
#include "login_records.h"
#include "login_server.h"
#include "login_testdir.h"
#include "platform/byteorder.h"

namespace {

const char kHost[] = "127.0.0.1";

// A copy of one login event that outlives the library's own data. account is filled only for
// LOGINMSG_LOGINACCEPTED and created only for LOGINMSG_CHARCREATED; text stays empty for events
// without one.
struct Event {
    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;
    std::optional<AccountData> account;
    std::optional<NewCharacter> created;
};

// Both ranges include their ends. Record neither stores nor frees a message outside them.
bool IsLoginEvent(UINT m) { return (m >= 1122 && m <= 1148) || (m >= 1160 && m <= 1162); }

// Makes repeatable file contents: byte i is the seed character times 3 plus i / 5, cut to 8 bits.
// With seed "n" (110), 330 wraps to 74, so bytes 0 to 4 are 74 and bytes 5 to 9 are 75. The seed
// must not be empty, because its size is the divisor.
std::vector<std::uint8_t> Content(const std::string& seed, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed[i % seed.size()] * 3 + i / 5);
    return out;
}

// A test fills script, calls Start, sets onEvent and issues a first command. After that the
// session is driven from onEvent, which Record calls for each login event while WaitFor pumps the
// window. The script is handed over in Start, so it has to be complete by then.
class LoginLoopback : public ::testing::Test {
protected:
    // Starts the server (before any thread of this process) and the client side.
    void Start() {
        ASSERT_TRUE(server.Start(script));
        window = std::make_unique<LoginTestWindow>();
        ASSERT_TRUE(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window->hwnd())));
        InitLoginSystem();
        GetLoginClient().SetServerNumbers(server.serverNumber(), server.serverNumber());
        // Set before Record is registered, because Record is static, finds the fixture only
        // through current and ignores events while it is null.
        current = this;
        recorder = RegisterProc(Record);
    }
    void TearDown() override {
        // window is still null if the server did not start or the test never called Start; then
        // nothing was registered or initialised, and there is nothing to undo.
        if (!window) return;
        // Undoes Start in reverse: the recorder goes first, then the login system, then the
        // network it runs on. The window is a member, so it outlives the network shutdown.
        UnregisterProc(recorder);
        ShutdownLoginSystem();
        NetworkCommand(NETCMD_SHUTDOWN);
        current = nullptr;
    }

    static DWORD Record(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD) {
        if (!IsLoginEvent(message) || !current) return 1;
        LPARAM lParam = static_cast<LPARAM>(data);
        Event e{message, wParam, lParam, {}, {}, {}};
        if (const char* t = LoginEventText(message, wParam, lParam)) e.text = t;
        // For these two messages wParam is a pointer to the record. The whole object is copied
        // here because FreeLoginEventData below ends its life.
        if (message == LOGINMSG_LOGINACCEPTED) e.account = *reinterpret_cast<AccountData*>(wParam);
        if (message == LOGINMSG_CHARCREATED) e.created = *reinterpret_cast<NewCharacter*>(wParam);
        FreeLoginEventData(message, wParam, lParam);
        // The stored wParam and lParam are the raw values. Where they were pointers they now
        // dangle, so tests may compare plain numbers in them but must read text, account and
        // created for the rest.
        current->events.push_back(e);
        // The handler runs inside the callback and gets a reference into events, which holds only
        // until another event is appended.
        if (current->onEvent) current->onEvent(current->events.back());
        return 1;
    }

    std::size_t Count(unsigned message) const {
        return std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.message == message; });
    }
    // Returns the newest match or null. The pointer is good until events grows or is cleared, so
    // tests take it after the session has ended.
    const Event* Last(unsigned message) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (const Event& e : events)
            if (e.message == UPDATEMSG_STATUS) out.push_back(e.text);
        return out;
    }
    // Pumps until one more event of that number arrived.
    bool WaitFor(unsigned message) {
        // Counting first means an event of this number from an earlier session does not satisfy
        // the wait. That lets one test run several sessions and wait for LOGINMSG_DISCONNECTED in
        // each.
        std::size_t before = Count(message);
        bool ok = window->PumpUntil([&] { return Count(message) > before; });
        if (!ok) ADD_FAILURE() << "events so far: " << Trace();
        return ok;
    }
    std::string Trace() const {
        std::string out;
        // An event without text prints as "1133 " and one with text x as "1133<x> ", giving a
        // failed wait a readable history.
        for (const Event& e : events) out += std::to_string(e.message) + (e.text.empty() ? " " : "<" + e.text + "> ");
        return out;
    }
    // Runs one update session against the server; true when it ended (1133).
    bool UpdateSession() {
        // Replaces any earlier handler. Each of the four outcomes leads to a disconnect, so
        // waiting for LOGINMSG_DISCONNECTED covers success, refusal and a dropped connection
        // alike. A true result therefore does not mean the update worked; callers check the event
        // counts.
        onEvent = [](const Event& e) {
            if (e.message == LOGINMSG_CONNECTED) LoginCommand(LOGINCMD_CHECKUPDATES);
            if (e.message == UPDATEMSG_FINISHED || e.message == UPDATEMSG_STOPPED ||
                e.message == UPDATEMSG_SPECIALUPDATE || e.message == LOGINMSG_LOGINREJECTED)
                LoginCommand(LOGINCMD_DISCONNECT);
        };
        LoginCommand(LOGINCMD_CONNECTFORUPDATE, reinterpret_cast<DWORD_PTR>("<Tidewell>"),
                     reinterpret_cast<DWORD_PTR>(kHost), 0);
        return WaitFor(LOGINMSG_DISCONNECTED);
    }
    // Logs in as user with password; the answer's handling is up to onEvent.
    void Login(const std::string& user, const std::string& password) {
        // Builds user, NUL, password, NUL; "ana" and "clave" give 3 + 1 + 5 + 1 = 10 bytes. It is
        // a member because the bytes are sent later, from the connected event, when this call has
        // already returned.
        credentials = user;
        credentials.push_back('\0');
        credentials += password;
        credentials.push_back('\0');
        LoginCommand(LOGINCMD_CONNECT, reinterpret_cast<DWORD_PTR>(user.c_str()), reinterpret_cast<DWORD_PTR>(kHost),
                     0);
    }
    // Meant to be called first in a test's onEvent; it reacts only to the connected event and
    // ignores the others.
    void SendCredentialsOnConnect(const Event& e) {
        if (e.message == LOGINMSG_CONNECTED)
            LoginCommand(LOGINCMD_DOLOGIN, reinterpret_cast<DWORD_PTR>(credentials.data()), credentials.size());
    }

    static inline LoginLoopback* current = nullptr;
    LoginTestFolder dir;
    LoginScript script;
    LoginServerProcess server;
    std::unique_ptr<LoginTestWindow> window;
    DWORD recorder = 0;
    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;
    std::string credentials;
};

}  // namespace

TEST_F(LoginLoopback, LoginCreatesAndDeletesACharacter) {
    script.accounts["ana"] = {"clave", LoginMakeAccount(4242)};
    Start();
    // Each answer triggers the next request: accepted, create, created, delete, deleted,
    // disconnect. Without one of those answers the chain stops and the wait below fails.
    onEvent = [this](const Event& e) {
        SendCredentialsOnConnect(e);
        if (e.message == LOGINMSG_LOGINACCEPTED) {
            std::uint8_t record[kNewCharRecordSize] = {'N', 'u', 'e', 'v', 'a'};
            record[23] = 1;  // slot
            LoginCommand(LOGINCMD_CREATECHAR, reinterpret_cast<DWORD_PTR>(record), sizeof record);
        }
        // Record has filled created for this message, so the optional can be read without a check.
        // The slot deleted is the one the server reported, not the one asked for.
        if (e.message == LOGINMSG_CHARCREATED) LoginCommand(LOGINCMD_DELETECHAR, e.created->slot);
        if (e.message == LOGINMSG_CHARDELETED) LoginCommand(LOGINCMD_DISCONNECT);
    };
    Login("ana", "clave");
    ASSERT_TRUE(WaitFor(LOGINMSG_DISCONNECTED));

    const Event* accepted = Last(LOGINMSG_LOGINACCEPTED);
    ASSERT_TRUE(accepted);
    AccountData want = LoginMakeAccount(4242);
    EXPECT_EQ(accepted->account->account, 4242u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(accepted->account->characters[i].listA, want.characters[i].listA) << i;
        EXPECT_EQ(accepted->account->characters[i].listB, want.characters[i].listB) << i;
    }
    EXPECT_EQ(Count(LOGINMSG_CHANNEL), 2u);
    EXPECT_EQ(Last(LOGINMSG_SERVERADDED)->wParam, 5u);
    EXPECT_EQ(Last(LOGINMSG_TEXT)->text, "Bienvenidos a Brenmoor");
    const Event* created = Last(LOGINMSG_CHARCREATED);
    ASSERT_TRUE(created);
    // The value comes from byte 23 of the record sent above, carried to the server and back.
    EXPECT_EQ(created->created->slot, 1);
    EXPECT_EQ(LoginRecordName(created->created->record), "Nueva");
    EXPECT_EQ(Last(LOGINMSG_CHARDELETED)->wParam, 1u);
}

TEST_F(LoginLoopback, RoomSystemTextAndChat) {
    script.accounts["ana"] = {"clave", LoginMakeAccount(1)};
    Start();
    onEvent = [this](const Event& e) {
        SendCredentialsOnConnect(e);
        if (e.message == LOGINMSG_LOGINACCEPTED) {
            LoginCommand(LOGINCMD_ROOMCHAT, reinterpret_cast<DWORD_PTR>("antes de sala"));  // no room yet: dropped
            LoginCommand(LOGINCMD_SETROOM, 2);
        }
        if (e.message == LOGINMSG_ENTEREDINROOM) LoginCommand(LOGINCMD_ROOMCHAT, reinterpret_cast<DWORD_PTR>("hola sala"));
        // rfind with position 0 matches only at the start of the text, so the welcome text, which
        // also arrives as LOGINMSG_TEXT, does not end the session.
        if (e.message == LOGINMSG_TEXT && e.text.rfind("eco: ", 0) == 0) LoginCommand(LOGINCMD_DISCONNECT);
    };
    Login("ana", "clave");
    ASSERT_TRUE(WaitFor(LOGINMSG_DISCONNECTED));
    ASSERT_TRUE(Last(LOGINMSG_ENTEREDINROOM));
    // The server puts the client in the room of the channel it chose.
    EXPECT_EQ(Last(LOGINMSG_ENTEREDINROOM)->wParam, 2u);
    ASSERT_TRUE(Last(LOGINMSG_SYSTEMTEXT));
    EXPECT_EQ(Last(LOGINMSG_SYSTEMTEXT)->text, "Bienvenido a la sala");
    ASSERT_TRUE(Last(LOGINMSG_ROOMDATA));
    EXPECT_EQ(Last(LOGINMSG_ROOMDATA)->text, "Sala de pruebas");
    EXPECT_EQ(Last(LOGINMSG_TEXT)->text, "eco: hola sala");
    // The first echo ends the session, so an echo of the early line would show up among these
    // events.
    for (const Event& e : events) EXPECT_NE(e.text, "eco: antes de sala");
}

// A hostile server sends the room placement text without its NUL: the text is
// read to its last byte and not past the copy the network library handed over.
TEST_F(LoginLoopback, RoomTextWithoutItsNulIsReadToItsEnd) {
    script.accounts["ana"] = {"clave", LoginMakeAccount(1)};
    script.roomTextNul = false;
    Start();
    onEvent = [this](const Event& e) {
        SendCredentialsOnConnect(e);
        // The room is requested only after acceptance, and the room data it brings is what ends
        // the session; without that event the wait fails.
        if (e.message == LOGINMSG_LOGINACCEPTED) LoginCommand(LOGINCMD_SETROOM, 1);
        if (e.message == LOGINMSG_ROOMDATA) LoginCommand(LOGINCMD_DISCONNECT);
    };
    Login("ana", "clave");
    ASSERT_TRUE(WaitFor(LOGINMSG_DISCONNECTED));
    ASSERT_TRUE(Last(LOGINMSG_ROOMDATA));
    EXPECT_EQ(Last(LOGINMSG_ROOMDATA)->text, "Sala de pruebas");
}

TEST_F(LoginLoopback, RejectedLoginForEachReason) {
    script.accounts["ana"] = {"clave", LoginMakeAccount(1)};
    // These three users are refused by name with the given reason. Reason 1 is not listed: it
    // comes from the known user "ana" with a wrong password.
    script.rejections = {{"cerrada", 0}, {"baneada", 2}, {"lleno", 3}};
    Start();
    struct Case {
        const char* user;
        const char* password;
        std::uint8_t reason;
    } cases[] = {{"cerrada", "x", 0}, {"ana", "mala", 1}, {"baneada", "x", 2}, {"lleno", "x", 3}};
    // One handler serves all four logins, because credentials is rewritten by each Login call
    // before the connection is made.
    onEvent = [this](const Event& e) {
        SendCredentialsOnConnect(e);
        if (e.message == LOGINMSG_LOGINREJECTED) LoginCommand(LOGINCMD_DISCONNECT);
    };
    for (const Case& c : cases) {
        Login(c.user, c.password);
        ASSERT_TRUE(WaitFor(LOGINMSG_DISCONNECTED)) << c.user;
        ASSERT_TRUE(Last(LOGINMSG_LOGINREJECTED)) << c.user;
        // Events are not cleared between cases, but the reasons all differ, so a leftover
        // rejection from the previous case cannot pass as this one.
        EXPECT_EQ(Last(LOGINMSG_LOGINREJECTED)->wParam, c.reason) << c.user;
    }
    EXPECT_EQ(Count(LOGINMSG_LOGINACCEPTED), 0u);
}

TEST_F(LoginLoopback, OutdatedFilesRejectTheLogin) {
    script.accounts["ana"] = {"clave", LoginMakeAccount(1)};
    // The server offers a file this test never writes locally. That outweighs the correct
    // password, and the login refuses without fetching the file.
    script.files.AddPlain("Data\\nuevo.dat", Content("n", 10));
    Start();
    onEvent = [this](const Event& e) { SendCredentialsOnConnect(e); };
    Login("ana", "clave");
    ASSERT_TRUE(WaitFor(LOGINMSG_DISCONNECTED));  // the library leaves by itself
    ASSERT_TRUE(Last(LOGINMSG_LOGINREJECTED));
    EXPECT_EQ(Last(LOGINMSG_LOGINREJECTED)->wParam, kRejectFilesOutOfDate);
    EXPECT_FALSE(dir.Exists("Data/nuevo.dat"));
}

TEST_F(LoginLoopback, UpdatesTheGameFolder) {
    // The three files cover a plain file in the root, a packed one that must arrive unpacked
    // without its .qpk ending, and one two folders deep.
    auto readme = Content("leeme", 700), pack = Content("pack", 20000), deep = Content("deep", 33);
    script.files.AddPlain("leeme.txt", readme);
    script.files.AddQuopak("Data\\Pack.dat.qpk", "Pack.dat", pack);
    script.files.AddPlain("Data\\Sub\\Deep\\z.bin", deep);
    Start();
    ASSERT_TRUE(UpdateSession());
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(dir.Read("leeme.txt", got));
    EXPECT_EQ(got, readme);
    ASSERT_TRUE(dir.Read("Data/Pack.dat", got));
    EXPECT_EQ(got, pack);
    ASSERT_TRUE(dir.Read("Data/Sub/Deep/z.bin", got));
    EXPECT_EQ(got, deep);
    // The re-check after the download ends with the update-finished event.
    EXPECT_EQ(Count(UPDATEMSG_FINISHED), 1u);
    EXPECT_EQ(Statuses().back(), "Actualización completada.");
    EXPECT_EQ(Count(UPDATEMSG_STOPPED), 0u);
    // A resume file left behind would make a later session treat this finished download as
    // interrupted.
    EXPECT_FALSE(dir.Exists(kResumeFileName));
}

TEST_F(LoginLoopback, InterruptedDownloadResumes) {
    auto big = Content("grande", 5000);
    script.files.AddPlain("grande.bin", big);
    script.cutAfter = 1200;  // the server drops the client after 1200 bytes
    Start();
    ASSERT_TRUE(UpdateSession());
    // UpdateSession returned true because the drop also ends in a disconnect; the missing finished
    // event is what shows that the download is incomplete.
    EXPECT_EQ(Count(UPDATEMSG_FINISHED), 0u);
    ResumeHeader h;
    std::uint64_t held = 0;
    ASSERT_TRUE(ReadResumeFile(h, held));
    EXPECT_EQ(held, 1200u);

    // Count and Statuses read the whole event list, so it is emptied to make the checks below
    // speak of the second session only.
    events.clear();
    ASSERT_TRUE(UpdateSession());
    std::vector<std::string> statuses = Statuses();
    // The final contents alone would also fit a download restarted from zero; this status shows
    // that the held part was picked up.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Reenganchando fichero grande.bin..."), statuses.end());
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(dir.Read("grande.bin", got));
    EXPECT_EQ(got, big);
    EXPECT_EQ(Count(UPDATEMSG_FINISHED), 1u);
}

TEST_F(LoginLoopback, NewLauncherIsServedAlone) {
    auto launcher = Content("MZ", 4000);
    // An ordinary file that is also missing locally, so its absence at the end shows that the
    // launcher was fetched without it.
    script.files.AddPlain("otro.dat", Content("o", 50));
    script.files.AddQuopak("Vornhal.exe.qpk", "Vornhal.exe", launcher);
    Start();
    ASSERT_TRUE(UpdateSession());
    EXPECT_EQ(Count(UPDATEMSG_SPECIALUPDATE), 1u);
    EXPECT_EQ(Statuses().back(), "Arrancando actualización especial...");
    std::vector<std::uint8_t> got;
    // The new launcher is stored unpacked under the special update name, not under Vornhal.exe.
    ASSERT_TRUE(dir.Read(kSpecialUpdateName, got));
    EXPECT_EQ(got, launcher);
    EXPECT_FALSE(dir.Exists("otro.dat"));
}

TEST_F(LoginLoopback, NameLeavingTheGameFolderIsRefused) {
    script.files.AddPlain("..\\login_loopback_escape.txt", Content("e", 10));
    Start();
    ASSERT_TRUE(UpdateSession());
    EXPECT_EQ(Count(UPDATEMSG_STOPPED), 1u);
    EXPECT_EQ(Statuses().back(), "Error en el proceso de actualización...");
    // Looks in the parent of the game folder, where the ".." in the name would have put the file.
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "login_loopback_escape.txt"));
}

TEST_F(LoginLoopback, MalformedPacketsAndContainersAreRefused) {
    script.accounts["ana"] = {"clave", LoginMakeAccount(9)};
    std::vector<std::uint8_t> account = BuildAccountData(LoginMakeAccount(9));
    std::vector<std::uint8_t> shortAccount(account.begin(), account.end() - 5);
    std::vector<std::uint8_t> hugeList = account;
    // Skips the 4-byte account id to reach the list A count of the first record, which now claims
    // 65535 entries that the payload does not hold.
    plat::StoreU16(hugeList.data() + 4 + CharacterRecord::kListACount, 0xFFFF);
    // The valid account packet stands last because its acceptance ends the session; the client has
    // to get through the others to reach it.
    script.loginAnswerOverride = {
        {PKT_ACCOUNTDATA, shortAccount},
        {PKT_ACCOUNTDATA, hugeList},
        {PKT_CHARCREATED, {7, 1, 2}},
        {PKT_CHANNELS, {9, 0, 1, 0, 'x'}},
        {PKT_SERVERS, {1, 0, 1, 2}},
        {PKT_AVAILABLESERVERS, {1, 0xFF, 0xFF, 0xFF, 0x7F}},
        {PKT_OFFENCESLIST, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 1, 2, 3, 4}},
        {PKT_FILEDATA, {0xFF, 0xFF, 0xFF, 0xFF}},
        {PKT_ACCOUNTDATA, account},
    };
    Start();
    // Rejections get no disconnect here, since the two broken account packets would otherwise end
    // the session before the valid one is handled.
    onEvent = [this](const Event& e) {
        SendCredentialsOnConnect(e);
        if (e.message == LOGINMSG_LOGINACCEPTED) LoginCommand(LOGINCMD_DISCONNECT);
    };
    Login("ana", "clave");
    ASSERT_TRUE(WaitFor(LOGINMSG_DISCONNECTED));
    EXPECT_EQ(Count(LOGINMSG_LOGINACCEPTED), 1u);  // only the well-formed one
    EXPECT_EQ(Count(LOGINMSG_LOGINREJECTED), 2u);  // each broken one is a refusal
    EXPECT_EQ(Count(LOGINMSG_CHARCREATED) + Count(LOGINMSG_CHANNEL) + Count(LOGINMSG_SERVERADDED) +
                  Count(LOGINMSG_AVAILABLESERVERS),
              0u);
    ASSERT_EQ(Count(LOGINMSG_OFFENCESLIST), 1u);
    EXPECT_EQ(Last(LOGINMSG_OFFENCESLIST)->wParam, 0u);  // could not be unpacked

}

TEST_F(LoginLoopback, ContainerThatDoesNotUnpackStopsTheUpdate) {
    auto data = Content("c", 3000);
    std::vector<std::uint8_t> container = BuildQuopak("c.dat", data.data(), data.size());
    // Offset 4 of the container holds the unpacked size. The data really unpacks to 3000 bytes, so
    // the claim is one too small.
    plat::StoreU32(container.data() + 4, 2999);  // an unpacked size zlib does not produce
    // The list entry carries the container's true size and the true 3000 bytes, so the
    // disagreement lies inside the container itself.
    script.files.AddRaw({"Data\\c.dat.qpk", static_cast<std::uint32_t>(container.size()), 0, 0, 3000}, container);
    Start();
    ASSERT_TRUE(UpdateSession());
    EXPECT_EQ(Count(UPDATEMSG_STOPPED), 1u);
    EXPECT_FALSE(dir.Exists("Data/c.dat"));
    // With no resume file left, a later session has no partial download of this container to
    // continue.
    EXPECT_FALSE(dir.Exists(kResumeFileName));
}
