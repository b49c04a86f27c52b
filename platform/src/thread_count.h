#pragma once
// How many of the drawing threads draw a program's frames, chosen from the
// frames themselves: the machine may give the program fewer processors than
// it has (a shared host, other programs busy), and then more threads make a
// frame no faster and cost more CPU. Now and then a few frames are drawn with
// another count (half or twice as many, or one thread), between frames drawn
// with the chosen count before and after (so that a scene that changes
// meanwhile weighs on both alike), and the better count stays:
// - frames that wait for the display anyway (paced, with time to spare) are
//   drawn on the fewest threads that still leave time to spare;
// - else more threads stay only where they make frames faster by a margin
//   beyond the noise, and add to the CPU time no more than half what they
//   take off the frame's time (10% faster for at most 6% more CPU), unless
//   the machine is mostly idle besides and has a processor for each of them
//   that no other program asks for (the runnable threads of other programs,
//   counted at each frame's end, at most a quarter of the processors, and
//   with the higher count no more than the processors): then the CPU they
//   take is taken from no one, and being faster is enough. On a machine busy
//   besides (more such threads) a count also costs at most 1.2 times the CPU
//   of one thread, its cost over one thread's known from a trial of one
//   thread or through the counts between.
// Counts that lost are tried again later, less and less often while they
// lose; a trial whose first frames show it has clearly lost ends there.
// The first count is every thread, unless the first frame finds the machine
// busy besides (more runnable threads of other programs than a quarter of the
// processors): then one thread, and more only where they are worth their CPU,
// so that the frames of the climb cost no more than one thread's.

#include <algorithm>
#include <vector>

namespace plat::detail {

class ThreadCountChooser {
public:
    // Frames measured at a count before it is compared.
    static constexpr int kWindow = 8;
    // Frames a choice stands before the next trial, at first; doubled after each trial that changes nothing.
    static constexpr int kHold = 24, kMostHold = 768;

    explicit ThreadCountChooser(int most);
    // The count to draw the next frame with.
    int Count() const { return ladder_[phase_ == Phase::Trial ? trial_ : current_]; }
    // One frame drawn with Count() threads: the wall time of its work (ms),
    // the process's CPU time over the same frame (ms), whether its present
    // waited for the display's cadence, and the threads of other programs
    // that were runnable at its end (-1: not known).
    void Frame(double wallMs, double cpuMs, bool paced, int others = -1);

private:
    // The last frames drawn with one count.
    struct Window {
        std::vector<double> wall, cpu;
        std::vector<bool> paced;
        std::vector<int> others;
        void Clear() { wall.clear(), cpu.clear(), paced.clear(), others.clear(); }
        bool Full() const { return static_cast<int>(wall.size()) >= kWindow; }
        int Paced() const { return static_cast<int>(std::count(paced.begin(), paced.end(), true)); }
        void Add(double w, double c, bool p, int o) { wall.push_back(w), cpu.push_back(c), paced.push_back(p), others.push_back(o); }
        void DropFirst() {
            wall.erase(wall.begin()), cpu.erase(cpu.begin()), paced.erase(paced.begin()), others.erase(others.begin());
        }
        void Append(const Window& w) {
            wall.insert(wall.end(), w.wall.begin(), w.wall.end());
            cpu.insert(cpu.end(), w.cpu.begin(), w.cpu.end());
            paced.insert(paced.end(), w.paced.begin(), w.paced.end());
            others.insert(others.end(), w.others.begin(), w.others.end());
        }
    };
    // Whether count threads had processors no other program asked for over
    // the window's frames (most of them, and all known).
    bool Free(const Window& w, int count) const;
    // The median of a window's runnable threads of other programs; -1 when not all known.
    static int Others(const Window& w);
    // Whether that many other programs' runnable threads keep the machine busy besides.
    bool Busy(int others) const { return others > ladder_.back() / 4; }
    // Holding the chosen count; drawing with the count on trial; drawing with the chosen count again after it.
    enum class Phase { Hold, Trial, After };
    void StartTrial();
    void Decide();
    // The count on trial lost: back to the chosen count, tried again later.
    void Lost();

    std::vector<int> ladder_;  // the counts tried: 1, 2, 4, ... and the most (the processors)
    int current_ = 0;          // the chosen count's place in the ladder
    int trial_ = 0;            // the place of the count on trial
    int next_ = -1;            // the direction of the next trial among the neighbours
    int trials_ = 0;           // trials so far: every fourth tries one thread
    Phase phase_ = Phase::Hold;
    double overOne_ = 0.0;     // the chosen count's CPU a frame over one thread's (0: not known)
    bool started_ = false;     // the first frame seen (the machine's load at the start weighed)
    int settle_ = 0;           // frames to skip before measuring (the count just changed)
    int hold_ = kWindow, holdLength_ = kHold;
    Window before_, tried_, after_;
};

}  // namespace plat::detail
