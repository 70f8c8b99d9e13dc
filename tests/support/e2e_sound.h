// What the voice tests hear and play on: the sound files a run leaves (SDL's
// file audio driver standing for the sound card, jack_rec's recordings) read
// back, and a pseudo-terminal standing for a MIDI keyboard's line.
#pragma once

#include <pty.h>
#include <sndfile.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace tw::test {

// The left side of what SDL's file audio driver wrote: the samples as the
// device takes them, float stereo.
inline std::vector<float> left_side(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<float> all;
    float pair[2];
    while (f.read(reinterpret_cast<char*>(pair), sizeof pair))
        all.push_back(pair[0]);
    return all;
}

// A sound file (WAV, FLAC ...) read whole through libsndfile.
struct Recording {
    bool read = false;
    std::string error; // libsndfile's word for why it could not be opened
    SF_INFO info{};
    std::vector<float> samples; // interleaved
};

inline Recording read_recording(const std::string& path) {
    Recording r;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
    if (!f) {
        r.error = sf_strerror(nullptr);
        return r;
    }
    r.samples.resize(std::size_t(r.info.frames) * std::size_t(r.info.channels));
    sf_readf_float(f, r.samples.data(), r.info.frames);
    sf_close(f);
    r.read = true;
    return r;
}

// A pseudo-terminal in raw mode, as a MIDI keyboard's line is: the test
// writes the keyboard's bytes to `master`, the program opens `name`. Both
// ends are closed with it.
class RawLine {
  public:
    RawLine() {
        char path[256] = {};
        if (openpty(&master, &slave_, path, nullptr, nullptr) != 0) return;
        name = path;
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
    }
    ~RawLine() {
        if (master >= 0) close(master);
        if (slave_ >= 0) close(slave_);
    }
    RawLine(const RawLine&) = delete;
    RawLine& operator=(const RawLine&) = delete;
    bool opened() const { return master >= 0; }

    int master = -1;
    std::string name; // the slave's path

  private:
    int slave_ = -1;
};

} // namespace tw::test
