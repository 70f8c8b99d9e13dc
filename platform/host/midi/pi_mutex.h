// A mutex whose holder takes on the priority of a real-time thread that
// waits for it (priority inheritance). RtMidi calls its input callback on
// the MIDI system's own thread, of real-time priority on some systems
// (CoreMIDI's), and the editor's thread takes the bytes under the same lock:
// any other program may hold the editor's thread up while it holds the lock,
// and with it the MIDI system's thread. While that thread waits, the editor's
// runs at its priority until it lets go.
#pragma once

#include <pthread.h>

namespace tw {

class PiMutex {
  public:
    PiMutex() {
        pthread_mutexattr_t a;
        pthread_mutexattr_init(&a);
        pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&m_, &a);
        pthread_mutexattr_destroy(&a);
    }
    ~PiMutex() { pthread_mutex_destroy(&m_); }
    PiMutex(const PiMutex&) = delete;
    PiMutex& operator=(const PiMutex&) = delete;
    void lock() { pthread_mutex_lock(&m_); }
    void unlock() { pthread_mutex_unlock(&m_); }
    bool try_lock() { return pthread_mutex_trylock(&m_) == 0; }

  private:
    pthread_mutex_t m_;
};

} // namespace tw
