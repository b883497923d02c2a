// parallel_walk.cpp: search threads fed in walk order, and the order in which their
// output leaves.
// Exported: parallel_running, parallel_start, parallel_add_file, parallel_add_stdin,
// parallel_finish, parallel_hold (parallel_walk.h).
// Invariants: PART records are the unit of order. POOL::parts holds them from the head
// (front) on, in walk order; everything in POOL is guarded by POOL::lock except the walk's
// batch and a part's record, which only the thread searching the part touches until the part is done, and
// then only the thread whose turn it is. Exactly one thread may write to standard output
// and standard error at a time (holds the turn): the thread searching the head part, or,
// when the head part is done, the thread that finds it so (it writes out every done part
// from the head on and hands the turn to the next part by setting its head flag). A part
// that is not at the head holds its output (held_part) and waits when it holds
// PART_HOLD_CAP bytes, or all parts together HOLD_BUDGET; the walk waits when
// PARTS_AHEAD parts are not yet written out. So memory stays bounded whatever the tree.
// Tested by trawlex_parallel_test.cpp and trawlex_parallel_diff_test.cpp.
#include "parallel_walk.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cstring>

#include <unistd.h>

#include "options.h"
#include "pathwalk.h"
#include "search.h"

namespace {
constexpr size_t PARTS_AHEAD = 1024;               // parts not yet written out, at most
constexpr size_t PART_HOLD_CAP = 1024 * 1024;      // bytes one part holds before it waits
constexpr size_t HOLD_BUDGET = 16 * 1024 * 1024;   // bytes all parts hold before they wait
constexpr size_t HOLD_STEP = 64 * 1024;            // held bytes are counted in this step
constexpr size_t WALK_BATCH = 16;                  // parts the walk hands over at once

enum PART_KIND {
    PART_FILE,      // a path to open and search
    PART_STREAM,    // a path searched only at the head (not a regular file)
    PART_STDIN,     // standard input, searched only at the head
    PART_MESSAGE,   // a message of the walk, done when added
};

struct PART {
    PART_KIND kind;
    std::string path;       // the path, or the message line
    OUTPUT_RECORD record;   // what the part holds; see the invariants above
    size_t counted = 0;     // bytes of record counted in POOL::held
    bool done = false;
    std::atomic<bool> head{false};   // set once, under the lock, when the turn reaches it
};

struct POOL {
    std::mutex lock;
    std::condition_variable work;   // a part to take, or the walk is over
    std::condition_variable room;   // a part was written out
    std::condition_variable turn;   // the head moved
    std::deque<PART *> parts;       // not yet written out; the front is the head
    std::vector<PART *> batch;      // added by the walk, not yet handed over (walk only)
    int idle = 0;                   // search threads waiting for work
    size_t taken = 0;               // parts[0, taken) are taken or need no thread
    size_t held = 0;                // bytes counted as held by all parts
    bool walk_over = false;
    std::vector<std::thread> threads;
    std::vector<ERE *> patterns;   // one share of main's search pattern per search thread
};

// Made by parallel_start and freed by parallel_finish; never freed by a run that ends
// early (a write error), whose other threads may still be inside it.
POOL *pool = nullptr;

constinit thread_local PART *held_part = nullptr;   // this thread's part while not at the head
constinit thread_local bool walk_thread = false;    // this thread adds the parts

// The turn has reached the part: what it held leaves now, the rest goes straight out.
void take_turn(PART *part) {
    held_part = nullptr;
    record_emit(&part->record);
    std::lock_guard<std::mutex> guard(pool->lock);
    pool->held -= part->counted;
    part->counted = 0;
}

// Counts the part's new bytes as held and waits for its turn when it holds too much.
void count_held(PART *part) {
    std::unique_lock<std::mutex> lock(pool->lock);
    size_t more = part->record.bytes.size() - part->counted;
    part->counted += more;
    pool->held += more;
    if (part->counted < PART_HOLD_CAP && pool->held < HOLD_BUDGET) return;
    pool->turn.wait(lock, [part] { return part->head.load(std::memory_order_relaxed); });
    lock.unlock();
    take_turn(part);
}

// Writes out the head part and every done part after it, and hands the turn to the
// first part that is not done. Called with the lock held by the thread whose turn it is.
void write_out_done(std::unique_lock<std::mutex> &lock) {
    for (;;) {
        PART *front = pool->parts.front();
        lock.unlock();
        record_emit(&front->record);
        lock.lock();
        pool->held -= front->counted;
        pool->parts.pop_front();
        if (pool->taken > 0) pool->taken--;
        delete front;
        pool->room.notify_one();
        if (pool->parts.empty()) break;
        PART *next = pool->parts.front();
        next->head.store(true, std::memory_order_release);
        if (!next->done) break;
    }
    pool->turn.notify_all();
}

// Hands the walk's batch over: the walk adds parts in batches, so that neither it nor the
// search threads wake for every small file.
void hand_over_batch(void) {
    if (pool->batch.empty()) return;
    std::unique_lock<std::mutex> lock(pool->lock);
    pool->room.wait(lock, [] { return pool->parts.size() < PARTS_AHEAD; });
    bool was_empty = pool->parts.empty();
    for (PART *part : pool->batch) pool->parts.push_back(part);
    pool->batch.clear();
    if (pool->idle > 0) pool->work.notify_all();
    if (was_empty) {
        PART *front = pool->parts.front();
        front->head.store(true, std::memory_order_release);
        if (front->done) write_out_done(lock);
    }
}

void add_part(PART *part) {
    pool->batch.push_back(part);
    if (pool->batch.size() == WALK_BATCH) hand_over_batch();
}

// Marks the thread's part done (writing out what its turn allows) and takes the next
// part, or returns null when the walk is over and every part is taken.
PART *finish_and_take(PART *done) {
    std::unique_lock<std::mutex> lock(pool->lock);
    if (done != nullptr) {
        done->done = true;
        if (done->head.load(std::memory_order_relaxed)) write_out_done(lock);
    }
    for (;;) {
        while (pool->taken < pool->parts.size()) {
            PART *part = pool->parts[pool->taken++];
            if (part->kind != PART_MESSAGE) return part;
        }
        if (pool->walk_over) return nullptr;
        pool->idle++;
        pool->work.wait(lock);
        pool->idle--;
    }
}

void search_part(PART *part) {
    // A stream is read only when its turn comes, as a one-thread run reads it: a pipe or
    // terminal then shows its lines as they arrive, and a FIFO is opened no earlier.
    if (part->kind != PART_FILE) {
        std::unique_lock<std::mutex> lock(pool->lock);
        pool->turn.wait(lock, [part] { return part->head.load(std::memory_order_relaxed); });
    }
    held_part = part->head.load(std::memory_order_acquire) ? nullptr : part;
    if (part->kind == PART_STDIN)
        trawlex_stream(STDIN_FILENO, "stdin");
    else
        search_file(part->path.c_str());
    held_part = nullptr;
}

void search_thread(ERE *pattern) {
    ere = pattern;
    for (PART *part = finish_and_take(nullptr); part != nullptr; part = finish_and_take(part))
        search_part(part);
}

void add_new_part(PART_KIND kind, const char *text, size_t length) {
    PART *part = new PART;
    part->kind = kind;
    part->path.assign(text, length);
    if (kind == PART_MESSAGE) {
        record_add(&part->record, RECORD_ERR, text, length);
        part->done = true;
    }
    add_part(part);
}
}   // namespace

void parallel_start(int threads) {
    pool = new POOL;
    for (int i = 0; i < threads; i++) {
        int code = 0;
        ERE *share = ere_share(ere, &code);
        if (share == nullptr) break;   // out of memory: fewer threads
        pool->patterns.push_back(share);
    }
    if (pool->patterns.empty()) {   // not even one: the run stays on this thread
        delete pool;
        pool = nullptr;
        return;
    }
    parallel_running = true;
    walk_thread = true;
    for (ERE *compiled : pool->patterns) pool->threads.emplace_back(search_thread, compiled);
}

void parallel_add_file(const char *path, bool stream) {
    add_new_part(stream ? PART_STREAM : PART_FILE, path, strlen(path));
}

void parallel_add_stdin(void) { add_new_part(PART_STDIN, "stdin", 5); }

void parallel_finish(void) {
    hand_over_batch();
    {
        std::unique_lock<std::mutex> lock(pool->lock);
        pool->walk_over = true;
        pool->work.notify_all();
        pool->turn.wait(lock, [] { return pool->parts.empty(); });
    }
    for (std::thread &thread : pool->threads) thread.join();
    for (ERE *compiled : pool->patterns) ere_discard(compiled);
    delete pool;
    pool = nullptr;
    walk_thread = false;
    parallel_running = false;
}

bool parallel_hold(RECORD_KIND kind, const char *bytes, size_t length) {
    PART *part = held_part;
    if (part == nullptr) {
        if (kind != RECORD_ERR || !walk_thread) return false;
        add_new_part(PART_MESSAGE, bytes, length);
        return true;
    }
    if (part->head.load(std::memory_order_acquire)) {
        take_turn(part);
        return false;
    }
    record_add(&part->record, kind, bytes, length);
    if (part->record.bytes.size() >= part->counted + HOLD_STEP) count_held(part);
    return true;
}
