/*
 * Turns the calls that login code makes through LoginNet into entries in public vectors, which a
 * test reads directly or through the query helpers. Connect hands out session numbers from a
 * counter, and the leave and send records carry whatever number the caller passed back. Posted
 * events keep their raw parameters, so the data behind them stays alive until Clear or the
 * destructor frees it.
 */
#pragma once
// A recording LoginNet: keeps every packet sent and every event posted, and
// owns (and frees) the data the events carry.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/LoginEvents.h"

struct SentPacket {
    std::uint32_t session;
    bool room;
    std::uint32_t type;
    std::vector<std::uint8_t> payload;
};

struct PostedEvent {
    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;  // the heap text of a text event, copied
};

class FakeLoginNet : public LoginNet {
public:
    ~FakeLoginNet() override {
        for (PostedEvent& e : events) Release(e);
    }

    std::uint32_t Connect(const std::string& host, const std::string& nick, int serverNumber,
                          std::uint16_t localPort) override {
        connects.push_back({host, nick, serverNumber, localPort});
        return nextSession++;
    }
    void Leave(std::uint32_t session) override { leaves.push_back(session); }
    void LeaveNow(std::uint32_t session) override { leavesNow.push_back(session); }
    void SendServer(std::uint32_t session, std::uint32_t type, const std::uint8_t* data, std::size_t size) override {
        sent.push_back({session, false, type, {data, data + size}});
    }
    void SendRoom(std::uint32_t session, std::uint32_t type, const std::uint8_t* data, std::size_t size) override {
        sent.push_back({session, true, type, {data, data + size}});
    }
    void Post(unsigned message, WPARAM wParam, LPARAM lParam) override {
        PostedEvent e{message, wParam, lParam, {}};
        if (const char* t = TextOf(e)) e.text = t;
        // PostedEvent has no destructor, so copying e into the vector frees nothing; the stored
        // entry is what gets released later.
        events.push_back(e);
    }
    void StartKeepAlive() override { keepAlive = true; }
    void StopKeepAlive() override { keepAlive = false; }
    const char* PlayerName(std::uint32_t player, std::uint32_t) override {
        // Only player 7 has a name; other ids give null, so a test can reach both outcomes.
        return player == 7 ? "Ariadna" : nullptr;
    }
    void DebugLog(const std::string& line) override { log.push_back(line); }

    // Messages posted, in order.
    std::vector<unsigned> Messages() const {
        std::vector<unsigned> out;
        for (const PostedEvent& e : events) out.push_back(e.message);
        return out;
    }
    // Status texts posted, in order.
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (const PostedEvent& e : events)
            if (e.message == UPDATEMSG_STATUS) out.push_back(e.text);
        return out;
    }
    // Searches from the newest event back and returns null when none matches. The pointer goes
    // stale at the next Post, which may move the vector's storage, or at Clear.
    const PostedEvent* Last(unsigned message) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }
    // Room packets are skipped even when the type matches; a test that wants those has to look in
    // sent.
    const SentPacket* LastSent(std::uint32_t type) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->type == type && !it->room) return &*it;
        return nullptr;
    }
    // Frees event data before dropping the entries that point to it. connects, log, keepAlive and
    // nextSession are kept, so after one Connect that returned 1 the next returns 2 even with a
    // Clear between.
    void Clear() {
        for (PostedEvent& e : events) Release(e);
        events.clear();
        sent.clear();
        leaves.clear();
        leavesNow.clear();
    }

    struct ConnectCall {
        std::string host, nick;
        int serverNumber;
        std::uint16_t localPort;
    };
    std::vector<ConnectCall> connects;
    std::vector<std::uint32_t> leaves, leavesNow;
    std::vector<SentPacket> sent;
    std::vector<PostedEvent> events;
    std::vector<std::string> log;
    bool keepAlive = false;
    std::uint32_t nextSession = 1;

private:
    static const char* TextOf(const PostedEvent& e) { return LoginEventText(e.message, e.wParam, e.lParam); }
    static void Release(PostedEvent& e) { FreeLoginEventData(e.message, e.wParam, e.lParam); }
};
