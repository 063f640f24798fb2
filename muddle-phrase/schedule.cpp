#include "schedule.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "stop.h"

namespace {

using std::chrono::milliseconds;

// The room a thread may take besides its stack, with a share of the lines
// held for the output.
constexpr std::size_t ROOM_BYTES = std::size_t{16} << 20;
// How long the calling thread searches alone: a search that ends by then,
// its lines included, is slower with more threads than with one.
constexpr milliseconds ALONE_FOR(3);
// The watcher's stack: it only waits, starts threads and draws a line.
constexpr std::size_t WATCHER_STACK_BYTES = std::size_t{256} << 10;
// The address space that the C library reserves for the heap of a thread
// at its first allocation: 64 MB in glibc on 64-bit systems, less on
// others. The reservation is made from an area twice that size, cut down.
constexpr std::size_t THREAD_HEAP_BYTES = std::size_t{64} << 20;

// The address space in use by the process, in bytes; false when it cannot
// be read.
bool address_space_in_use(std::uintmax_t& bytes)
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return false;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    const bool closed = std::fclose(statm) == 0;
    const long page_bytes = sysconf(_SC_PAGESIZE);
    if (!read || !closed || page_bytes <= 0)
        return false;
    bytes = static_cast<std::uintmax_t>(pages) * static_cast<std::uintmax_t>(page_bytes);
    return true;
}

// The most threads, the calling one included, that the limit on the
// address space leaves room for: each started takes its stack, its heap's
// reservation and ROOM_BYTES, and the first one started makes the watcher
// reserve a heap too, with room for cutting a reservation down. A thread
// started past that would end the run when its memory runs out; the
// threads that take up the address space first are not the same from one
// run to the next. No cap without a limit or when the use is not known.
std::size_t threads_with_room(std::size_t stack_bytes)
{
    rlimit limit;
    std::uintmax_t used = 0;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || !address_space_in_use(used))
        return SIZE_MAX;
    const std::uintmax_t first_cost = WATCHER_STACK_BYTES + 2 * THREAD_HEAP_BYTES;
    const std::uintmax_t thread_cost = stack_bytes + THREAD_HEAP_BYTES + ROOM_BYTES;
    const std::uintmax_t allowed = limit.rlim_cur;
    if (used >= allowed || allowed - used < first_cost + thread_cost)
        return 1;
    const std::uintmax_t more = (allowed - used - first_cost) / thread_cost;
    return more >= SIZE_MAX - 1 ? SIZE_MAX : 1 + static_cast<std::size_t>(more);
}

// Starts a thread running `body(argument)` on a stack of `stack_bytes`;
// false when it cannot be started.
bool start_thread(pthread_t& thread, std::size_t stack_bytes, void* (*body)(void*), void* argument)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                         pthread_create(&thread, &attributes, body, argument) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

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

// The parts of a run and the threads that take them: the calling thread,
// and those that the watcher starts.
class Crew {
  public:
    Crew(std::size_t parts, std::size_t threads, std::size_t stack_bytes, OrderedOutput& out,
         bool show_progress, const std::function<PartRunner()>& make_runner)
        : parts_(parts), threads_wanted_(std::min(threads, threads_with_room(stack_bytes))),
          stack_bytes_(stack_bytes), out_(out), show_progress_(show_progress), make_runner_(make_runner)
    {
        threads_.reserve(threads_wanted_);
    }

    void run()
    {
        running_ = 1;
        // Alone and with nothing to draw, the calling thread needs no
        // watcher: it sees a signal as a stop itself, between any two
        // steps, and no other thread waits to be woken.
        pthread_t watcher;
        if ((threads_wanted_ <= 1 && !show_progress_) ||
            !start_thread(watcher, WATCHER_STACK_BYTES, watcher_main, this)) {
            work();
            return;
        }
        work();
        end_work();
        pthread_join(watcher, nullptr);
        for (pthread_t thread : threads_)
            pthread_join(thread, nullptr);
    }

  private:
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

    void end_work()
    {
        if (running_.fetch_sub(1) == 1)
            wake_watcher();
    }

    static void* worker_main(void* crew)
    {
        Crew& self = *static_cast<Crew*>(crew);
        self.work();
        self.end_work();
        return nullptr;
    }

    static void* watcher_main(void* crew)
    {
        static_cast<Crew*>(crew)->watch();
        return nullptr;
    }

    // Starts one more thread; false when it cannot be started, or when
    // the address space has no room left for what it may take besides its
    // stack: a thread that starts and then finds no memory would end the
    // run, where one thread fewer only slows it.
    bool start_worker()
    {
        void* room = mmap(nullptr, ROOM_BYTES, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room == MAP_FAILED || munmap(room, ROOM_BYTES) != 0)
            return false;
        running_.fetch_add(1);
        pthread_t thread;
        if (!start_thread(thread, stack_bytes_, worker_main, this)) {
            running_.fetch_sub(1);
            return false;
        }
        threads_.push_back(thread);
        return true;
    }

    bool all_taken() const { return next_.load() >= parts_; }

    // Until every thread has ended: more threads as the run goes on, a
    // signal turned into a stop, the progress line drawn.
    void watch()
    {
        const Clock::time_point start = Clock::now();
        std::size_t threads = threads_wanted_;
        bool signal_seen = false;
        bool ramping = threads > 1;
        Clock::time_point next_draw = start + milliseconds(500);
        while (running_.load() != 0) {
            milliseconds timeout(-1);
            if (ramping)
                timeout = milliseconds(1);
            else if (show_progress_)
                timeout = std::max(milliseconds(1),
                                   std::chrono::duration_cast<milliseconds>(next_draw - Clock::now()));
            wait_for_news(timeout);
            if (!signal_seen && caught_signal.load() != 0) {
                signal_seen = true;
                out_.stop(StopReason::Signal);
            }
            const Clock::time_point now = Clock::now();
            if (ramping) {
                // Threads cost more to start than a small search takes,
                // and share its output: a run that has gone on for
                // ALONE_FOR and k milliseconds more has up to 2^k.
                const long long ms =
                    std::chrono::duration_cast<milliseconds>(now - start - ALONE_FOR).count();
                const std::size_t wanted = std::min(threads, ms >= 20 ? threads
                                                             : ms < 0 ? 1
                                                                      : std::size_t{1} << ms);
                while (1 + threads_.size() < wanted && !all_taken() && !out_.stopping()) {
                    if (!start_worker()) {
                        threads = 1 + threads_.size();
                        break;
                    }
                }
                ramping = 1 + threads_.size() < threads && !all_taken() && !out_.stopping();
            }
            if (show_progress_ && now >= next_draw) {
                out_.draw_progress();
                next_draw = now + milliseconds(100);
            }
        }
    }

    const std::size_t parts_;
    const std::size_t threads_wanted_;
    const std::size_t stack_bytes_;
    OrderedOutput& out_;
    const bool show_progress_;
    const std::function<PartRunner()>& make_runner_;
    std::atomic<std::size_t> next_{0};    // the next part to take
    std::atomic<std::size_t> running_{0}; // threads at work, the calling one included
    std::vector<pthread_t> threads_;      // started by the watcher; read after it has ended
};

} // namespace

void run_parts(std::size_t parts, std::size_t threads, std::size_t stack_bytes, OrderedOutput& out,
               bool show_progress, const std::function<PartRunner()>& make_runner)
{
    Crew(parts, threads, stack_bytes, out, show_progress, make_runner).run();
}
