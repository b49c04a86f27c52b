// Guaranteed packets on loopback: throughput and round trip of the network
// library (a standalone server and a client session in this process), and the
// same transfers with ENet's reliable packets beside them.
//
// What the protocol allows: at most 1040 bytes unacknowledged per peer, so a
// transfer moves at most about 1040 bytes (or one larger packet) per round trip
// of the link; packets of up to 500 bytes wait in a multipacket for up to 250 ms
// (flushed on the 15 ms send tick), so a small packet's round trip is about two
// such waits, and every batch ends with one: the runs of such packets say
// "coalescing_wait" in their name. Times are wall-clock, since the library's
// work runs on its own threads. Counters: rtt_us is the round trip
// of an unpacked guaranteed packet through both sessions (threads included, so
// at least the link's own), bytes_per_rtt the throughput times it, to be read
// against the 1040-byte window; multipacket_wait_ms the protocol's wait.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

#include "ZRN2Library/ZRN2.h"
#include "net_window.h"

#ifdef HAVE_ENET
#include <enet/enet.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kWindowBytes = 1040;

// --- The library: one server session and one client session ---

struct Zrn2Pair {
    nettest::NetWindow window;
    DWORD server = 0, client = 0, clientId = 0;
    std::size_t received = 0;   // guaranteed packets the server got
    std::size_t echoes = 0;     // echoes the client got
    bool ok = false;

    static Zrn2Pair*& Current() {
        static Zrn2Pair* p = nullptr;
        return p;
    }

    static DWORD Proc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
        Zrn2Pair& p = *Current();
        if (message == NETMSG_SRV_SERVERPACKET && session == p.server) {
            auto* b = reinterpret_cast<const NetPacketBlock*>(data);
            ++p.received;
            if (b->type == 2)  // echo request
                NetworkCommand(NETCMD_SAS_SENDPLAYER, 2, reinterpret_cast<DWORD_PTR>(b->data), b->size, wParam, 1,
                               p.server);
        } else if (message == NETMSG_SERVERPACKET && session == p.client) {
            ++p.echoes;
        }
        return 1;
    }

    template <class Pred>
    bool Spin(Pred pred, int timeoutMs = 20000) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            window.Pump();
            if (Clock::now() > end) return false;
            std::this_thread::yield();
        }
        return true;
    }

    Zrn2Pair() {
        Current() = this;
        if (!NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd))) return;
        RegisterProc(Proc);
        DWORD number = nettest::FreeServerNumber();
        server = NetworkCommand(NETCMD_STARTSERVER, reinterpret_cast<DWORD_PTR>("bench"), 0, 4, 4, number);
        if (!Spin([&] { return window.Count(NETMSG_SERVERSTARTED) > 0; })) return;
        client = NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>("127.0.0.1"),
                                reinterpret_cast<DWORD_PTR>("bench"), 4, 4, number, 0);
        // Both ends: the server knows the player only once its own first packet is acknowledged.
        ok = Spin([&] { return window.Count(NETMSG_CONNECTEDTOSERVER) > 0 && window.Count(NETMSG_SRV_PLAYERJOINED) > 0; });
        window.notes.clear();
    }
    ~Zrn2Pair() {
        NetworkCommand(NETCMD_SHUTDOWN);
        window.Pump();
    }

    void Send(DWORD type, const std::string& payload) {
        NetworkCommand(NETCMD_SENDSERVER, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(), client);
    }
    // One guaranteed round trip of a payload, in seconds.
    double RoundTrip(std::size_t size) {
        std::size_t before = echoes;
        auto start = Clock::now();
        Send(2, std::string(size, 'e'));
        if (!Spin([&] { return echoes > before; })) return -1;
        window.notes.clear();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Sends a batch of guaranteed packets; true once the server has them all.
    bool Transfer(std::size_t size, std::size_t batch) {
        std::string payload(size, 'x');
        std::size_t target = received + batch;
        for (std::size_t i = 0; i < batch; ++i) Send(1, payload);
        bool done = Spin([&] { return received >= target; }, 60000);
        window.notes.clear();
        return done;
    }
};

template <class Pair>
Pair& Shared() {
    static auto pair = std::make_unique<Pair>();
    return *pair;
}

template <class Pair>
void Throughput(benchmark::State& state) {
    Pair& p = Shared<Pair>();
    if (!p.ok) {
        state.SkipWithError("no connection");
        return;
    }
    const std::size_t size = std::size_t(state.range(0)), batch = 1000;
    double rtt = p.RoundTrip(600);  // a packet that is sent at once
    auto start = Clock::now();
    for (auto _ : state) {
        if (!p.Transfer(size, batch)) {
            state.SkipWithError("transfer stalled");
            break;
        }
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetBytesProcessed(int64_t(state.iterations() * batch * size));
    state.counters["rtt_us"] = rtt * 1e6;
    state.counters["bytes_per_rtt"] = double(state.iterations() * batch * size) / seconds * rtt;
    if constexpr (std::is_same_v<Pair, Zrn2Pair>) {
        state.counters["window_bytes"] = kWindowBytes;
        state.counters["send_tick_ms"] = 15;
    }
}

template <class Pair>
void RoundTrip(benchmark::State& state) {
    Pair& p = Shared<Pair>();
    if (!p.ok) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        double t = p.RoundTrip(std::size_t(state.range(0)));
        if (t < 0) {
            state.SkipWithError("no echo");
            break;
        }
        state.SetIterationTime(t);
    }
    if constexpr (std::is_same_v<Pair, Zrn2Pair>)
        state.counters["multipacket_wait_ms"] = state.range(0) + 32 <= 500 ? 250 : 0;
}

// Packets of 64 and 16 bytes wait in a multipacket; 470 and more go at once.
BENCHMARK_TEMPLATE(Throughput, Zrn2Pair)
    ->Name("Throughput<Zrn2Pair>/coalescing_wait")
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_TEMPLATE(Throughput, Zrn2Pair)->Arg(470)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_TEMPLATE(RoundTrip, Zrn2Pair)
    ->Name("RoundTrip<Zrn2Pair>/coalescing_wait")
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_TEMPLATE(RoundTrip, Zrn2Pair)->Arg(600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef HAVE_ENET

// --- ENet: a server thread that counts and echoes reliable packets ---

struct EnetPair {
    ENetHost* serverHost = nullptr;
    ENetHost* clientHost = nullptr;
    ENetPeer* peer = nullptr;
    std::atomic<std::size_t> received{0};
    std::atomic<bool> stop{false};
    std::thread serverThread;
    std::size_t echoes = 0;
    bool ok = false;

    EnetPair() {
        if (enet_initialize() != 0) return;
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        enet_address_set_host(&address, "127.0.0.1");
        address.port = 0;
        serverHost = enet_host_create(&address, 4, 1, 0, 0);
        clientHost = enet_host_create(nullptr, 1, 1, 0, 0);
        if (!serverHost || !clientHost) return;
        serverThread = std::thread([this] { Serve(); });
        ENetAddress to{};
        enet_address_set_host(&to, "127.0.0.1");
        to.port = serverHost->address.port;
        peer = enet_host_connect(clientHost, &to, 1, 0);
        ENetEvent event;
        auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end)
            if (enet_host_service(clientHost, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
                ok = true;
                break;
            }
    }
    ~EnetPair() {
        stop = true;
        if (serverThread.joinable()) serverThread.join();
        if (clientHost) enet_host_destroy(clientHost);
        if (serverHost) enet_host_destroy(serverHost);
        enet_deinitialize();
    }

    void Serve() {
        ENetEvent event;
        while (!stop) {
            while (enet_host_service(serverHost, &event, 1) > 0) {
                if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
                ++received;
                if (event.packet->data[0] == 2) {
                    ENetPacket* echo =
                        enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
                    enet_peer_send(event.peer, 0, echo);
                }
                enet_packet_destroy(event.packet);
            }
        }
    }

    void Send(unsigned char type, std::size_t size) {
        std::string payload(size, 'x');
        payload[0] = char(type);
        enet_peer_send(peer, 0, enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    template <class Pred>
    bool Service(Pred pred) {
        auto end = Clock::now() + std::chrono::seconds(20);
        ENetEvent event;
        while (!pred()) {
            if (enet_host_service(clientHost, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) {
                ++echoes;
                enet_packet_destroy(event.packet);
            }
            if (Clock::now() > end) return false;
        }
        return true;
    }
    double RoundTrip(std::size_t size) {
        std::size_t before = echoes;
        auto start = Clock::now();
        Send(2, size);
        if (!Service([&] { return echoes > before; })) return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    bool Transfer(std::size_t size, std::size_t batch) {
        std::size_t target = received + batch;
        for (std::size_t i = 0; i < batch; ++i) Send(1, size);
        return Service([&] { return received >= target; });
    }
};

BENCHMARK_TEMPLATE(Throughput, EnetPair)->Arg(64)->Arg(470)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_TEMPLATE(RoundTrip, EnetPair)->Arg(16)->Arg(600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

#endif

}  // namespace

BENCHMARK_MAIN();
