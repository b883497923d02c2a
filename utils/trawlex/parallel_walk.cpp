// parallel_walk.cpp: search threads fed in walk order, and the order in which their
// output leaves.
// Exported: parallel_running, parallel_start, parallel_add_file, parallel_add_stdin,
// parallel_finish, parallel_wait_for_turn, parallel_hold, parallel_hold_number,
// parallel_heading (parallel_walk.h).
// Invariants: PARTs are the unit of order: a group of consecutive small files (searched
// by one thread into one record), a part of a large file, a stream, or a message of the
// walk. POOL::parts holds them from the head (front) on, in walk order;
// everything in POOL is guarded by POOL::lock except the walk's batch (the walk's own), a
// part's state bits (atomic) and its record and tally, which only the thread searching
// the part touches until it sets PART_DONE, and then only the thread whose turn it is.
// Exactly one thread may write to standard output and standard error at a time (holds
// the turn): the thread searching the head part, or, once that part is done, the thread
// that sets the second of its two bits; it writes out every done part from the head on
// and hands the turn to the next by setting PART_HEAD (after its line and count bases).
// A part that is not at the head holds its output (held_part) and waits when its record
// takes PART_HOLD_CAP bytes, or all records together HOLD_BUDGET; the walk waits when
// about PARTS_AHEAD parts are not yet written out. So memory stays bounded whatever the
// tree. Threads take the earliest parts not yet taken, a run of consecutive ones at a
// time. A file of a group that turns out large once open is split there: its later parts
// and the group's files after it are put into the order right after the group.
// A read error ends a file searched in parts where it falls, as it does at one thread:
// the later parts of the file are discarded (PART::discarded), whatever they found.
// The threads start only once the walk has a second file (or stream) or a file large
// enough to split (a few at first, more while they lag behind): until then the walk's
// batch holds at most one searchable part, and a run that ends so searches it on the
// walk's own thread, as a one-thread run would.
// Tested by trawlex_parallel_test.cpp and trawlex_parallel_diff_test.cpp.
#include "parallel_walk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "options.h"
#include "pathwalk.h"
#include "search.h"
#include "threads.h"

namespace {
constexpr size_t PARTS_AHEAD = 1024;               // parts not yet written out, about
constexpr size_t PART_HOLD_CAP = 1536 * 1024;      // memory one part holds before it waits
constexpr size_t HOLD_BUDGET = 24 * 1024 * 1024;   // memory all parts hold before they wait
constexpr size_t HOLD_STEP = 64 * 1024;            // held bytes are counted in this step
constexpr size_t WALK_BATCH = 16;                  // parts the walk hands over at once, at most
constexpr size_t BATCH_FILES = 256;                // files the walk hands over at once, at most
constexpr size_t BATCH_FILES_IDLE = 64;            // the same while a search thread waits for work
constexpr size_t GROUP_FILES = 64;                 // small files searched as one part, at most
constexpr long long GROUP_BYTES = 256 * 1024;      // and their bytes by stat, about
constexpr int RUN_MOST = 4;                        // parts a thread takes at once
// Search threads started at first; one more each time the walk hands parts over while
// the threads lag behind (see threads_behind), up to the count asked for, so that a walk
// that the threads keep up with pays for no more threads than it needs.
constexpr int FIRST_THREADS = 2;
// A regular file of at least SPLIT_FROM bytes is searched in parts of about PART_SIZE,
// while fewer than SPLIT_FILES_OPEN such files are open (each holds its descriptor until
// its last part is done); beyond that it is searched whole, as a small file is.
constexpr long long PART_SIZE = 1024 * 1024;
constexpr long long SPLIT_FROM = 2 * PART_SIZE;

enum PART_KIND {
    PART_FILES,     // consecutive paths to open and search, in order
    PART_PIECE,     // one of the parts of a large regular file (SPLIT_FILE)
    PART_STREAM,    // a path searched only at the head (not a regular file)
    PART_STDIN,     // standard input, searched only at the head
    PART_MESSAGE,   // a message of the walk, done when added
};

// A large regular file, searched in parts of about PART_SIZE bytes by several threads.
// Its first part opens it; the others wait for that and read the same descriptor with
// pread(2); the last part to finish closes it and frees this.
struct SPLIT_FILE {
    std::string path;
    int descriptor = -1;   // once opened: the file, or -1 when it could not be opened
    bool opened = false;
    size_t parts_left;   // parts not yet finished
};

enum PART_STATE : unsigned {
    PART_DONE = 1,   // searched: its record is complete
    PART_HEAD = 2,   // its turn: it may write
};

// One path of a PART_FILES or PART_STREAM part.
struct PART_FILE {
    size_t path_at;     // where its path starts in PART::text (ended by a NUL)
    FILE_FACTS facts;   // what stat told of it,
    bool known;         //   when stat succeeded
};

struct PART {
    PART_KIND kind;
    std::string text;               // the paths, or the message line (not for PART_PIECE)
    std::vector<PART_FILE> files;   // PART_FILES, PART_STREAM (one): the paths in text
    long long bytes = 0;            // PART_FILES: their sizes by stat (where known)
    SPLIT_FILE *file = nullptr;     // PART_PIECE: the file, and which part of how many
    size_t index = 0;
    size_t parts = 1;
    // What the part read and counted (for the parts after it of the same file), and what
    // the parts before it did, known once the turn reaches it.
    STREAM_TALLY tally{0, 0, false};
    unsigned long line_base = 0;
    unsigned long count_base = 0;
    bool taken = false;   // by a search thread, or needs none; under POOL::lock
    // A later part of a file whose reading failed in a part before it, where a one-thread
    // run stops reading: nothing it writes is written. Set, under the lock, before
    // PART_HEAD, and read once PART_HEAD is seen.
    bool discarded = false;
    OUTPUT_RECORD record;   // what the part holds; see the invariants above
    size_t counted = 0;     // record_memory of record counted in POOL::held
    // PART_DONE, set once by the thread that searched it; PART_HEAD, set once, under the
    // lock, when the turn reaches it. Whichever of the two threads sets its bit second
    // sees the other's and writes the part out.
    std::atomic<unsigned> state{0};
};

bool at_head(const PART *part, std::memory_order order) {
    return (part->state.load(order) & PART_HEAD) != 0;
}

struct POOL {
    std::mutex lock;
    std::condition_variable work;    // a part to take, or the walk is over
    std::condition_variable room;    // a part was written out
    std::condition_variable turn;    // the head moved
    std::deque<PART *> parts;        // not yet written out; the front is the head
    std::vector<PART *> batch;       // added by the walk, not yet handed over (walk only)
    int idle = 0;                    // search threads waiting for work
    std::atomic<int> idle_hint{0};   // the same, for the walk to read without the lock
    size_t batch_files = 0;          // files, parts of files and streams in batch (walk only)
    size_t searchable = 0;           // the same added so far; the threads start at the second
    size_t untaken = 0;              // parts[0, untaken) are all taken (PART::taken)
    size_t held = 0;                 // memory counted as held by all parts
    int splits = 0;                  // SPLIT_FILEs not yet closed (SPLIT_FILES_OPEN at most)
    bool walk_over = false;
    int running = 0;        // search threads still searching
    bool joining = false;   // the threads may end: parallel_finish joins them
    // Where the part after the one written out last counts its lines and matches on from,
    // when it is a later part of the same file. Kept here, not in that part, because the
    // next part may come in a later batch, after the queue ran empty.
    unsigned long line_base_after = 0;
    unsigned long count_base_after = 0;
    bool discard_after = false;   // and whether it is to be discarded (PART::discarded)
    int wanted = 0;               // search threads to start
    std::vector<std::thread> threads;
    std::vector<ERE *> patterns;   // one share of main's search pattern per search thread
};

// Made by parallel_start and freed by parallel_finish; never freed by a run that ends
// early (a write error), whose other threads may still be inside it.
POOL *pool = nullptr;

constinit thread_local PART *held_part = nullptr;       // this thread's part while not at the head
constinit thread_local PART *searched_part = nullptr;   // this thread's part, held or not
constinit thread_local bool walk_thread = false;        // this thread adds the parts

// The turn has reached the part: what it held leaves now, the rest goes straight out; or,
// when it is discarded, what it held is dropped, and so is the rest (it stays held).
void take_turn(PART *part) {
    if (part->discarded) {
        record_drop(&part->record);
    } else {
        held_part = nullptr;
        record_emit(&part->record, part->line_base, part->count_base);
    }
    std::lock_guard<std::mutex> guard(pool->lock);
    pool->held -= part->counted;
    part->counted = 0;
}

// Counts the part's new bytes as held and waits for its turn when it holds too much.
void count_held(PART *part) {
    std::unique_lock<std::mutex> lock(pool->lock);
    size_t now = record_memory(&part->record);
    pool->held = pool->held + now - part->counted;
    part->counted = now;
    // Not inside a heading: whether it is written is decided for all of it at once.
    if (part->record.in_heading || (part->counted < PART_HOLD_CAP && pool->held < HOLD_BUDGET))
        return;
    pool->turn.wait(lock, [part] { return at_head(part, std::memory_order_relaxed); });
    lock.unlock();
    take_turn(part);
}

// Hands the turn to `next`, the part after the one written out last (a later part of a
// file counts on from the parts before it); returns whether it is done already. Called
// with the lock held.
bool give_turn(PART *next) {
    if (next->kind == PART_PIECE && next->index > 0) {
        next->line_base = pool->line_base_after;
        next->count_base = pool->count_base_after;
        next->discarded = pool->discard_after;
    }
    return (next->state.fetch_or(PART_HEAD, std::memory_order_acq_rel) & PART_DONE) != 0;
}

// Writes out the head part and every done part after it, and hands the turn to the
// first part that is not done. Called with the lock held by the thread whose turn it is.
void write_out_done(std::unique_lock<std::mutex> &lock) {
    for (;;) {
        PART *front = pool->parts.front();
        lock.unlock();
        if (front->discarded)
            record_drop(&front->record);
        else
            record_emit(&front->record, front->line_base, front->count_base);
        lock.lock();
        pool->held -= front->counted;
        pool->line_base_after = front->line_base + front->tally.pieces;
        pool->count_base_after = front->count_base + front->tally.count;
        pool->discard_after = front->discarded || front->tally.read_failed;
        pool->parts.pop_front();
        if (pool->untaken > 0) pool->untaken--;
        pool->room.notify_one();
        if (pool->parts.empty()) {
            delete front;
            break;
        }
        delete front;
        if (!give_turn(pool->parts.front())) break;
    }
    pool->turn.notify_all();
}

void search_thread(ERE *pattern);

// Starts one more search thread (on the walk's thread), with its own share of the
// pattern; false when there are as many as wanted or none could be started (out of
// memory, or the system refused it: the address space or process limits), and then no
// more are tried. No thread ends before parallel_finish, so the count only grows.
bool start_thread(void) {
    if (static_cast<int>(pool->threads.size()) >= pool->wanted) return false;
    int code = 0;
    ERE *share = ere_share(ere, &code);
    if (share != nullptr) {
        {
            std::lock_guard<std::mutex> guard(pool->lock);
            pool->running++;
        }
        try {
            pool->threads.emplace_back(search_thread, share);
            pool->patterns.push_back(share);
            return true;
        } catch (const std::system_error &) {
            std::lock_guard<std::mutex> guard(pool->lock);
            pool->running--;
        }
        ere_discard(share);
    }
    pool->wanted = static_cast<int>(pool->threads.size());
    return false;
}

// Whether the threads lag behind: a part handed over earlier is not yet taken and no
// thread waits for work, while more threads may be started. Called with the lock held.
bool threads_behind(void) {
    std::deque<PART *> &parts = pool->parts;
    while (pool->untaken < parts.size() && parts[pool->untaken]->taken) pool->untaken++;
    return pool->untaken < parts.size() && pool->idle == 0 &&
           static_cast<int>(pool->threads.size()) < pool->wanted;
}

// Hands the walk's batch over: the walk adds parts in batches, so that neither it nor the
// search threads wake for every small file.
void hand_over_batch(void) {
    if (pool->batch.empty()) return;
    std::unique_lock<std::mutex> lock(pool->lock);
    pool->room.wait(lock, [] { return pool->parts.size() < PARTS_AHEAD; });
    bool behind = threads_behind();
    bool was_empty = pool->parts.empty();
    for (PART *part : pool->batch) pool->parts.push_back(part);
    pool->batch.clear();
    pool->batch_files = 0;
    bool wake = pool->idle > 0;
    if (was_empty && give_turn(pool->parts.front())) write_out_done(lock);
    // Woken after the lock is let go, so that the woken thread does not wait for it.
    lock.unlock();
    if (wake) pool->work.notify_one();   // which wakes another if more is left
    if (behind) start_thread();
}

// Hands the batch over once it is large enough: soon while a search thread waits for
// work, so that the threads never wait long on the walk, and in larger batches while they
// are busy, so that the lock is taken seldom. Before the threads start, nothing is handed
// over.
void hand_over_when_due(void) {
    if (pool->threads.empty()) return;
    size_t due =
        pool->idle_hint.load(std::memory_order_relaxed) > 0 ? BATCH_FILES_IDLE : BATCH_FILES;
    if (pool->batch.size() >= WALK_BATCH || pool->batch_files >= due) hand_over_batch();
}

void add_part(PART *part) {
    pool->batch.push_back(part);
    if (part->kind != PART_MESSAGE) pool->batch_files++;
    hand_over_when_due();
}

// Parts one thread has taken at once and searches in order.
struct RUN {
    PART *parts[RUN_MOST];
    int next = 0;
    int count = 0;
};

// Takes the next parts not yet taken: up to half of those waiting (at most RUN_MOST), so
// that small files do not cost a wake-up each, but never more than one part that is not
// a whole file (the parts of a large file go to threads of their own). Called with the
// lock held; returns false when none is waiting. Sets *wake when parts are left for a
// thread that waits for work.
bool take_run(RUN *run, bool *wake) {
    run->next = run->count = 0;
    std::deque<PART *> &parts = pool->parts;
    while (pool->untaken < parts.size() && parts[pool->untaken]->taken) pool->untaken++;
    size_t waiting = parts.size() - pool->untaken;
    size_t most = std::min<size_t>(RUN_MOST, (waiting + 1) / 2);
    // A run is consecutive parts, so that a thread searches them in their order.
    for (size_t at = pool->untaken; at < parts.size() && static_cast<size_t>(run->count) < most;
         at++) {
        PART *part = parts[at];
        if (part->taken) break;
        if (run->count > 0 && (part->kind != PART_FILES || run->parts[0]->kind != PART_FILES))
            break;
        run->parts[run->count++] = part;
        part->taken = true;
    }
    // One waiting thread at a time is woken, by the one before, while parts are left.
    *wake = run->count > 0 && pool->untaken + run->count < parts.size() && pool->idle > 0;
    return run->count > 0;
}

// Marks the thread's part done (writing out what its turn allows) and gives the next part
// of its run, taking a new run when it is used up; null when the walk is over and every
// part is taken.
PART *finish_and_take(PART *done, RUN *run) {
    // A part that is not at the head is finished without the lock; from here on it may
    // be written out and freed by the thread whose turn it is.
    bool turn = done != nullptr &&
                (done->state.fetch_or(PART_DONE, std::memory_order_acq_rel) & PART_HEAD) != 0;
    if (!turn && run->next < run->count) return run->parts[run->next++];
    std::unique_lock<std::mutex> lock(pool->lock);
    if (turn) write_out_done(lock);
    bool wake = false;
    while (run->next == run->count && !take_run(run, &wake)) {
        if (pool->walk_over) return nullptr;
        pool->idle_hint.store(++pool->idle, std::memory_order_relaxed);
        pool->work.wait(lock);
        pool->idle_hint.store(--pool->idle, std::memory_order_relaxed);
    }
    lock.unlock();
    if (wake) pool->work.notify_one();
    return run->parts[run->next++];
}

// The first line start at or after `offset` (> 0) in the file: just after a newline, where
// a piece starts whatever came before; the file's size when no newline follows.
long long line_start_from(int descriptor, long long offset) {
    char bytes[4096];
    for (long long at = offset - 1;;) {
        ssize_t got = pread(descriptor, bytes, sizeof bytes, at);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return at;
        // Past a read error: the part before reads on to it and ends there.
        if (got < 0) return at + 1;
        const void *newline = memchr(bytes, '\n', static_cast<size_t>(got));
        if (newline != nullptr) return at + (static_cast<const char *>(newline) - bytes) + 1;
        at += got;
    }
}

// One part of a large file, once it is open: the bytes from the first line start at or
// after index * PART_SIZE to the first one at or after the next part's offset (the last
// part reads to the end of the file, also when it has grown).
STREAM_TALLY search_range(const SPLIT_FILE *file, size_t index, size_t parts) {
    int descriptor = file->descriptor;
    if (descriptor < 0) return STREAM_TALLY{0, 0, false};
    long long offset = static_cast<long long>(index) * PART_SIZE;
    long long start = index == 0 ? 0 : line_start_from(descriptor, offset);
    bool last = index + 1 == parts;
    long long stop = last ? -1 : line_start_from(descriptor, offset + PART_SIZE);
    return trawlex_stream_part(descriptor, file->path.c_str(), start, stop);
}

// The last part of the file to finish closes it.
void range_finished(SPLIT_FILE *file) {
    std::lock_guard<std::mutex> guard(pool->lock);
    if (--file->parts_left > 0) return;
    if (file->descriptor >= 0) close(file->descriptor);
    delete file;
    pool->splits--;
}

void search_piece(PART *part) {
    SPLIT_FILE *file = part->file;
    if (part->index == 0) {
        int descriptor = open_to_search(file->path.c_str());
        if (descriptor >= 0 && stream_is_output(descriptor, file->path.c_str())) {
            close(descriptor);
            descriptor = -1;
        }
        std::lock_guard<std::mutex> guard(pool->lock);
        file->descriptor = descriptor;
        file->opened = true;
        pool->turn.notify_all();
    } else {
        std::unique_lock<std::mutex> lock(pool->lock);
        pool->turn.wait(lock, [file] { return file->opened; });
    }
    part->tally = search_range(file, part->index, part->parts);
    range_finished(file);
}

PART *new_part(PART_KIND kind, const char *text, size_t length) {
    PART *part = new PART;
    part->kind = kind;
    part->text.assign(text, length);
    if (kind == PART_MESSAGE) {
        record_add(&part->record, RECORD_ERR, text, length);
        part->taken = true;
        part->state.store(PART_DONE, std::memory_order_relaxed);
    }
    return part;
}

PART *new_piece(SPLIT_FILE *file, size_t index, size_t parts) {
    PART *part = new PART;
    part->kind = PART_PIECE;
    part->file = file;
    part->index = index;
    part->parts = parts;
    return part;
}

// Whether one more file may be searched in parts: counted until its last part finishes.
bool claim_split(void) {
    std::lock_guard<std::mutex> guard(pool->lock);
    if (pool->splits >= SPLIT_FILES_OPEN) return false;
    pool->splits++;
    return true;
}

void release_split(void) {
    std::lock_guard<std::mutex> guard(pool->lock);
    pool->splits--;
}

size_t parts_of(long long size) { return static_cast<size_t>((size + PART_SIZE - 1) / PART_SIZE); }

// Puts the parts into the order right after `part` (taken by this thread, so not yet
// written out), where they are the earliest work to take.
void insert_after(const PART *part, const std::vector<PART *> &later) {
    std::unique_lock<std::mutex> lock(pool->lock);
    std::deque<PART *> &parts = pool->parts;
    size_t at =
        static_cast<size_t>(std::find(parts.begin(), parts.end(), part) - parts.begin()) + 1;
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at), later.begin(), later.end());
    pool->untaken = std::min(pool->untaken, at);
    bool wake = pool->idle > 0;
    lock.unlock();
    if (wake) pool->work.notify_one();
}

// A file of the group that turned out large once open (descriptor) is searched in parts
// as one the walk found large: its first part here, as the group's end, its later parts
// and the group's files after it as parts of their own, put right after the group.
void split_group_at(PART *group, size_t index, int descriptor, long long size) {
    const char *path = group->text.c_str() + group->files[index].path_at;
    size_t parts = parts_of(size);
    SPLIT_FILE *file = new SPLIT_FILE;
    file->path = path;
    file->descriptor = descriptor;
    file->opened = true;
    file->parts_left = parts;
    std::vector<PART *> later;
    for (size_t piece = 1; piece < parts; piece++) later.push_back(new_piece(file, piece, parts));
    if (index + 1 < group->files.size()) {
        PART *rest = new_part(PART_FILES, "", 0);
        for (size_t next = index + 1; next < group->files.size(); next++) {
            PART_FILE moved = group->files[next];
            const char *moved_path = group->text.c_str() + moved.path_at;
            moved.path_at = rest->text.size();
            rest->text.append(moved_path, strlen(moved_path) + 1);
            rest->files.push_back(moved);
        }
        later.push_back(rest);
    }
    insert_after(group, later);
    // The group's tally is its last file's first part's, for the parts after it.
    group->tally = search_range(file, 0, parts);
    range_finished(file);
}

// One file of a group; returns true when it was searched in parts, and the group's later
// files were moved to a part of their own. For a file that its listing showed to be
// regular, the size is learnt from the open descriptor (which also spares the read that
// would return 0), so that the walk need not stat each file for it.
bool search_group_file(PART *group, size_t index) {
    const PART_FILE &file = group->files[index];
    const char *path = group->text.c_str() + file.path_at;
    if (!file.known || !file.facts.regular || file.facts.size >= 0) {
        search_file(path, file.known ? &file.facts : nullptr);
        return false;
    }
    int descriptor = open_to_search(path);
    if (descriptor < 0) return false;
    FILE_FACTS facts = file.facts;
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) facts.size = status.st_size;
    // Only search threads split (not a run that went on alone).
    if (parallel_running && facts.size >= SPLIT_FROM && claim_split()) {
        if (stream_is_output(descriptor, path)) {
            close(descriptor);
            release_split();
            return false;
        }
        split_group_at(group, index, descriptor, facts.size);
        return true;
    }
    trawlex_stream_file(descriptor, path, &facts);
    close(descriptor);
    return false;
}

// Searches what the part names, on this thread, with the output doors as they are set.
void search_part_here(PART *part) {
    switch (part->kind) {
    case PART_STDIN: trawlex_stream(STDIN_FILENO, "stdin"); break;
    case PART_PIECE: search_piece(part); break;
    case PART_MESSAGE: record_emit(&part->record, 0, 0); break;   // only when alone
    case PART_FILES:
    case PART_STREAM:
        for (size_t index = 0; index < part->files.size(); index++)
            if (search_group_file(part, index)) break;
        break;
    }
}

void search_part(PART *part) {
    // A stream is read only when its turn comes, as a one-thread run reads it: a pipe or
    // terminal then shows its lines as they arrive, and a FIFO is opened no earlier.
    if (part->kind == PART_STREAM || part->kind == PART_STDIN) {
        std::unique_lock<std::mutex> lock(pool->lock);
        pool->turn.wait(lock, [part] { return at_head(part, std::memory_order_relaxed); });
    }
    searched_part = part;
    held_part = at_head(part, std::memory_order_acquire) && !part->discarded ? nullptr : part;
    search_part_here(part);
    held_part = nullptr;
    searched_part = nullptr;
}

void search_thread(ERE *pattern) {
    ere = pattern;
    RUN run;
    for (PART *part = finish_and_take(nullptr, &run); part != nullptr;
         part = finish_and_take(part, &run))
        search_part(part);
    // Ended threads wait here to be joined: a thread ends only by its join, so a run
    // that a write error ends has no thread that ended unjoined.
    std::unique_lock<std::mutex> lock(pool->lock);
    pool->running--;
    pool->turn.notify_all();
    pool->turn.wait(lock, [] { return pool->joining; });
}

void add_new_part(PART_KIND kind, const char *text, size_t length) {
    add_part(new_part(kind, text, length));
}

// The run goes on on the walk's thread alone, as a one-thread run: what the batch holds
// (at most one searchable part, and messages) is searched and written here, in order.
void go_on_alone(void) {
    for (ERE *share : pool->patterns) ere_discard(share);
    std::vector<PART *> parts = std::move(pool->batch);
    delete pool;
    pool = nullptr;
    parallel_running = false;
    walk_thread = false;
    for (PART *part : parts) {
        search_part_here(part);
        delete part;
    }
}

// Starts the first search threads; returns false when not one could be started.
bool start_threads(void) {
    for (int i = 0; i < FIRST_THREADS; i++)
        if (!start_thread()) break;
    return !pool->threads.empty();
}

// Counts a searchable part that the walk is about to add, and starts the threads when it
// is the second, or when `splits` (a file searched in parts). Returns false when the run
// went on alone instead (the threads could not be started): the caller searches it now.
bool searchable_part_coming(bool splits) {
    pool->searchable++;
    if (!pool->threads.empty() || (pool->searchable < 2 && !splits)) return true;
    if (start_threads()) return true;
    go_on_alone();
    return false;
}
// A run whose one file came from a listing, its size not yet known: stat tells whether
// it is large enough to be searched in parts, as a file that the walk found large is; then
// the threads start and it is added again as parts. Returns false when it is not (or no
// thread could be started), and the run is to go on alone.
bool lone_file_splits(void) {
    PART *lone = nullptr;
    for (PART *part : pool->batch)
        if (part->kind != PART_MESSAGE) lone = part;
    if (lone == nullptr || lone->kind != PART_FILES || lone->files.size() != 1) return false;
    const PART_FILE &file = lone->files[0];
    struct stat status;
    if (!file.known || !file.facts.regular || file.facts.size >= 0 ||
        stat(lone->text.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < SPLIT_FROM || !start_threads())
        return false;
    std::vector<PART *> parts = std::move(pool->batch);
    pool->batch.clear();
    pool->batch_files = 0;
    for (PART *part : parts) {
        if (part != lone) {
            add_part(part);
            continue;
        }
        FILE_FACTS facts = {true, static_cast<long long>(status.st_size)};
        parallel_add_file(part->text.c_str(), &facts);
        delete part;
    }
    return true;
}
}   // namespace

void parallel_start(int threads) {
    pool = new POOL;
    pool->wanted = threads;
    parallel_running = true;
    walk_thread = true;
}

void parallel_add_file(const char *path, const FILE_FACTS *facts) {
    bool stream = facts != nullptr && !facts->regular;
    long long size = facts != nullptr && facts->regular ? facts->size : 0;
    if (!searchable_part_coming(!stream && size >= SPLIT_FROM)) {
        search_file(path, facts);
        return;
    }
    if (stream || size < SPLIT_FROM || !claim_split()) {
        PART_FILE file = {0, facts != nullptr ? *facts : FILE_FACTS{false, -1}, facts != nullptr};
        PART *group = pool->batch.empty() ? nullptr : pool->batch.back();
        bool joins = !stream && group != nullptr && group->kind == PART_FILES &&
                     group->files.size() < GROUP_FILES && group->bytes < GROUP_BYTES;
        if (!joins) group = new_part(stream ? PART_STREAM : PART_FILES, "", 0);
        file.path_at = group->text.size();
        group->text.append(path, strlen(path) + 1);
        group->files.push_back(file);
        group->bytes += std::max(size, 0LL);
        if (!joins) {
            add_part(group);
            return;
        }
        pool->batch_files++;
        hand_over_when_due();
        return;
    }
    size_t parts = parts_of(size);
    // Its parts keep as many threads busy (up to the count asked for).
    while (pool->threads.size() < parts && start_thread()) {}
    SPLIT_FILE *file = new SPLIT_FILE;
    file->path = path;
    file->parts_left = parts;
    for (size_t index = 0; index < parts; index++) add_part(new_piece(file, index, parts));
}

void parallel_add_stdin(void) {
    if (searchable_part_coming(false))
        add_new_part(PART_STDIN, "stdin", 5);
    else
        trawlex_stream(STDIN_FILENO, "stdin");
}

void parallel_finish(void) {
    if (pool->threads.empty() && !lone_file_splits()) {
        go_on_alone();
        return;
    }
    hand_over_batch();
    {
        std::unique_lock<std::mutex> lock(pool->lock);
        pool->walk_over = true;
        pool->work.notify_all();
        // Parts a search thread splits off are searched by more threads, if they lag: one
        // more each time the head moves.
        auto over = [] { return pool->parts.empty() && pool->running == 0; };
        while (!over()) {
            if (threads_behind()) {
                lock.unlock();
                start_thread();
                lock.lock();
                if (over()) break;
            }
            pool->turn.wait(lock);
        }
        pool->joining = true;
        pool->turn.notify_all();
    }
    for (std::thread &thread : pool->threads) thread.join();
    for (ERE *compiled : pool->patterns) ere_discard(compiled);
    delete pool;
    pool = nullptr;
    walk_thread = false;
    parallel_running = false;
}

void parallel_wait_for_turn(void) {
    if (walk_thread && pool->threads.empty()) {
        go_on_alone();
        return;
    }
    if (walk_thread) {
        hand_over_batch();
        std::unique_lock<std::mutex> lock(pool->lock);
        pool->turn.wait(lock, [] { return pool->parts.empty(); });
        return;
    }
    PART *part = held_part;
    if (part == nullptr) return;
    {
        std::unique_lock<std::mutex> lock(pool->lock);
        pool->turn.wait(lock, [part] { return at_head(part, std::memory_order_relaxed); });
    }
    take_turn(part);
}

bool parallel_hold_number(OUTPUT_NUMBER kind, unsigned long *value) {
    PART *part = searched_part;
    if (part == nullptr || part->index == 0) return false;   // counted from the file's start
    if (held_part != nullptr && !part->record.in_heading &&
        at_head(part, std::memory_order_acquire))
        take_turn(part);
    if (held_part != nullptr) {
        record_add_number(&part->record, kind, *value);
        return true;
    }
    *value += kind == OUTPUT_LINE_NUMBER ? part->line_base : part->count_base;
    return false;
}

bool parallel_heading(bool begin) {
    PART *part = searched_part;
    if (part == nullptr || part->index == 0) return true;   // the file's first part
    if (held_part == nullptr) return part->count_base == 0;
    part->record.in_heading = begin;
    return true;
}

bool parallel_hold(RECORD_KIND kind, const char *bytes, size_t length) {
    PART *part = held_part;
    if (part == nullptr) {
        if (kind != RECORD_ERR || !walk_thread) return false;
        // Nothing before it waits to be written: before the threads start, the walk's
        // thread is the only one that writes.
        if (pool->threads.empty() && pool->batch.empty()) return false;
        add_new_part(PART_MESSAGE, bytes, length);
        return true;
    }
    if (!part->record.in_heading && at_head(part, std::memory_order_acquire)) {
        take_turn(part);
        return held_part != nullptr;   // a discarded part's output is dropped
    }
    record_add(&part->record, kind, bytes, length);
    if (record_memory(&part->record) >= part->counted + HOLD_STEP) count_held(part);
    return true;
}
