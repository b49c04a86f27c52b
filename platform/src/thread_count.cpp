#include "thread_count.h"

namespace plat::detail {

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// A higher count must make frames this much faster to stay,
constexpr double kFaster = 1.05;
// (by this much when the CPU it takes is not weighed, the processors being free),
constexpr double kFreeFaster = 1.10;
// and may add at most this share of what it takes off the frame's time to the CPU time.
constexpr double kCpuForSpeed = 0.6;
// On a machine busy besides, a count may cost at most this many times the CPU of one thread.
constexpr double kBusyMostOverOne = 1.2;
// The share of a window's frames that waited for the display for the count to have time to spare.
constexpr double kSpare = 0.75;
// A trial whose first frames take this much longer than the chosen count's ends there.
constexpr std::size_t kFirstFrames = 3;
constexpr double kClearlySlower = 1.25, kFarSlower = 1.5;

}  // namespace

ThreadCountChooser::ThreadCountChooser(int most) {
    for (int n = 1; n < most; n *= 2) ladder_.push_back(n);
    ladder_.push_back(std::max(most, 1));
    current_ = static_cast<int>(ladder_.size()) - 1;
}

int ThreadCountChooser::Others(const Window& w) {
    if (w.others.empty() || std::count(w.others.begin(), w.others.end(), -1) > 0) return -1;
    std::vector<int> o = w.others;
    std::nth_element(o.begin(), o.begin() + static_cast<std::ptrdiff_t>(o.size() / 2), o.end());
    return o[o.size() / 2];
}

bool ThreadCountChooser::Free(const Window& w, int count) const {
    // A machine mostly idle besides, and room on it for all of the count.
    const int others = Others(w);
    return others >= 0 && !Busy(others) && others + count <= ladder_.back();
}

void ThreadCountChooser::Frame(double wallMs, double cpuMs, bool paced, int others) {
    if (!started_) {
        started_ = true;
        if (others >= 0 && Busy(others) && current_ != 0) {
            current_ = 0, next_ = 1;
            settle_ = 1;  // this frame was drawn with every thread
            return;
        }
    }
    if (settle_ > 0) {  // drawn partly with the count before
        --settle_;
        return;
    }
    switch (phase_) {
    case Phase::Hold:
        // The chosen count's last frames, the window before a trial.
        if (before_.Full()) before_.DropFirst();
        before_.Add(wallMs, cpuMs, paced, others);
        if (hold_ > 0) --hold_;
        if (hold_ == 0 && before_.Full() && ladder_.size() > 1) StartTrial();
        break;
    case Phase::Trial:
        tried_.Add(wallMs, cpuMs, paced, others);
        // A trial clearly lost from its first frames ends there: the frames it
        // would still draw would only cost the program. More threads have
        // lost when they are clearly slower; fewer when they are far slower
        // and the chosen count is worth its CPU by a wide margin or takes it
        // from no one (fewer that are slower may still win, on CPU time or
        // time to spare).
        if (tried_.wall.size() >= kFirstFrames) {
            const double slower = Median(tried_.wall) / std::max(Median(before_.wall), 1e-6);
            if (trial_ > current_ && slower > kClearlySlower) return Lost();
            const double dearer = Median(before_.cpu) / std::max(Median(tried_.cpu), 1e-6);
            const bool spare = before_.Paced() >= kSpare * static_cast<double>(before_.wall.size());
            if (trial_ < current_ && !spare && slower > kFarSlower &&
                (Free(before_, ladder_[current_]) || dearer - 1.0 <= kCpuForSpeed * (slower - 1.0) / 2))
                return Lost();
        }
        if (tried_.Full()) phase_ = Phase::After, settle_ = 1;
        break;
    case Phase::After:
        after_.Add(wallMs, cpuMs, paced, others);
        if (after_.Full()) Decide();
        break;
    }
}

void ThreadCountChooser::StartTrial() {
    const int last = static_cast<int>(ladder_.size()) - 1;
    // Every fourth trial measures one thread, the count that costs least, against the chosen.
    if (++trials_ % 4 == 0 && current_ > 1) {
        trial_ = 0;
    } else {
        int t = current_ + next_;
        if (t < 0 || t > last) next_ = -next_, t = current_ + next_;
        trial_ = t;
    }
    tried_.Clear();
    after_.Clear();
    phase_ = Phase::Trial;
    settle_ = 1;
}

void ThreadCountChooser::Decide() {
    // The chosen count's frames before and after the trial, together.
    Window chosen = before_;
    chosen.Append(after_);
    const bool trialLower = trial_ < current_;
    const Window& lo = trialLower ? tried_ : chosen;
    const Window& hi = trialLower ? chosen : tried_;
    const int lower = std::min(trial_, current_), higher = std::max(trial_, current_);
    // Time to spare at the lower count: it is enough.
    const bool spare = lo.Paced() >= kSpare * static_cast<double>(lo.wall.size());
    const double faster = Median(lo.wall) / std::max(Median(hi.wall), 1e-6);
    const double dearer = Median(hi.cpu) / std::max(Median(lo.cpu), 1e-6);
    // Each count's CPU over one thread's (0: not known): one thread's is 1, the
    // chosen count's is kept, a lower count on trial's follows from it.
    double loOverOne = overOne_;
    if (lower == 0) loOverOne = 1.0;
    else if (current_ != lower) loOverOne = dearer > 0.0 ? overOne_ / dearer : 0.0;
    const double hiOverOne = loOverOne * dearer;
    const int others = Others(hi);
    const bool tooDear = others >= 0 && Busy(others) && loOverOne > 0.0 && hiOverOne > kBusyMostOverOne;
    const bool worth = !spare && ((faster >= kFreeFaster && Free(hi, ladder_[higher])) ||
                                  (faster >= kFaster && dearer - 1.0 <= kCpuForSpeed * (faster - 1.0) && !tooDear));
    const int choice = worth ? higher : lower;
    overOne_ = choice == higher ? hiOverOne : loOverOne;
    if (choice != current_) {
        next_ = choice > current_ ? 1 : -1;  // the way that helped, once more
        current_ = choice;
        before_ = tried_;
        holdLength_ = kHold;
        settle_ = 1;  // the frames after were drawn with the other count
        tried_.Clear();
        after_.Clear();
        phase_ = Phase::Hold;
        hold_ = holdLength_;
        return;
    }
    before_ = after_;
    Lost();
}

void ThreadCountChooser::Lost() {
    next_ = -next_;
    holdLength_ = std::min(2 * holdLength_, kMostHold);
    if (phase_ == Phase::Trial) settle_ = 1;  // back to the chosen count
    tried_.Clear();
    after_.Clear();
    phase_ = Phase::Hold;
    hold_ = holdLength_;
}

}  // namespace plat::detail
