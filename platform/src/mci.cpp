// The "cdaudio" MCI device over a folder of WAV tracks. Track files are mapped
// into memory when the device opens; a play command publishes a play plan (the
// track pieces to play, in order) that the audio thread follows, keeping its
// place in the plan's own atomics, so status queries never wait for the mixer.

#include "platform/mci.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "audio_output.h"
#include "platform/byteorder.h"
#include "platform/dsound.h"
#include "platform/files.h"

namespace {

constexpr int kMaxTracks = 99;
// "Frame" has two meanings here: CD frames in positions and answers, sample frames in Pcm and
// Piece. At 44100 Hz one CD frame spans 44100 / 75 = 588 sample frames.
constexpr std::uint32_t kFramesPerSecond = 75;  // CD frames (sectors) a second

// A track file mapped into memory.
struct Mapping {
    // MAP_FAILED, not null, marks "nothing mapped", so the destructor skips munmap after a failed
    // mmap. Share a Mapping through shared_ptr: a copy of the struct would unmap the same range
    // twice.
    void* base = MAP_FAILED;
    std::size_t size = 0;
    ~Mapping() {
        if (base != MAP_FAILED) munmap(base, size);
    }
};

// A default Track is a non-audio track; it stands for gaps in the numbering and for files that do
// not load or parse. pcm.bytes points into the mapping, so file has to live as long as pcm is
// used.
struct Track {
    bool audio = false;
    std::shared_ptr<Mapping> file;
    plat::audio::Pcm pcm{};
    std::uint32_t rate = 0;
    // Widened to 64 bits before multiplying, and a track without a rate counts as empty instead of
    // dividing by zero. 441000 sample frames at 44100 Hz give 750 CD frames, ten seconds.
    std::uint64_t cdFrames() const { return rate ? std::uint64_t(pcm.frames) * kFramesPerSecond / rate : 0; }
};

// One piece of a play: frames [first, first + pcm.frames) of a track.
struct Piece {
    int track;
    // pcm.bytes is already advanced by this many frames; Status adds it back to turn a place in
    // the piece into a place in the track.
    std::uint32_t first;
    plat::audio::Pcm pcm;
    std::uint32_t rate;
    std::shared_ptr<Mapping> file;  // keeps the bytes mapped while the mixer reads them
};

// Play fills pieces before publishing and nothing changes them afterwards, so the mixer and Status
// read them without a lock. Progress lives in the plan itself, so a new plan starts from zero
// whatever the old one had reached.
struct Plan {
    std::vector<Piece> pieces;
    std::atomic<std::size_t> piece{0};
    std::atomic<std::uint64_t> position{0};  // in the piece, 32.32 frames
    std::atomic<bool> done{false};
};

class CdPlayer final : public plat::audio::Source {
public:
    // Mixes one block of interleaved stereo. The shared_ptr loaded here keeps the plan and its
    // mapped tracks alive until the block ends, even if a command publishes another plan
    // meanwhile.
    void MixInto(float* mix, std::size_t frames) override {
        auto plan = plan_.load();
        if (!plan || plan->done.load()) return;
        std::size_t index = plan->piece.load();
        std::uint64_t pos = plan->position.load();
        while (frames > 0 && index < plan->pieces.size()) {
            const Piece& p = plan->pieces[index];
            std::uint64_t step = plat::audio::StepFor(p.rate, plat::kAudioOutputRate);
            // Output frames left in this piece, so a block can move on to the next.
            std::uint64_t span = static_cast<std::uint64_t>(p.pcm.frames) << 32;
            // Rounds up, to count the output frames that still start inside the piece: 4 source
            // frames at a step of 1.5 give 3 outputs, at 0, 1.5 and 3. The pos >= span test keeps
            // the unsigned subtraction from wrapping.
            std::uint64_t left = pos >= span ? 0 : (span - pos + step - 1) / step;
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, frames));
            bool ended = false;
            pos = plat::audio::MixPcm(p.pcm, pos, step, false, 1.0f, 1.0f, mix, n, &ended);
            mix += n * 2;
            frames -= n;
            // Also true when the piece ends exactly with the block, so the next block begins on
            // the next piece. Otherwise n took all remaining frames and the loop ends.
            if (n == left) {
                ++index;
                pos = 0;
            }
        }
        // Stored once a block, so a status query sees progress in block steps. After the last
        // piece, index equals pieces.size(), which Status has to clamp.
        plan->piece.store(index);
        plan->position.store(pos);
        if (index >= plan->pieces.size()) plan->done.store(true);
    }

    void Publish(std::shared_ptr<Plan> plan) { plan_.store(std::move(plan)); }
    std::shared_ptr<Plan> Current() const { return plan_.load(); }

private:
    plat::audio::SharedSlot<Plan> plan_;
};

// Guarded by g_lock. While open is true, player is set, and Play and Status use it without a null
// check.
struct Drive {
    bool open = false;
    std::vector<Track> tracks;  // index 0 = track 1
    std::shared_ptr<CdPlayer> player;
};

std::mutex g_lock;  // MCI commands may come from any thread
Drive g_drive;

// Reads a mapped WAV file's PCM format and data; data cut short by the end of
// the file plays what there is.
bool ParseTrack(const std::uint8_t* bytes, std::size_t size, Track* t) {
    // The RIFF size field at offset 4 is not read; the mapped size alone bounds the walk.
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    std::size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= size) {
        std::uint32_t chunk = plat::LoadU32(bytes + at + 4);
        const std::uint8_t* body = bytes + at + 8;
        std::size_t avail = size - at - 8;
        if (std::memcmp(bytes + at, "fmt ", 4) == 0 && chunk >= 16 && avail >= 16) {
            t->pcm.channels = plat::LoadU16(body + 2);
            t->rate = plat::LoadU32(body + 4);
            t->pcm.bits = plat::LoadU16(body + 14);
            // A data chunk counts only after an accepted format, so frameBytes below is 1, 2 or 4
            // and the division cannot be by zero.
            haveFormat = plat::LoadU16(body) == WAVE_FORMAT_PCM && (t->pcm.channels == 1 || t->pcm.channels == 2) &&
                         (t->pcm.bits == 8 || t->pcm.bits == 16) && t->rate >= DSBFREQUENCY_MIN &&
                         t->rate <= DSBFREQUENCY_MAX;
        } else if (std::memcmp(bytes + at, "data", 4) == 0 && haveFormat) {
            std::size_t frameBytes = t->pcm.channels * t->pcm.bits / 8u;
            t->pcm.bytes = body;
            // The division drops a partial last frame: 10 bytes of 16-bit stereo make 2 frames.
            // Zero frames still count as an audio track, which Play then skips.
            t->pcm.frames = static_cast<std::uint32_t>(std::min<std::size_t>(chunk, avail) / frameBytes);
            return true;
        }
        // Chunks are padded to an even length, so a 5-byte chunk moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + static_cast<std::size_t>(chunk) + (chunk & 1);
    }
    return false;
}

Track LoadTrack(const std::filesystem::path& path) {
    Track t;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return t;
    struct stat st{};
    auto map = std::make_shared<Mapping>();
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        map->size = static_cast<std::size_t>(st.st_size);
        // The mapping outlives the descriptor, which can therefore be closed right after this
        // whether or not mmap worked.
        map->base = mmap(nullptr, map->size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (map->base == MAP_FAILED) return t;
    if (ParseTrack(static_cast<const std::uint8_t*>(map->base), map->size, &t)) {
        t.audio = true;
        // Moving the shared_ptr does not move the mapping, so the pointer ParseTrack stored stays
        // valid. A rejected file is unmapped when map goes out of scope.
        t.file = std::move(map);
    }
    return t;
}

// The tracks of the virtual disc; empty when there is none.
std::vector<Track> ReadDisc() {
    std::vector<Track> tracks;
    std::string folder;
    if (!plat::ResolveGamePath("CDAUDIO", folder)) return tracks;
    std::error_code ec;
    // With ec, a folder that cannot be opened yields no entries instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        int number = 0;
        // Eleven characters are "track", two digits and ".wav", in any letter case.
        if (lower.size() != 11 || lower.compare(0, 5, "track") != 0 || lower.compare(7, 4, ".wav") != 0 ||
            !std::isdigit(static_cast<unsigned char>(lower[5])) || !std::isdigit(static_cast<unsigned char>(lower[6])))
            continue;
        number = (lower[5] - '0') * 10 + (lower[6] - '0');
        if (number < 1 || number > kMaxTracks) continue;
        // Directory order is unspecified, so the list grows to the highest number met. With only
        // track02.wav and track05.wav it has five entries, and 1, 3 and 4 stay non-audio.
        if (tracks.size() < static_cast<std::size_t>(number)) tracks.resize(number);
        tracks[number - 1] = LoadTrack(entry.path());
    }
    return tracks;
}

// Lower-cases each word, so commands, device name and keywords match in any letter case.
std::vector<std::string> Words(const char* command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string w; in >> w;) {
        std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return std::tolower(c); });
        words.push_back(w);
    }
    return words;
}

// Cuts the text to fit and always terminates it: "playing" with length 5 becomes "play". A cut
// answer or a missing buffer still returns 0, success.
MCIERROR Answer(LPSTR answer, UINT length, const std::string& text) {
    if (answer && length > 0) {
        std::size_t n = std::min<std::size_t>(text.size(), length - 1);
        std::memcpy(answer, text.data(), n);
        answer[n] = '\0';
    }
    return 0;
}

// Minutes, seconds and CD frames: 4580 becomes "01:01:05". Minutes above 99 simply take more
// digits.
std::string Msf(std::uint64_t cdFrames) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(cdFrames / kFramesPerSecond / 60),
                  static_cast<unsigned>(cdFrames / kFramesPerSecond % 60),
                  static_cast<unsigned>(cdFrames % kFramesPerSecond));
    return text;
}

// Digits only, no sign. The limit of nine keeps the value, at most 999999999, inside a 32-bit
// unsigned; out is untouched on failure.
bool ParseNumber(const std::string& text, unsigned* out) {
    if (text.empty() || text.size() > 9) return false;
    unsigned v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    *out = v;
    return true;
}

// A tmsf position "t[:m[:s[:f]]]" as a track and a CD frame inside it.
bool ParsePosition(const std::string& text, unsigned* track, std::uint64_t* cdFrame) {
    // Parts left out stay zero. "2:01:30:10" is track 2, CD frame 90 * 75 + 10 = 6760; seconds
    // above 59 or frames above 74 are accepted and carry over.
    unsigned parts[4] = {0, 0, 0, 0};
    std::size_t at = 0;
    for (int i = 0;; ++i) {
        std::size_t colon = text.find(':', at);
        // The i == 4 test comes first, so a fifth part fails before parts is indexed past its end.
        // An empty part, as in "2::5", fails in ParseNumber.
        if (i == 4 || !ParseNumber(text.substr(at, colon == std::string::npos ? colon : colon - at), &parts[i]))
            return false;
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    *track = parts[0];
    *cdFrame = (std::uint64_t(parts[1]) * 60 + parts[2]) * kFramesPerSecond + parts[3];
    return true;
}

bool HasDisc() {
    for (const Track& t : g_drive.tracks)
        if (t.audio) return true;
    return false;
}

// Called with g_lock held and the drive open. It publishes only after every check has passed, so a
// failed play leaves the current one running.
MCIERROR Play(const std::vector<std::string>& w) {
    if (!HasDisc()) return MCIERR_DEVICE_NOT_READY;
    // The default end is one past the last track. Without "from", play starts at track 1 and fails
    // with MCIERR_HARDWARE if that is not audio.
    unsigned fromTrack = 1, toTrack = static_cast<unsigned>(g_drive.tracks.size()) + 1;
    std::uint64_t fromFrame = 0, toFrame = 0;
    for (std::size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "wait" || w[i] == "notify") continue;
        if (i + 1 >= w.size()) return MCIERR_MISSING_PARAMETER;
        if (w[i] == "from") {
            if (!ParsePosition(w[++i], &fromTrack, &fromFrame)) return MCIERR_BAD_INTEGER;
        } else if (w[i] == "to") {
            if (!ParsePosition(w[++i], &toTrack, &toFrame)) return MCIERR_BAD_INTEGER;
        } else {
            return MCIERR_UNRECOGNIZED_KEYWORD;
        }
    }
    const unsigned count = static_cast<unsigned>(g_drive.tracks.size());
    if (fromTrack < 1 || fromTrack > count || toTrack < 1 || toTrack > count + 1 ||
        (toTrack == count + 1 && toFrame != 0))
        return MCIERR_OUTOFRANGE;
    if (!g_drive.tracks[fromTrack - 1].audio) return MCIERR_HARDWARE;  // a data track does not play

    auto plan = std::make_shared<Plan>();
    // The end is exclusive: "from 2 to 4" plays tracks 2 and 3, while "to 4:00:10" adds the first
    // ten seconds of track 4.
    for (unsigned t = fromTrack; t <= count && (t < toTrack || (t == toTrack && toFrame > 0)); ++t) {
        const Track& track = g_drive.tracks[t - 1];
        if (!track.audio) continue;
        std::uint64_t first = t == fromTrack ? fromFrame * track.rate / kFramesPerSecond : 0;
        std::uint64_t end = t == toTrack ? toFrame * track.rate / kFramesPerSecond : track.pcm.frames;
        end = std::min<std::uint64_t>(end, track.pcm.frames);
        // A start past the end of its track drops that track, and play begins with the next one in
        // range.
        if (first >= end) continue;
        Piece p{static_cast<int>(t), static_cast<std::uint32_t>(first), track.pcm, track.rate, track.file};
        std::size_t frameBytes = track.pcm.channels * track.pcm.bits / 8u;
        p.pcm.bytes += first * frameBytes;
        p.pcm.frames = static_cast<std::uint32_t>(end - first);
        plan->pieces.push_back(p);
    }
    // Status subtracts one from pieces.size(), so an empty plan must never be published. A "to"
    // before "from" ends here.
    if (plan->pieces.empty()) return MCIERR_OUTOFRANGE;
    g_drive.player->Publish(std::move(plan));
    return 0;
}

MCIERROR Status(const std::vector<std::string>& w, LPSTR answer, UINT length) {
    // Matches the words after the device name as a prefix; extra words do not prevent a match, so
    // plain "length" also checks the word count.
    auto is = [&](std::initializer_list<const char*> words) {
        if (w.size() < 2 + words.size()) return false;
        std::size_t i = 2;
        for (const char* word : words)
            if (w[i++] != word) return false;
        return true;
    };
    auto plan = g_drive.player->Current();
    bool playing = plan && !plan->done.load();
    // Mode, media present and time format are answered even without a disc; the queries further
    // down need one.
    if (is({"mode"})) return Answer(answer, length, !HasDisc() ? "not ready" : playing ? "playing" : "stopped");
    if (is({"media", "present"})) return Answer(answer, length, HasDisc() ? "true" : "false");
    if (is({"time", "format"})) return Answer(answer, length, "tmsf");
    if (!HasDisc()) return MCIERR_DEVICE_NOT_READY;
    const unsigned count = static_cast<unsigned>(g_drive.tracks.size());
    if (is({"number", "of", "tracks"})) return Answer(answer, length, std::to_string(count));

    unsigned track = 0;
    // track stays 0 unless the command ends in "track N", and the queries below that need a number
    // test for that.
    if (w.size() >= 5 && w[w.size() - 2] == "track") {
        if (!ParseNumber(w.back(), &track)) return MCIERR_BAD_INTEGER;
        if (track < 1 || track > count) return MCIERR_OUTOFRANGE;
    }
    if (is({"type", "track"}) && track)
        return Answer(answer, length, g_drive.tracks[track - 1].audio ? "audio" : "other");
    if (is({"length", "track"}) && track) return Answer(answer, length, Msf(g_drive.tracks[track - 1].cdFrames()));
    if (is({"length"}) && w.size() == 3) {
        std::uint64_t total = 0;
        for (const Track& t : g_drive.tracks) total += t.cdFrames();
        return Answer(answer, length, Msf(total));
    }
    if (is({"position"}) || is({"current", "track"})) {
        // When nothing plays, the position is the start of track 1, "01:00:00:00".
        unsigned at = 1;
        std::uint64_t cdFrame = 0;
        if (playing) {
            // The mixer may finish the plan after done was read above, leaving piece one past the
            // end; the last piece is used then.
            std::size_t index = std::min(plan->piece.load(), plan->pieces.size() - 1);
            const Piece& p = plan->pieces[index];
            at = static_cast<unsigned>(p.track);
            // The shift drops the fraction. At 44100 Hz, first 88200 plus 44100 played is 132300,
            // or 225 CD frames: "00:03:00".
            std::uint64_t frame = p.first + (plan->position.load() >> 32);
            cdFrame = frame * kFramesPerSecond / p.rate;
        }
        if (is({"current", "track"})) return Answer(answer, length, std::to_string(at));
        char text[40];
        std::snprintf(text, sizeof text, "%02u:%s", at, Msf(cdFrame).c_str());
        return Answer(answer, length, text);
    }
    return MCIERR_UNRECOGNIZED_KEYWORD;
}

// Takes the player out of the audio output before dropping the tracks. A plan still held elsewhere
// keeps its mappings through its pieces.
void CloseDrive() {
    if (!g_drive.open) return;
    plat::audio::RemoveSource(g_drive.player.get());
    g_drive = Drive{};
}

}  // namespace

MCIERROR mciSendStringA(LPCSTR command, LPSTR answer, UINT length, HWND) {
    // Cleared before any check, so a failed command leaves an empty answer rather than old text.
    if (answer && length > 0) answer[0] = '\0';
    if (!command) return MCIERR_MISSING_PARAMETER;
    std::vector<std::string> w = Words(command);
    if (w.empty()) return MCIERR_UNRECOGNIZED_COMMAND;
    if (w.size() < 2) return MCIERR_MISSING_PARAMETER;
    if (w[1] != "cdaudio") return MCIERR_INVALID_DEVICE_NAME;

    std::lock_guard lock(g_lock);
    const std::string& verb = w[0];
    if (verb == "open") {
        for (std::size_t i = 2; i < w.size(); ++i)
            if (w[i] != "wait" && w[i] != "shareable") return MCIERR_UNRECOGNIZED_KEYWORD;
        // Opening again succeeds without rereading the folder; changed track files show up after a
        // close and a new open.
        if (g_drive.open) return 0;
        auto player = std::make_shared<CdPlayer>();
        // Registered before the tracks are read; without a plan the player adds nothing to the
        // mix. On failure the drive stays closed.
        if (!plat::audio::AddSource(player)) return MCIERR_CANNOT_LOAD_DRIVER;
        g_drive.open = true;
        g_drive.player = std::move(player);
        g_drive.tracks = ReadDisc();
        return 0;
    }
    if (!g_drive.open) return MCIERR_INVALID_DEVICE_NAME;
    if (verb == "close") {
        CloseDrive();
        return 0;
    }
    if (verb == "stop") {
        // A null plan means stopped. The place reached is not kept, so a later play without "from"
        // starts at track 1.
        g_drive.player->Publish(nullptr);
        return 0;
    }
    if (verb == "play") return Play(w);
    if (verb == "status") return Status(w, answer, length);
    if (verb == "set") {
        if (w.size() == 5 && w[2] == "time" && w[3] == "format") return w[4] == "tmsf" ? 0 : MCIERR_BAD_TIME_FORMAT;
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    return MCIERR_UNRECOGNIZED_COMMAND;
}

BOOL mciGetErrorStringA(MCIERROR error, LPSTR buffer, UINT length) {
    static const struct { MCIERROR code; const char* text; } kTexts[] = {
        {MCIERR_UNRECOGNIZED_KEYWORD, "The command has a word the device does not know."},
        {MCIERR_UNRECOGNIZED_COMMAND, "Unknown command."},
        {MCIERR_HARDWARE, "The device cannot do that (a data track does not play)."},
        {MCIERR_INVALID_DEVICE_NAME, "The device is not open or not known."},
        {MCIERR_CANNOT_LOAD_DRIVER, "There is no sound device."},
        {MCIERR_BAD_INTEGER, "A number or position is not valid."},
        {MCIERR_DEVICE_NOT_READY, "There is no disc in the drive."},
        {MCIERR_OUTOFRANGE, "The position is outside the disc."},
        {MCIERR_MISSING_PARAMETER, "A parameter is missing."},
        {MCIERR_BAD_TIME_FORMAT, "Only the time format tmsf is known."},
    };
    // An unlisted code returns FALSE and leaves the buffer untouched; a listed text is cut to fit
    // by Answer.
    for (const auto& t : kTexts) {
        if (t.code != error) continue;
        Answer(buffer, length, t.text);
        return TRUE;
    }
    return FALSE;
}
