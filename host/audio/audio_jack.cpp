// A JACK client of two output ports, TONEWRIGHT-voice:left and :right,
// connected to the server's first two playback ports; the server's
// real-time cycle pulls the samples straight into the port buffers.
#include "host/audio/audio_device.h"

#ifdef TW_HAVE_JACK
#include <jack/jack.h>
#endif

namespace tw {

#ifdef TW_HAVE_JACK
namespace {

// `open` has to succeed before `rate` or `run` is called, since both use the client without
// checking it. The client is closed in the destructor alone, also after an `open` that failed
// halfway.
class JackAudio : public AudioDevice {
  public:
    JackAudio(Pull pull, void* user) : pull_(pull), user_(user) {}
    ~JackAudio() override {
        if (!client_) return;
        if (active_) jack_deactivate(client_);
        jack_client_close(client_);
    }
    bool open(std::string& error) {
        jack_status_t status{};
        // Without this option the JACK library may start a server itself instead of failing.
        client_ = jack_client_open("TONEWRIGHT-voice", JackNoStartServer, &status);
        if (!client_) {
            error = "no JACK server is running";
            return false;
        }
        left_ = jack_port_register(client_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        right_ = jack_port_register(client_, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!left_ || !right_) {
            error = "JACK refused the output ports";
            return false;
        }
        // JACK takes a process callback only while the client is inactive, so it is set here,
        // before `run`. It keeps `this`: the object must stay where it is until the client is
        // closed.
        jack_set_process_callback(client_, &JackAudio::process, this);
        return true;
    }
    int rate() const override { return int(jack_get_sample_rate(client_)); }
    void run(bool on) override {
        if (on == active_) return;
        if (on) {
            // A refused activation leaves `active_` false, so the next `run(true)` tries again.
            active_ = jack_activate(client_) == 0;
            // JACK connects only an active client's ports and drops the connections on
            // deactivation, so they are made anew after each pause.
            if (active_) connect_playback();
        } else {
            jack_deactivate(client_);
            active_ = false;
        }
    }

  private:
    void connect_playback() {
        // Playback ports are inputs as JACK sees them: they take in what a client puts out.
        const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsPhysical | JackPortIsInput);
        if (!ports) return;
        if (ports[0]) jack_connect(client_, jack_port_name(left_), ports[0]);
        // With a single playback port, only the left side is heard.
        if (ports[0] && ports[1]) jack_connect(client_, jack_port_name(right_), ports[1]);
        jack_free(ports);
    }
    // The buffers are asked for in each cycle, as JACK may move them between cycles.
    static int process(jack_nframes_t n, void* self) {
        auto* a = static_cast<JackAudio*>(self);
        auto* l = static_cast<float*>(jack_port_get_buffer(a->left_, n));
        auto* r = static_cast<float*>(jack_port_get_buffer(a->right_, n));
        a->pull_(a->user_, l, r, int(n));
        return 0;
    }
    Pull pull_;
    void* user_;
    jack_client_t* client_ = nullptr;
    jack_port_t* left_ = nullptr;
    jack_port_t* right_ = nullptr;
    bool active_ = false;
};

} // namespace

std::unique_ptr<AudioDevice> open_jack_audio(AudioDevice::Pull pull, void* user,
                                             std::string& error) {
    auto a = std::make_unique<JackAudio>(pull, user);
    if (!a->open(error)) return nullptr;
    return a;
}
#else
std::unique_ptr<AudioDevice> open_jack_audio(AudioDevice::Pull, void*, std::string& error) {
    error = "this build has no JACK";
    return nullptr;
}
#endif

} // namespace tw
