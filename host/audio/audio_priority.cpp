#include "host/audio/audio_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace tw {

namespace {

// Above every ordinary thread, below the sound servers' own (JACK's
// clients run at 10 and up by default, PipeWire's data thread near 88).
constexpr int AUDIO_THREAD_PRIORITY = 8;

int allowed_priority() {
    if (geteuid() == 0) return AUDIO_THREAD_PRIORITY;
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY) return AUDIO_THREAD_PRIORITY;
    return int(std::min<rlim_t>(limit.rlim_cur, AUDIO_THREAD_PRIORITY));
}

} // namespace

bool may_make_realtime() {
    return allowed_priority() > 0;
}

void make_this_thread_realtime() {
    const int policy = sched_getscheduler(0);
    if (policy == SCHED_FIFO || policy == SCHED_RR) return; // made so already (rtkit, JACK)
    // Root without CAP_SYS_NICE (a container) is refused here: the thread
    // keeps the priority it had.
    sched_param p{};
    p.sched_priority = allowed_priority();
    if (p.sched_priority > 0) pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
}

} // namespace tw
