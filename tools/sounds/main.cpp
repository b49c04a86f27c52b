// soundgen FOLDER
// Synthesises the game's sounds as 16-bit mono WAV files below FOLDER, named as
// the game looks them up in the SONIDO pack: the menu, typing and interface
// sounds in SONIDO\SONIDOS\ and two samples of every combat sound set in SONIDO\.
// Every sound is made from a few sine and noise envelopes; the output is the
// same on every run.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "env_writer.h"
#include "platform/byteorder.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// One sound: a tone gliding from one pitch to another, mixed with noise, under
// an attack and an exponential decay.
struct Voice {
    double seconds;
    double startHz, endHz;  // 0: no tone
    double noise;           // share of noise, 0..1
    // The amplitude falls as exp(-decay * t): 60 leaves about 5% after 0.05 s, while 0.1 still
    // leaves about 67% after 4 s.
    double decay;           // per second
    double level;           // peak, 0..1
};

// Computes the samples one by one with the seed as the only random source, so the same voice and
// seed give the same samples. A fraction of a sample is cut off: 0.05 s is 1102.5 samples and
// gives 1102.
std::vector<std::int16_t> Render(const Voice& v, std::uint32_t seed) {
    const int n = static_cast<int>(v.seconds * kRate);
    std::vector<std::int16_t> out(static_cast<std::size_t>(n));
    double phase = 0, smooth = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = v.startHz + (v.endHz - v.startHz) * t / v.seconds;
        // Summing the phase step by step keeps the wave continuous while the pitch glides; sin(2 *
        // kPi * hz * t) would move the pitch twice as far as asked.
        phase += 2 * kPi * hz / kRate;
        seed = seed * 1103515245u + 12345u;
        // Fifteen bits of the generator, 0 to 32767, map to -1 up to just under 1. The low bits
        // are left out because they repeat after short periods.
        const double white = static_cast<double>((seed >> 16) & 0x7FFF) / 16384.0 - 1.0;
        smooth += (white - smooth) * 0.35;  // a softer noise
        // The attack climbs linearly from 0 to full in 2.5 ms, about 55 samples, which avoids a
        // click at the start.
        const double envelope = std::min(1.0, t * 400.0) * std::exp(-v.decay * t);
        // The shares add up to at most 1 while noise is within 0..1, so with level up to 1 the
        // sample fits 16 bits. Without a tone the noise keeps its own share.
        const double s = (v.startHz > 0 ? (1 - v.noise) * std::sin(phase) : 0) + v.noise * smooth;
        out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(32767 * v.level * envelope * s));
    }
    return out;
}

using plat::AppendU16;
using plat::AppendU32;

bool WriteWave(const std::filesystem::path& path, const std::vector<std::int16_t>& samples) {
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    std::string b = "RIFF";
    // The RIFF size counts everything after itself: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the
    // data chunk's header, then the samples.
    AppendU32(b, 36 + data);
    b += "WAVEfmt ";
    AppendU32(b, 16);
    AppendU16(b, 1);  // PCM
    AppendU16(b, 1);  // mono
    AppendU32(b, kRate);
    AppendU32(b, kRate * 2);
    AppendU16(b, 2);
    AppendU16(b, 16);
    b += "data";
    AppendU32(b, data);
    for (std::int16_t s : samples) AppendU16(b, static_cast<std::uint16_t>(s));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << b;
    return static_cast<bool>(out);
}

struct Sound {
    const char* name;  // below the output folder
    Voice voice;
};

// A row's position sets its noise seed, as main counts the seed up by one per sound. Adding or
// moving a row changes the noise of the sounds after it, the combat and ambient ones included.
const Sound kSounds[] = {
    {"SONIDO/SONIDOS/encima.wav", {0.05, 1400, 1600, 0.0, 60, 0.3}},
    {"SONIDO/SONIDOS/pulsado.wav", {0.08, 900, 500, 0.3, 50, 0.5}},
    {"SONIDO/SONIDOS/paso01.wav", {0.12, 90, 60, 0.7, 35, 0.5}},
    {"SONIDO/SONIDOS/AbrirNormal01.wav", {0.5, 220, 330, 0.4, 6, 0.4}},
    {"SONIDO/SONIDOS/CerrarNormal01.wav", {0.3, 140, 90, 0.6, 14, 0.6}},
    {"SONIDO/SONIDOS/AbrirReja01.wav", {0.6, 700, 900, 0.3, 5, 0.3}},
    {"SONIDO/SONIDOS/CerrarReja01.wav", {0.4, 600, 400, 0.4, 10, 0.5}},
    {"SONIDO/SONIDOS/AbrirDoble01.wav", {0.7, 180, 260, 0.4, 4, 0.4}},
    {"SONIDO/SONIDOS/CerrarDoble01.wav", {0.4, 110, 70, 0.6, 9, 0.6}},
    {"SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR01.WAV", {0.03, 2500, 2000, 0.8, 120, 0.3}},
    {"SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR02.WAV", {0.03, 2200, 1800, 0.8, 120, 0.3}},
    {"SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR03.WAV", {0.03, 2800, 2300, 0.8, 120, 0.3}},
    {"SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR04.WAV", {0.25, 1000, 1000, 0.1, 8, 0.3}},
    {"SONIDO/SONIDOS/FX/RUIDOS/RUIDO02.WAV", {0.08, 300, 200, 0.9, 40, 0.3}},
    {"SONIDO/SONIDOS/FX/MAKESCRIBIR/RODIESCRIBIR01.WAV", {0.05, 1800, 1500, 0.7, 80, 0.3}},
    {"SONIDO/SONIDOS/FX/MAKESCRIBIR/RODIESCRIBIR02.WAV", {0.05, 1600, 1300, 0.7, 80, 0.3}},
    {"SONIDO/SONIDOS/FX/MAKESCRIBIR/RODIESCRIBIR03.WAV", {0.05, 2000, 1700, 0.7, 80, 0.3}},
    {"SONIDO/SONIDOS/FX/TIMBRES/CAMPANA01.wav", {1.2, 880, 880, 0.0, 3, 0.4}},
    {"SONIDO/SONIDOS/FX/RUIDOS/RUIDO34.wav", {0.4, 0, 0, 1.0, 8, 0.3}},
};

// The combat sound sets: two samples each, the second a little lower.
const char* const kCombatSets[] = {"PUNCH", "BLUNT", "SLASH", "ELECTRIC", "FIRE", "SHOTGUN", "UZI",
                                   "MISS", "FIREMISS", "OUTOFAMMO", "BREAK", "GOODBUFF", "BADBUFF", "CRITICAL",
                                   "DOUBLEATTACK", "STRIKEBACK", "SUDDENHIT", "STUNNED", "BLEEDINGWOUND"};

// Ambient environments: a few long, soft samples in SONIDO/SONIDOS/AMBIENTE/
// and one ENV file for the fall-back, each sample room and the combat arenas.
const Sound kAmbientSounds[] = {
    {"SONIDO/SONIDOS/AMBIENTE/viento.wav", {4.0, 0, 0, 1.0, 0.1, 0.25}},
    {"SONIDO/SONIDOS/AMBIENTE/goteo.wav", {0.3, 1800, 900, 0.2, 14, 0.3}},
    {"SONIDO/SONIDOS/AMBIENTE/zumbido.wav", {4.0, 110, 110, 0.1, 0.05, 0.2}},
    {"SONIDO/SONIDOS/AMBIENTE/murmullo.wav", {4.0, 240, 200, 0.7, 0.1, 0.2}},
};

// volume is the upper end of the range and the lower end is 10 below it: 70 gives 60 to 70, so a
// value under 10 would make the minimum negative. Equal ends fix both fades at fadeMs.
envfile::Channel Loop(const char* name, int volume, int fadeMs) {
    envfile::Channel c;
    c.name = name;
    c.duration[0] = 8000, c.duration[1] = 16000;
    c.delay[0] = 0, c.delay[1] = 500;
    c.volume[0] = volume - 10, c.volume[1] = volume;
    c.frequency[0] = 95, c.frequency[1] = 105;
    c.fadeIn[0] = c.fadeIn[1] = fadeMs;
    c.fadeOut[0] = c.fadeOut[1] = fadeMs;
    c.volumeSwing[0] = 5, c.volumeSwing[1] = 15;
    c.volumeSwingSpeed = 9;
    return c;
}
envfile::Channel Drops() {
    envfile::Channel c;
    c.name = "AMBIENTE\\goteo.wav";
    c.delay[0] = 800, c.delay[1] = 4000;  // duration 0: once a cycle
    c.volume[0] = 60, c.volume[1] = 85;
    c.frequency[0] = 80, c.frequency[1] = 120;
    return c;
}

// File adds the closing empty record by default, so two channels take 4 + 3 * 328 = 988 bytes.
bool WriteEnv(const std::filesystem::path& path, const std::vector<envfile::Channel>& channels) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << envfile::File(channels);
    return static_cast<bool>(out);
}

// Takes the seed by value and goes on from main's count. Returns the number of files written, or
// -1 at the first failure, which leaves the earlier files in place.
int WriteAmbients(const std::filesystem::path& folder, std::uint32_t seed) {
    int written = 0;
    for (const Sound& s : kAmbientSounds) {
        if (!WriteWave(folder / s.name, Render(s.voice, seed++))) return -1;
        ++written;
    }
    const std::filesystem::path env = folder / "SONIDO" / "AMBIENTES";
    // The sample names below must match those in kAmbientSounds, with backslashes and without the
    // leading SONIDO/SONIDOS/; nothing here checks that they do.
    const struct {
        const char* file;
        std::vector<envfile::Channel> channels;
    } kEnvs[] = {
        {"DEFAULT.ENV", {Loop("AMBIENTE\\viento.wav", 70, 1500)}},
        {"CELDA_A.ENV", {Loop("AMBIENTE\\zumbido.wav", 80, 1000), Drops()}},
        {"PASILLO.ENV", {Loop("AMBIENTE\\viento.wav", 85, 800), Loop("AMBIENTE\\murmullo.wav", 60, 2000)}},
        {"Combate.ENV", {Loop("AMBIENTE\\murmullo.wav", 90, 500)}},
    };
    for (const auto& e : kEnvs) {
        if (!WriteEnv(env / e.file, e.channels)) return -1;
        ++written;
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::uint32_t seed = 1;
    int written = 0;
    for (const Sound& s : kSounds) {
        if (!WriteWave(folder / s.name, Render(s.voice, seed++))) return 1;
        ++written;
    }
    int set = 0;
    for (const char* name : kCombatSets) {
        for (int n = 1; n <= 2; ++n) {
            // The pitch drops 30 Hz from the first sample to the second and rises 40 Hz a set:
            // PUNCH, set 0, starts at 170 and 140, BLEEDINGWOUND, set 18, at 890 and 860. The
            // noise share grows with the set too and reaches 1 at set 25, the last that keeps it
            // in range.
            const double hz = 200.0 + 40.0 * set - 30.0 * n;
            const Voice v{0.25, hz, hz * 0.6, 0.5 + 0.02 * set, 12, 0.5};
            if (!WriteWave(folder / "SONIDO" / (std::string(name) + std::to_string(n) + ".wav"), Render(v, seed++)))
                return 1;
            ++written;
        }
        ++set;
    }
    // Ambient environments.
    const int ambients = WriteAmbients(folder, seed);
    if (ambients < 0) return 1;
    written += ambients;
    std::printf("soundgen: %d files\n", written);
    return 0;
}
