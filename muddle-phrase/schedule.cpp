#include "schedule.h"

#include <algorithm>
#include <atomic>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "stop.h"

namespace {

using std::chrono::milliseconds;

// The room a thread may take besides its stack, with a share of the lines
// held for the output.
constexpr std::size_t ROOM_BYTES = std::size_t{16} << 20;

// The parts of a run and the threads that take them.
class Crew {
  public:
    Crew(std::size_t parts, std::size_t stack_bytes, OrderedOutput& out,
         const std::function<PartRunner()>& make_runner)
        : parts_(parts), stack_bytes_(stack_bytes), out_(out), make_runner_(make_runner)
    {
    }

    // Takes parts until none is left or the run stops.
    void work()
    {
        const PartRunner run = make_runner_();
        while (out_.wait_for_room()) {
            const std::size_t part = next_.fetch_add(1);
            if (part >= parts_)
                break;
            run(part);
        }
    }

    // Starts one more thread; false when it cannot be started, or when
    // the address space has no room left for what it may take besides its
    // stack: a thread that starts and then finds no memory would end the
    // run, where one thread fewer only slows it.
    bool start()
    {
        void* room = mmap(nullptr, ROOM_BYTES, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room == MAP_FAILED)
            return false;
        if (munmap(room, ROOM_BYTES) != 0)
            return false;
        running_.fetch_add(1);
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return false;
        pthread_t thread;
        const bool started = pthread_attr_setstacksize(&attributes, stack_bytes_) == 0 &&
                             pthread_create(&thread, &attributes, thread_main, this) == 0;
        pthread_attr_destroy(&attributes);
        if (!started) {
            running_.fetch_sub(1);
            return false;
        }
        threads_.push_back(thread);
        return true;
    }

    std::size_t started() const { return threads_.size(); }
    bool all_taken() const { return next_.load() >= parts_; }
    bool all_ended() const { return running_.load() == 0; }

    void join()
    {
        for (pthread_t thread : threads_)
            pthread_join(thread, nullptr);
    }

  private:
    static void* thread_main(void* crew)
    {
        Crew& self = *static_cast<Crew*>(crew);
        self.work();
        if (self.running_.fetch_sub(1) == 1)
            wake_watcher();
        return nullptr;
    }

    const std::size_t parts_;
    const std::size_t stack_bytes_;
    OrderedOutput& out_;
    const std::function<PartRunner()>& make_runner_;
    std::atomic<std::size_t> next_{0};    // the next part to take
    std::atomic<std::size_t> running_{0}; // threads started and not yet ended
    std::vector<pthread_t> threads_;      // started, by the calling thread only
};

// Waits up to `timeout` (negative: for ever) for a signal or the end of a
// thread, and empties the pipe that told of it.
void wait_for_news(milliseconds timeout)
{
    const int fd = watcher_fd();
    // Without the pipe, nothing tells of news: look now and then.
    if (fd < 0 && (timeout.count() < 0 || timeout > milliseconds(50)))
        timeout = milliseconds(50);
    pollfd watched = {fd, POLLIN, 0};
    const int ready = poll(&watched, fd < 0 ? 0 : 1, static_cast<int>(timeout.count()));
    char drained[64];
    if (ready > 0)
        while (read(fd, drained, sizeof drained) > 0) {
        }
}

} // namespace

void run_parts(std::size_t parts, std::size_t threads, std::size_t stack_bytes, OrderedOutput& out,
               bool show_progress, const std::function<PartRunner()>& make_runner)
{
    Crew crew(parts, stack_bytes, out, make_runner);
    if (!crew.start()) {
        crew.work();
        return;
    }
    const Clock::time_point start = Clock::now();
    bool signal_seen = false;
    bool ramping = threads > 1;
    Clock::time_point next_draw = start + milliseconds(500);
    while (!crew.all_ended()) {
        const Clock::time_point now = Clock::now();
        milliseconds timeout(-1);
        if (ramping)
            timeout = milliseconds(1);
        else if (show_progress)
            timeout = std::max(milliseconds(1), std::chrono::duration_cast<milliseconds>(next_draw - now));
        wait_for_news(timeout);
        if (!signal_seen && caught_signal.load() != 0) {
            signal_seen = true;
            out.stop(StopReason::Signal);
        }
        const Clock::time_point after = Clock::now();
        if (ramping) {
            // Threads cost more to start than a small search takes: a run
            // that has gone on for k milliseconds has up to 2^k threads.
            const long long ms = std::chrono::duration_cast<milliseconds>(after - start).count();
            const std::size_t wanted = ms >= 20 ? threads : std::size_t{1} << ms;
            while (crew.started() < std::min(wanted, threads) && !crew.all_taken() && !out.stopping()) {
                if (!crew.start()) {
                    threads = crew.started();
                    break;
                }
            }
            ramping = crew.started() < threads && !crew.all_taken() && !out.stopping();
        }
        if (show_progress && after >= next_draw) {
            out.draw_progress();
            next_draw = after + milliseconds(100);
        }
    }
    crew.join();
}
