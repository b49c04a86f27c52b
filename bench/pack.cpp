// Reading every entry of a 10,000-entry archive through the pack set, beside
// inflating the same entries straight from memory with zlib. BM_Ratio reports
// the pack set's time over zlib's as the counter "ratio" (and "cpu", in CPU time).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "pak_writer.h"

namespace {

constexpr int kEntries = 10000;

struct Archive {
    std::filesystem::path root;
    std::vector<std::string> names;
    std::string bytes;  // the whole archive, for the zlib side
    std::vector<PackEntry> entries;

    Archive() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bench-pack-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        std::filesystem::current_path(root);
        LogSwitches.enabled = 0;
        // Game-like files of 1 to 16 KB: mostly text and tables, some noise.
        for (int i = 0; i < kEntries; ++i) {
            std::size_t size = 1024 + (i * 7919u) % (15 * 1024);
            std::string data = i % 8 == 0 ? NoiseBytes(size / 4, i) + TextBytes(size - size / 4, i)
                                          : TextBytes(size, i);
            char name[64];
            std::snprintf(name, sizeof name, "src/DATA/F%02d/file%05d.dat", i % 50, i);
            WriteHostFile(name, data);
        }
        if (!BuildPackedFile("src/DATA", "DATA.pak")) std::abort();
        if (!PackSet.Add("DATA")) std::abort();
        bytes = ReadHostFile("DATA.pak");
        PackedFile pack;
        pack.ReadDirectory("DATA.pak");
        for (std::uint32_t i = 0; i < pack.Count(); ++i) {
            entries.push_back(pack.Entry(i));
            names.push_back(pack.Entry(i).name);
        }
        for (PackEntry& e : entries) e.name = nullptr;  // points into pack, which goes now
        // Shipped data is old: let the folders' last changes age a few seconds
        // so the platform's name cache trusts their stamps, as it does in a
        // game folder (a folder's change time cannot be set back).
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    ~Archive() {
        PackSet.Clear();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Archive& TheArchive() {
    static Archive archive;
    return archive;
}

void ReadThroughPackSet(const Archive& a) {
    for (const std::string& name : a.names) {
        PFSTREAM* s = PackSet.Open(name.c_str(), "rb");
        if (!s) std::abort();
        benchmark::DoNotOptimize(s->data[s->size / 2]);
        PFClose(s);
    }
}

void InflateDirectly(const Archive& a) {
    const auto* base = reinterpret_cast<const Bytef*>(a.bytes.data());
    for (const PackEntry& e : a.entries) {
        auto* out = static_cast<Bytef*>(std::malloc(e.unpacked ? e.unpacked : 1));
        if (e.compressed) {
            uLongf length = e.unpacked;
            if (uncompress(out, &length, base + e.offset, e.stored) != Z_OK) std::abort();
        } else {
            std::memcpy(out, base + e.offset, e.stored);
        }
        benchmark::DoNotOptimize(out[e.unpacked / 2]);
        std::free(out);
    }
}

void BM_PackSet(benchmark::State& state) {
    const Archive& a = TheArchive();
    for (auto _ : state) ReadThroughPackSet(a);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_PackSet)->Unit(benchmark::kMillisecond);

void BM_Zlib(benchmark::State& state) {
    const Archive& a = TheArchive();
    for (auto _ : state) InflateDirectly(a);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Zlib)->Unit(benchmark::kMillisecond);

// Seconds of CPU time used by this thread: unlike the wall clock, not stretched
// by other programs on a busy machine.
double ThreadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both readers in turn within each iteration, so that both see the same machine
// state. "ratio" is the wall-clock ratio; "cpu" the same ratio in thread CPU time.
void BM_Ratio(benchmark::State& state) {
    const Archive& a = TheArchive();
    using Clock = std::chrono::steady_clock;
    Clock::duration pack{}, zlib{};
    double cpuPack = 0, cpuZlib = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        const auto t0 = Clock::now();
        ReadThroughPackSet(a);
        const auto t1 = Clock::now();
        const double c1 = ThreadCpuSeconds();
        InflateDirectly(a);
        const auto t2 = Clock::now();
        const double c2 = ThreadCpuSeconds();
        pack += t1 - t0;
        zlib += t2 - t1;
        cpuPack += c1 - c0;
        cpuZlib += c2 - c1;
    }
    state.counters["ratio"] = static_cast<double>(pack.count()) / static_cast<double>(zlib.count());
    state.counters["cpu"] = cpuPack / cpuZlib;
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
