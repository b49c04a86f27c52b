// The drawing threads' count follows what the machine gives: frames of a
// model machine (each count's frame time, CPU time and whether the frame
// waited for the display) are fed to the chooser as the program would draw
// them, and after a while nearly every frame must be drawn with the count
// the machine rewards, whatever the count it started with.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "../../platform/src/thread_count.h"

namespace {

using plat::detail::ThreadCountChooser;

struct Cost {
    double wall, cpu;
    bool paced;
};

TEST(DrawingThreadCount, FollowsWhatTheMachineGives) {
    struct Case {
        const char* machine;
        std::map<int, Cost> costs;  // by count: 1, 2, 4, 8, 16
        int expected;
        double noise;  // each frame's times vary by up to this share
        int others = -1;  // other programs' runnable threads at each frame's end (-1: not known)
    };
    const Case cases[] = {
        {"an idle machine of 16 processors: every count faster for little more CPU",
         {{1, {20, 20, false}}, {2, {10.5, 21, false}}, {4, {5.6, 22.5, false}}, {8, {3.2, 25, false}}, {16, {2.0, 30, false}}},
         16, 0.0},
        {"the same with noise", {{1, {20, 20, false}}, {2, {10.5, 21, false}}, {4, {5.6, 22.5, false}}, {8, {3.2, 25, false}}, {16, {2.0, 30, false}}},
         16, 0.08},
        {"a host that gives two processors: more threads are no faster",
         {{1, {20, 20, false}}, {2, {12, 22, false}}, {4, {11.5, 26, false}}, {8, {12, 30, false}}, {16, {13, 36, false}}},
         2, 0.0},
        {"the same with noise", {{1, {20, 20, false}}, {2, {12, 22, false}}, {4, {11.5, 26, false}}, {8, {12, 30, false}}, {16, {13, 36, false}}},
         2, 0.08},
        {"faster, but by less than the CPU it costs",
         {{1, {20, 20, false}}, {2, {15, 32, false}}, {4, {13, 40, false}}, {8, {12, 48, false}}, {16, {11, 60, false}}},
         1, 0.0},
        {"half as fast again, for 40% more CPU: not worth it",
         {{1, {20, 20, false}}, {2, {15, 28, false}}, {4, {14, 30, false}}, {8, {13.5, 31, false}}, {16, {13.3, 33, false}}},
         1, 0.0},
        {"a host that gives one processor: every thread more makes frames much slower",
         {{1, {20, 20, false}}, {2, {40, 22, false}}, {4, {60, 24, false}}, {8, {80, 26, false}}, {16, {100, 28, false}}},
         1, 0.05},
        {"a busy host: every count about as fast as one thread, dearer the more there are",
         {{1, {21, 18, false}}, {2, {21.5, 19, false}}, {4, {21, 20.5, false}}, {8, {20.5, 23, false}}, {16, {21, 27, false}}},
         1, 0.1},
        {"a quiet room that waits for the display on any count",
         {{1, {5, 5.5, true}}, {2, {3, 6, true}}, {4, {2, 7, true}}, {8, {1.6, 8, true}}, {16, {1.5, 10, true}}},
         1, 0.08},
        {"a crowd that fits the display's time from four threads on",
         {{1, {40, 40, false}}, {2, {22, 42, false}}, {4, {13, 44, true}}, {8, {8, 46, true}}, {16, {6, 50, true}}},
         4, 0.05},
        // Threads that share cores: each count faster, each costing much more CPU.
        {"an idle machine whose threads share cores: the processors are free, all threads draw",
         {{1, {20, 20, false}}, {2, {11, 23, false}}, {4, {6.5, 28, false}}, {8, {4.4, 42, false}}, {16, {3.2, 60, false}}},
         16, 0.08, 0},
        {"the same with three other programs busy: free processors for eight, beyond that the CPU counts",
         {{1, {20, 20, false}}, {2, {11, 23, false}}, {4, {6.5, 28, false}}, {8, {4.4, 42, false}}, {16, {3.2, 60, false}}},
         8, 0.08, 3},
        {"twelve other programs busy, room for four more: not idle, so the CPU counts",
         {{1, {20, 20, false}}, {2, {11, 23, false}}, {4, {7.5, 31, false}}, {8, {5.5, 45, false}}, {16, {4.5, 62, false}}},
         2, 0.08, 12},
        {"the same with other programs keeping every processor busy: at most 1.2 times one thread's CPU",
         {{1, {20, 20, false}}, {2, {11, 23, false}}, {4, {6.5, 28, false}}, {8, {4.4, 42, false}}, {16, {3.2, 60, false}}},
         2, 0.08, 40},
        {"a busy machine whose counts up to four cost little: four, the dearest within 1.2 times one thread's CPU",
         {{1, {20, 20, false}}, {2, {10.5, 21, false}}, {4, {5.6, 22.5, false}}, {8, {3.2, 25, false}}, {16, {2.0, 30, false}}},
         4, 0.05, 12},
        {"free processors the host does not give: more threads are no faster",
         {{1, {20, 20, false}}, {2, {12, 22, false}}, {4, {12, 26, false}}, {8, {12.5, 30, false}}, {16, {13, 36, false}}},
         2, 0.08, 0},
        {"a quiet room on an idle machine still takes the fewest threads with time to spare",
         {{1, {5, 5.5, true}}, {2, {3, 6, true}}, {4, {2, 7, true}}, {8, {1.6, 8, true}}, {16, {1.5, 10, true}}},
         1, 0.08, 0},
    };
    for (const Case& c : cases) {
        for (int start : {16, 1}) {  // started with every thread, and forced down to one first
            ThreadCountChooser chooser(16);
            std::uint32_t seed = 12345;
            auto vary = [&](double v) {
                seed = seed * 1664525u + 1013904223u;
                return v * (1.0 + c.noise * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
            };
            // Forced down: a machine on which only one thread is worth it at first.
            const int firstFrames = start == 1 ? 1500 : 0;
            std::map<int, int> late;
            double lateWall = 0;  // the last 2000 frames' time, trials included
            for (int frame = 0; frame < firstFrames + 4000; ++frame) {
                const int n = chooser.Count();
                Cost cost = c.costs.at(n);
                if (frame < firstFrames && n > 1) cost.wall = c.costs.at(1).wall * 1.2;
                chooser.Frame(vary(cost.wall), vary(cost.cpu), cost.paced, c.others);
                if (frame >= firstFrames + 2000) ++late[n], lateWall += cost.wall;
            }
            EXPECT_GE(late[c.expected], 2000 * 9 / 10) << c.machine << " (from " << start << "): count " << c.expected
                                                      << " drew " << late[c.expected] << " of the last 2000 frames";
            // The trials cost the frames little: a few in a hundred, at the most.
            if (!c.costs.at(c.expected).paced) {
                EXPECT_LE(lateWall / 2000, c.costs.at(c.expected).wall * 1.04) << c.machine << " (from " << start << ")";
            }
        }
    }
}

// The first frames: on a machine busy besides, the count starts from one
// thread, so the climb to what the machine rewards costs no more CPU than one
// thread would; on an idle machine it starts from every thread.
TEST(DrawingThreadCount, StartsFromOneThreadOnABusyMachine) {
    // Each count's frame time and CPU time (ms) by count: 1, 2, 4, 8, 16.
    const std::map<int, Cost> costs = {{1, {20, 20, false}}, {2, {11, 23, false}}, {4, {7.5, 31, false}},
                                       {8, {5.5, 45, false}}, {16, {4.5, 62, false}}};
    struct Case {
        const char* machine;
        int others;
        int first;         // the count of the second frame
        double mostCpu;    // the first 130 frames' CPU, at most, over one thread's
    };
    const Case cases[] = {
        {"twelve other programs busy", 12, 1, 1.2},
        {"other programs keeping every processor busy", 40, 1, 1.2},
        {"an idle machine", 0, 16, 4.0},
        {"the load not known", -1, 16, 4.0},
    };
    for (const Case& c : cases) {
        ThreadCountChooser chooser(16);
        double cpu = 0;
        for (int frame = 0; frame < 130; ++frame) {
            const int n = frame == 0 ? 16 : chooser.Count();  // the first frame is drawn by every thread
            if (frame == 1) {
                EXPECT_EQ(n, c.first) << c.machine;
            }
            cpu += costs.at(n).cpu;
            chooser.Frame(costs.at(n).wall, costs.at(n).cpu, false, c.others);
        }
        EXPECT_LE(cpu / 130, c.mostCpu * costs.at(1).cpu) << c.machine;
    }
}

}  // namespace
