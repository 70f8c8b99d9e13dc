/*
 * Plays a panel and its notes through a synth on an audio device that runs only while there is
 * something to hear. hand() puts an event into its producer's ring, and pull(), on the output's
 * thread, empties both rings before it renders. A note-on goes through start(), which opens or
 * resumes the device; the watcher thread pauses it once pull() has marked it idle. Changes made
 * meanwhile stay in panel_, which start() gives to the synth. Where both mutexes are held,
 * open_mutex_ is taken before watch_mutex_.
 */
#include "host/audio/voice_output.h"

#include "host/monotonic.h"

#include <cstring>
#include <sstream>

namespace tw {

AudioKind audio_kind(const std::string& word, bool midi_on_jack) {
    if (word == "none") return AudioKind::none;
    if (word == "jack") return AudioKind::jack;
    if (word == "sdl") return AudioKind::sdl;
    return midi_on_jack ? AudioKind::jack : AudioKind::sdl;
}

VoiceOutput::VoiceOutput(AudioKind kind, std::function<void(const std::string&)> tell)
    : kind_(kind), tell_(std::move(tell)) {
    keyboard_.out = this;
}

VoiceOutput::~VoiceOutput() {
    {
        std::lock_guard<std::mutex> lock(watch_mutex_);
        stop_ = true;
    }
    watch_cv_.notify_one();
    if (watcher_.joinable()) watcher_.join();
    // Reset by hand because members are destroyed in reverse order: synth_, declared after
    // device_, would otherwise go while the pull may still render from it.
    device_.reset(); // stops the pull before the voice goes
}

bool VoiceOutput::start() {
    if (running_.load()) return true;
    std::lock_guard<std::mutex> lock(open_mutex_);
    if (running_.load()) return true;
    if (kind_ == AudioKind::none || failed_) return false;
    if (!device_) {
        std::string error;
        device_ = kind_ == AudioKind::jack ? open_jack_audio(&VoiceOutput::pull, this, error)
                                           : open_sdl_audio(&VoiceOutput::pull, this, error);
        if (!device_) {
            // Makes this the only attempt: later note-ons return above without trying or telling
            // again.
            failed_ = true;
            if (kind_ == AudioKind::sdl && std::this_thread::get_id() != home_) leave_sdl_thread();
            if (tell_) tell_("no audio device (" + error + "): the simulation is silent");
            return false;
        }
        if (std::this_thread::get_id() != home_) device_->leave_thread();
        synth_ = std::make_unique<voice::Synth>(double(device_->rate()));
    }
    // The pull is not running: the voice takes the panel as it now stands,
    // which holds every change made while it was paused.
    synth_->set_patch(panel_);
    // An idle mark left from the silence before the pause would let the watcher pause the device
    // again at once.
    idle_.store(false);
    device_->run(true);
    if (std::this_thread::get_id() != home_) device_->leave_thread();
    {
        std::lock_guard<std::mutex> w(watch_mutex_);
        // Set under watch_mutex_ so that it cannot fall between the watcher's look at running_ and
        // its wait, where the notify would be lost.
        running_.store(true);
    }
    watch_cv_.notify_one();
    if (!watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
    return true;
}

void VoiceOutput::hand(Ring& ring, const VoiceEvent& e, bool from_keyboard) {
    (void)from_keyboard;
    // Cleared before start() can set running_, so that quiet() does not report the last silence
    // while the note is on its way.
    if (e.kind == VoiceEvent::NOTE_ON) quiet_.store(false);
    if (e.kind == VoiceEvent::NOTE_ON && !start()) return;
    if (!running_.load()) return; // a paused device's voice is silent: the panel is kept
    // A full ring drops the event. After a lost parameter of the simulation, the next parameter()
    // sends the whole panel: if a change of index 3 is lost and index 5 changes next, one PATCH
    // carries both.
    if (!ring.push(e) && !from_keyboard && e.kind == VoiceEvent::PARAMETER) resync_.store(true);
    if (e.kind == VoiceEvent::NOTE_ON) idle_.store(false);
}

void VoiceOutput::patch(const std::uint8_t* body) {
    {
        std::lock_guard<std::mutex> lock(open_mutex_);
        std::memcpy(panel_, body, SOUND_PATCH_BYTES);
    }
    VoiceEvent e;
    e.kind = VoiceEvent::PATCH;
    std::memcpy(e.body, body, SOUND_PATCH_BYTES);
    hand(from_sim_, e, false);
}

void VoiceOutput::parameter(int index, std::uint8_t value) {
    if (index < 0 || index >= SOUND_PATCH_BYTES) return;
    VoiceEvent e;
    {
        std::lock_guard<std::mutex> lock(open_mutex_);
        panel_[index] = value;
        if (resync_.exchange(false)) {
            e.kind = VoiceEvent::PATCH;
            std::memcpy(e.body, panel_, SOUND_PATCH_BYTES);
            // Handed over with open_mutex_ held: a PATCH does not reach start(), which would lock
            // the same mutex again.
            hand(from_sim_, e, false);
            return;
        }
    }
    e.kind = VoiceEvent::PARAMETER;
    e.a = std::uint8_t(index);
    e.b = value;
    e.at_ns = monotonic_ns();
    hand(from_sim_, e, false);
}

namespace {
VoiceEvent note_event(VoiceEvent::Kind kind, int note = 0, int velocity = 0) {
    VoiceEvent e;
    e.kind = kind;
    e.a = std::uint8_t(note & 0x7F);
    e.b = std::uint8_t(velocity & 0x7F);
    e.at_ns = monotonic_ns();
    return e;
}
} // namespace

void VoiceOutput::note_on(int note, int velocity) {
    hand(from_sim_, note_event(VoiceEvent::NOTE_ON, note, velocity), false);
}
void VoiceOutput::note_off(int note) {
    hand(from_sim_, note_event(VoiceEvent::NOTE_OFF, note), false);
}
void VoiceOutput::all_notes_off() {
    hand(from_sim_, note_event(VoiceEvent::ALL_OFF), false);
}

void VoiceOutput::Keyboard::note_on(int note, int velocity) {
    // The keyboard has its own ring, since SpscRing allows one producer thread and the
    // simulation's thread writes the other.
    out->hand(out->from_keyboard_, note_event(VoiceEvent::NOTE_ON, note, velocity), true);
}
void VoiceOutput::Keyboard::note_off(int note) {
    out->hand(out->from_keyboard_, note_event(VoiceEvent::NOTE_OFF, note), true);
}
void VoiceOutput::Keyboard::all_notes_off() {
    out->hand(out->from_keyboard_, note_event(VoiceEvent::ALL_OFF), true);
}

// On the output's thread: no lock, no allocation.
void VoiceOutput::take(Ring& ring, std::int64_t pull_ns) {
    VoiceEvent e;
    while (ring.pop(e)) {
        switch (e.kind) {
        case VoiceEvent::PATCH:
            synth_->set_patch(e.body);
            break;
        case VoiceEvent::PARAMETER:
            synth_->set_parameter(e.a, e.b);
            traced(e, pull_ns);
            break;
        case VoiceEvent::NOTE_ON:
            synth_->note_on(e.a, e.b);
            traced(e, pull_ns);
            break;
        case VoiceEvent::NOTE_OFF:
            synth_->note_off(e.a);
            break;
        case VoiceEvent::ALL_OFF:
            synth_->all_notes_off();
            break;
        }
        // Each event starts the silence count again, so the pause is measured from the last one.
        silent_frames_ = 0;
    }
}

void VoiceOutput::traced(const VoiceEvent& e, std::int64_t pull_ns) {
    const std::size_t k = traced_.load(std::memory_order_relaxed);
    if (k >= AUDIO_TRACE_NOTES) return;
    trace_[k] = {e.at_ns, pull_ns, frames_, std::uint8_t(e.kind), e.a, e.b};
    // Published after the entry is written; the release pairs with the acquire in trace(), which
    // reads only entries below the count.
    traced_.store(k + 1, std::memory_order_release);
}

void VoiceOutput::pull(void* self, float* left, float* right, int frames) {
    auto* v = static_cast<VoiceOutput*>(self);
    const std::int64_t now = monotonic_ns();
    // Events are taken before rendering, so what arrives during render() sounds from the next
    // buffer on.
    v->take(v->from_sim_, now);
    v->take(v->from_keyboard_, now);
    v->synth_->render(left, right, frames);
    v->frames_ += frames;
    const bool silent = v->synth_->silent();
    if (!v->from_sim_.empty() || !v->from_keyboard_.empty()) return; // handed over meanwhile
    v->quiet_.store(silent);
    if (!silent) {
        v->silent_frames_ = 0;
        return;
    }
    v->silent_frames_ += frames;
    // Multiplied out instead of divided: at 48,000 frames a second the mark is set after 96,000
    // silent frames.
    if (v->silent_frames_ * 1'000'000 >= AUDIO_IDLE_PAUSE_US * v->synth_->sample_rate())
        v->idle_.store(true);
}

// Pauses a device whose pull has been silent long enough, with nothing
// handed over since (a note-on clears the mark before it is handed over).
// While paused it sleeps until the next start.
void VoiceOutput::watch() {
    constexpr auto LOOK = std::chrono::microseconds(AUDIO_IDLE_PAUSE_US / 4);
    std::unique_lock<std::mutex> lock(watch_mutex_);
    while (!stop_) {
        if (!running_.load()) {
            watch_cv_.wait(lock);
            continue;
        }
        watch_cv_.wait_for(lock, LOOK);
        if (stop_ || !idle_.load() || !from_sim_.empty() || !from_keyboard_.empty()) continue;
        lock.unlock(); // the producers take open_mutex_ first, then this one
        {
            std::lock_guard<std::mutex> open(open_mutex_);
            // Asked again under open_mutex_, as a note may have come while neither lock was held.
            if (idle_.load() && running_.load()) {
                device_->run(false);
                device_->leave_thread();
                running_.store(false);
            }
        }
        lock.lock();
    }
}

std::string VoiceOutput::trace() const {
    std::ostringstream out;
    const std::size_t n = traced_.load(std::memory_order_acquire);
    for (std::size_t k = 0; k < n; ++k) {
        const Traced& t = trace_[k];
        // take() traces only note-ons and parameters, so another kind here is a parameter with its
        // index and value.
        if (t.kind == VoiceEvent::NOTE_ON)
            out << "audio: note handed ";
        else
            out << "audio: change " << int(t.a) << " to " << int(t.b) << " handed ";
        out << t.handed << " ns, pulled " << t.pulled << " ns, frame " << t.frame << "\n";
    }
    return out.str();
}

} // namespace tw
