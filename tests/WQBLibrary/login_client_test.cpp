/*
 * Drives a LoginClient through its public calls and network callbacks, with a fake net in place of
 * a connection. The fake records what the client sends, which sessions it leaves and which
 * messages it posts to its caller, and the tests compare those records, often by position. Most
 * tests start with the fixture's Connected, which opens session 1 and clears the records, so that
 * positions count from the test's own first action. Answers from the server are played in as
 * packets on that same session. The last test needs no client and checks the progress arithmetic
 * alone.
 */
#include <gtest/gtest.h>

#include <map>

#include "WQBLibrary/LoginClient.h"
#include "common/ByteReader.h"
#include "login_fake_net.h"
#include "login_records.h"
#include "login_testdir.h"

namespace {

class LoginClientTest : public ::testing::Test {
protected:
    // Clearing the net at the end drops the messages that connecting posts. The own id matters to
    // the login test, because it goes into the login block.
    void Connected(std::uint32_t ownId = 33) {
        client.Connect("nick", "host", 0, false);
        client.OnConnected(1, ownId, "Client Session <nick> @ host:25666");
        net.Clear();
    }
    // Plays a packet from the server on session 1, the session Connected opened. An empty payload
    // arrives with size 0.
    void Packet(std::uint32_t type, const std::vector<std::uint8_t>& payload) {
        client.OnServerPacket(1, type, payload.data(), payload.size());
    }

    // The order of these members counts: the client is built from the net, so the net must be
    // declared before it and is destroyed after it.
    LoginTestFolder dir;
    FakeLoginNet net;
    LoginClient client{net};
};

}  // namespace

// The last argument picks the server number, 666 for false and 667 for true, and an empty nick is
// replaced by "<doe>". After two calls the login session is the second one.
TEST_F(LoginClientTest, ConnectUsesServerNumberAndDefaultNick) {
    client.Connect("", "login.example", 4000, false);
    client.Connect("Pepe", "updates.example", 0, true);
    ASSERT_EQ(net.connects.size(), 2u);
    EXPECT_EQ(net.connects[0].nick, "<doe>");
    EXPECT_EQ(net.connects[0].serverNumber, 666);
    EXPECT_EQ(net.connects[0].localPort, 4000);
    EXPECT_EQ(net.connects[1].nick, "Pepe");
    EXPECT_EQ(net.connects[1].serverNumber, 667);
    EXPECT_EQ(client.loginSession(), 2u);
}

TEST_F(LoginClientTest, ConnectionLifecycleEvents) {
    client.Connect("nick", "host", 0, false);
    client.OnConnected(1, 33, "name");
    EXPECT_TRUE(net.keepAlive);
    client.KeepAlive();
    ASSERT_TRUE(net.LastSent(PKT_KEEPALIVE));
    client.OnLost(1);
    EXPECT_EQ(client.sessionCount(), 0u);
    // The status text must come before the message that ends the connection. The own id 33 travels
    // in the wParam of the first message.
    EXPECT_EQ(net.Messages(), (std::vector<unsigned>{LOGINMSG_CONNECTED, UPDATEMSG_STATUS, LOGINMSG_DISCONNECTED}));
    EXPECT_EQ(net.events[0].wParam, 33u);
    EXPECT_EQ(net.events[1].text, "Perdida la conexión!");

    net.Clear();
    // No session is left at this point, and the failure must still be told: first the text, then
    // the message.
    client.OnConnectFailed();
    EXPECT_EQ(net.Messages(), (std::vector<unsigned>{UPDATEMSG_STATUS, LOGINMSG_CONNECTIONFAILED}));
    EXPECT_EQ(net.events[0].text, "Imposible conectar con servidor de actualizaciones");
}

// With no session there is no network callback to wait for, so the client posts the disconnection
// itself. With one, it asks the net to leave and stays silent until the net reports back.
TEST_F(LoginClientTest, LeaveWithoutSessionsEndsAtOnce) {
    client.LeaveAllSessions();
    EXPECT_EQ(net.Messages(), (std::vector<unsigned>{LOGINMSG_DISCONNECTED}));
    Connected();
    client.LeaveAllSessions();
    EXPECT_TRUE(net.Messages().empty());  // the end comes back from the network
    EXPECT_EQ(net.leaves, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(net.keepAlive);
}

TEST_F(LoginClientTest, AbortStopsAndLeaves) {
    Connected();
    client.AbortUpdate();
    EXPECT_EQ(net.Messages(), (std::vector<unsigned>{UPDATEMSG_STATUS, UPDATEMSG_STOPPED}));
    EXPECT_EQ(net.Statuses(), std::vector<std::string>{"Proceso de actualización interrumpido..."});
    // Session 1 is expected in both of the net's leave lists.
    EXPECT_EQ(net.leavesNow, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(net.leaves, (std::vector<std::uint32_t>{1}));
}

// Six calls give three packets: the chat before any room and the repeated SetRoom(4) send nothing,
// and the confirmation is told to the caller as a message. Room -1 means leaving and has a packet
// type of its own.
TEST_F(LoginClientTest, RoomChoiceAndChat) {
    Connected();
    client.RoomChat("nadie me oye");  // no room yet: dropped
    client.SetRoom(4);
    client.SetRoom(4);  // same room: nothing
    client.SetRoom(-1);
    client.OnRoomConfirmed(1, 4);
    client.RoomChat("hola");
    ASSERT_EQ(net.sent.size(), 3u);
    EXPECT_EQ(net.sent[0].type, PKT_SETROOM);
    // The room number goes out as two bytes, low byte first.
    EXPECT_EQ(net.sent[0].payload, (std::vector<std::uint8_t>{4, 0}));
    EXPECT_EQ(net.sent[1].type, PKT_LEAVEROOM);
    EXPECT_TRUE(net.sent[1].payload.empty());
    EXPECT_TRUE(net.sent[2].room);
    EXPECT_EQ(net.sent[2].type, kRoomChatPacket);
    EXPECT_EQ(net.sent[2].payload, (std::vector<std::uint8_t>{'h', 'o', 'l', 'a', 0}));
    EXPECT_EQ(net.Last(LOGINMSG_ENTEREDINROOM)->wParam, 4u);
}

TEST_F(LoginClientTest, CharacterAndServerCommands) {
    Connected();
    std::uint8_t rec[kNewCharRecordSize] = {'E', 'v', 'a'};
    client.CreateChar(rec, sizeof rec);
    // Refused without a packet, which is why five calls leave four entries in net.sent.
    client.CreateChar(rec, 10);  // short record: refused
    client.DeleteChar(2);
    client.GetAvailableServers(1);
    client.TextRequest("motd");
    ASSERT_EQ(net.sent.size(), 4u);
    EXPECT_EQ(net.sent[0].type, PKT_CREATECHAR);
    EXPECT_EQ(net.sent[0].payload.size(), kCreateCharPacketSize);
    EXPECT_EQ(net.sent[1].type, PKT_DELETECHAR);
    EXPECT_EQ(net.sent[1].payload, (std::vector<std::uint8_t>{2}));
    EXPECT_EQ(net.sent[2].type, PKT_GETAVAILABLESERVERS);
    EXPECT_EQ(net.sent[3].type, PKT_TEXTREQUEST);
    // The requested name is sent with its closing NUL.
    EXPECT_EQ(net.sent[3].payload.back(), 0);
}

// Eighteen calls give nineteen messages, because the channel packet holds two channels and posts
// one message for each. From event 7 on, an event's index is therefore one more than its call's.
TEST_F(LoginClientTest, ServerPacketsBecomeEvents) {
    Connected();
    AccountData account = LoginMakeAccount(99);
    NewCharacter created{1, LoginMakeCharacter("Nuevo", 2, 0, 70)};
    Packet(PKT_ACCOUNTDATA, BuildAccountData(account));
    Packet(PKT_LOGINREJECTED, {3});
    Packet(PKT_CHARCREATED, BuildNewCharacter(created));
    Packet(PKT_CHARDELETED, {2});
    Packet(PKT_CHARERROR, {});
    Packet(PKT_CHANNELS, BuildChannels({{1, "General"}, {2, "Ayuda"}}));
    Packet(PKT_SERVERLOCKED, {});
    Packet(PKT_SERVERS, BuildServers({{8, {1, 2, "Norte", "10.1.1.1"}}}));
    // The payload is a flag byte, a length in four bytes with the low byte first, and the data.
    // Here flag and length are 0, so the event carries a null pointer; the next packet has length
    // 1 and the single byte 'z'.
    Packet(PKT_AVAILABLESERVERS, {0, 0, 0, 0, 0});
    Packet(PKT_AVAILABLESERVERS, {2, 1, 0, 0, 0, 'z'});
    Packet(PKT_SERVERREMOVED, {8, 0, 0, 0});
    Packet(PKT_KICKED, {});
    Packet(PKT_TEXT, {'m', 'o', 't', 'd', 0});
    // This text is passed without its NUL (length 3) and the next one with it (length 4); the text
    // below must still read "hey".
    client.OnRoomPacket(1, 7, kRoomChatPacket, reinterpret_cast<const std::uint8_t*>("hey"), 3);
    client.OnRoomPacket(1, 0, kRoomSystemPacket, reinterpret_cast<const std::uint8_t*>("sys"), 4);
    client.OnPlayerEntered(1, 7);
    client.OnPlayerLeft(7);
    client.OnPlayerRenamed(7, "Ari");

    EXPECT_EQ(net.Messages(),
              (std::vector<unsigned>{LOGINMSG_LOGINACCEPTED, LOGINMSG_LOGINREJECTED, LOGINMSG_CHARCREATED,
                                     LOGINMSG_CHARDELETED, LOGINMSG_CHARERROR, LOGINMSG_CHANNEL, LOGINMSG_CHANNEL,
                                     LOGINMSG_SERVERLOCKED, LOGINMSG_SERVERADDED, LOGINMSG_AVAILABLESERVERS,
                                     LOGINMSG_AVAILABLESERVERS, LOGINMSG_SERVERREMOVED, LOGINMSG_KICKED,
                                     LOGINMSG_TEXT, LOGINMSG_ROOMCHAT, LOGINMSG_SYSTEMTEXT, LOGINMSG_PLAYERADDED,
                                     LOGINMSG_PLAYERREMOVED, LOGINMSG_PLAYERNAMECHANGED}));
    // Larger results travel as pointers inside the message parameters: the account and the new
    // character in wParam, a server's data in lParam.
    const auto* accepted = reinterpret_cast<const AccountData*>(net.events[0].wParam);
    EXPECT_EQ(accepted->account, 99u);
    EXPECT_EQ(accepted->characters[2].listB, account.characters[2].listB);
    EXPECT_EQ(reinterpret_cast<const NewCharacter*>(net.events[2].wParam)->record.listA, created.record.listA);
    EXPECT_EQ(net.events[6].text, "Ayuda");
    EXPECT_EQ(net.events[6].lParam, 2);
    EXPECT_EQ(reinterpret_cast<const ServerInfo*>(net.events[8].lParam)->name, "Norte");
    EXPECT_EQ(net.events[9].lParam, 0);  // flag 0: no data
    EXPECT_EQ(reinterpret_cast<const LoginDataBlock*>(net.events[10].lParam)->bytes, std::vector<std::uint8_t>{'z'});
    EXPECT_EQ(net.events[13].text, "motd");
    EXPECT_EQ(net.events[14].wParam, 7u);
    EXPECT_EQ(net.events[14].text, "hey");
    // OnPlayerEntered is given just the ids, so this name has to be looked up, while the renaming
    // call brings its own.
    EXPECT_EQ(net.events[16].text, "Ariadna");
    EXPECT_EQ(net.events[18].text, "Ari");
}

// A packet that is too short, names a slot that does not exist, promises more data than it holds
// or has an unknown type must be dropped whole. The channel packet, for example, announces two
// channels and ends inside the first one's name.
TEST_F(LoginClientTest, MalformedServerPacketsPostNothing) {
    Connected();
    struct Case {
        std::uint32_t type;
        std::vector<std::uint8_t> payload;
    } cases[] = {
        {PKT_CHARCREATED, {0, 1, 2}},
        {PKT_CHARDELETED, {7}},
        {PKT_CHANNELS, {2, 0, 1, 0, 'x'}},
        {PKT_SERVERS, {1, 0}},
        {PKT_AVAILABLESERVERS, {1, 9, 0, 0, 0}},
        {PKT_SERVERREMOVED, {1, 2}},
        {9999, {1, 2, 3}},
    };
    for (const Case& c : cases) Packet(c.type, c.payload);
    // One check after the loop is enough, since a message from any of the packets would still be
    // in the record.
    EXPECT_TRUE(net.Messages().empty());
    // An offences list that does not unpack is posted as null.
    Packet(PKT_OFFENCESLIST, {0, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 1});
    ASSERT_EQ(net.Messages(), std::vector<unsigned>{LOGINMSG_OFFENCESLIST});
    // Whoever handles this message must therefore expect a null list.
    EXPECT_EQ(net.events[0].wParam, 0u);
}

// Without its account, or without the reason of its refusal, a login cannot go
// on: both are refusals the caller hears, with a reason no server sends.
TEST_F(LoginClientTest, AnAccountOrRefusalThatDoesNotReadIsARefusal) {
    // A server's refusal gives its reason in one byte, so a value above 0xFF cannot be mistaken
    // for one.
    static_assert(kRejectBadAccountData > 0xFF);
    Connected();
    std::vector<std::uint8_t> account = BuildAccountData(LoginMakeAccount(1));
    account.pop_back();
    // The first round sends an account one byte short, the second a refusal with no reason in it;
    // the empty payload selects the packet type.
    for (const auto& payload : {account, std::vector<std::uint8_t>{}}) {
        net.Clear();
        Packet(payload.empty() ? PKT_LOGINREJECTED : PKT_ACCOUNTDATA, payload);
        ASSERT_EQ(net.Messages(), std::vector<unsigned>{LOGINMSG_LOGINREJECTED}) << payload.size();
        EXPECT_EQ(net.events[0].wParam, kRejectBadAccountData);
    }
}

// DoLogin first asks for the file list and holds the credentials back. An empty list leaves
// nothing to update, so its arrival releases the login packet.
TEST_F(LoginClientTest, LoginWaitsForUpToDateFiles) {
    Connected(33);
    const char creds[] = "user\0pass";
    // sizeof counts the NUL inside and the closing one: "user" and "pass" with their ends make 10
    // bytes.
    client.DoLogin(reinterpret_cast<const std::uint8_t*>(creds), sizeof creds);
    EXPECT_TRUE(client.loginPending());
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type, PKT_CHECKUPDATES);
    Packet(PKT_FILELIST, BuildFileList({}));
    const SentPacket* login = net.LastSent(PKT_LOGIN);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->payload, BuildLoginBlock(creds, sizeof creds, kDefaultLoginKey, 33));
    EXPECT_FALSE(client.loginPending());
    // Sending the login posts nothing; acceptance or refusal comes later as a server packet.
    EXPECT_TRUE(net.Messages().empty());
}

// The list names a file that is not there, so the held login is given up: no login packet goes
// out, the caller hears a refusal with its own reason, and the session is left.
TEST_F(LoginClientTest, LoginWithOutdatedFilesIsRejected) {
    Connected();
    client.DoLogin(reinterpret_cast<const std::uint8_t*>("u\0p"), 4);
    Packet(PKT_FILELIST, BuildFileList({{"missing.dat", 1, 0, 0, 1}}));
    EXPECT_EQ(net.LastSent(PKT_LOGIN), nullptr);
    ASSERT_EQ(net.Messages(), std::vector<unsigned>{LOGINMSG_LOGINREJECTED});
    EXPECT_EQ(net.events[0].wParam, kRejectFilesOutOfDate);
    EXPECT_EQ(net.leaves, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(client.loginPending());
}

// A text from the file replaces the built-in one when it is not empty and has the same
// conversions, since it is later used as a format. Three %s where one argument is passed would
// read arguments that are not there.
TEST_F(LoginClientTest, StatusTextsFromLanguageFile) {
    std::map<std::string, std::string> file = {
        {"ERROR_LIB_ABORTED", "Update aborted"},
        {"ERROR_LIB_CHECKINGUPDATES", ""},                      // empty: built-in kept
        {"ERROR_LIB_GETTINGFILE", "File %d of %d <%s>"},         // same conversions: taken
        {"ERROR_LIB_RESUMINGFILE", "Resuming %s %s %s"},          // more conversions: refused
        {"ERROR_LIB_FILERECEIVED", "Got %n"},                     // dangerous conversion: refused
        {"ERROR_LIB_UPDATEFINISHED", std::string(600, 'x')},      // cut to its 256-byte buffer
    };
    client.LoadStatusTexts([&](const char* key) {
        auto it = file.find(key);
        // A missing key gives an empty text and so keeps the built-in one, as the last check shows
        // for ERROR_LIB_NOCONNECTION.
        return it == file.end() ? std::string() : it->second;
    });
    EXPECT_EQ(client.Status(ERROR_LIB_ABORTED), "Update aborted");
    EXPECT_EQ(client.Status(ERROR_LIB_CHECKINGUPDATES), "Comprobando actualizaciones...");
    EXPECT_EQ(client.Status(ERROR_LIB_GETTINGFILE), "File %d of %d <%s>");
    EXPECT_EQ(client.Status(ERROR_LIB_RESUMINGFILE), "Reenganchando fichero %s...");
    EXPECT_EQ(client.Status(ERROR_LIB_FILERECEIVED), "Fichero recibido.");
    // 255 characters and the closing NUL fill the 256 bytes.
    EXPECT_EQ(client.Status(ERROR_LIB_UPDATEFINISHED).size(), 255u);
    EXPECT_EQ(client.Status(ERROR_LIB_NOCONNECTION), "Imposible conectar con servidor de actualizaciones");
}

// A length modifier would make vsnprintf read the int and text arguments as
// wider types: such texts are refused like any other conversion mismatch.
TEST_F(LoginClientTest, StatusTextsWithLengthModifiersAreRefused) {
    // The number, order and basic kind of the conversions are right in these texts, so the length
    // modifier is the one difference that can get them refused.
    const char* texts[] = {"File %ld of %d <%s>", "File %d of %d <%ls>", "File %d of %lld <%s>"};
    for (const char* text : texts) {
        client.LoadStatusTexts([&](const char* key) {
            return std::string(key) == "ERROR_LIB_GETTINGFILE" ? std::string(text) : std::string();
        });
        EXPECT_EQ(client.Status(ERROR_LIB_GETTINGFILE), DefaultStatusText(ERROR_LIB_GETTINGFILE)) << text;
    }
}

// A total of 0 counts as finished (1000) instead of being divided by, and 20 of 10 is capped at
// 1000. 0xFFFFFFFF * 1000 does not fit in 32 bits, yet half of the total must give 500. Fractions
// are cut: 1 of 3 is 333.
TEST(LoginProgress, PerMilleNeverOverflowsOrDividesByZero) {
    struct Case {
        std::uint64_t done, total;
        std::uint32_t want;
    } cases[] = {
        {0, 0, 1000},          {0, 10, 0},       {5, 10, 500},      {9, 10, 900},
        {10, 10, 1000},        {20, 10, 1000},   {0xFFFFFFFFull, 0x1FFFFFFFEull, 500},
        {1, 3, 333},
    };
    for (const Case& c : cases) EXPECT_EQ(PerMille(c.done, c.total), c.want) << c.done << "/" << c.total;
}
