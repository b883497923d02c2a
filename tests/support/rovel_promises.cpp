// rovel_promises.cpp: the table of rovel_promises.h and its checks.
#include "rovel_promises.h"

#include <algorithm>

#include "rovel.h"
#include "rovel_internal.h"
#include "rovel_tree.h"

// Holds one table of checks that any ROVEL_BACKEND can be run through. rovel_promise_cases pairs a
// backend with the promises that apply to it, and the parameterised test calls the check of one
// pair on a tree of its own. The checks compare what rovel_open, rovel_next and rovel_error give
// with the names, codes and limits the backend states. After each one, TearDown looks for searches
// left open where the backend can count them.
const std::vector<std::string> rovel_test_tree = {"Alpha.txt",         "beta",    "LongName.text",
                                                  "LongNameToo.texts", ".hidden", "Sub/",
                                                  "Sub/inner.c",       "empty/"};

const std::vector<std::string> &rovel_test_tree_top() {
    // In byte order, as std::sort leaves a listing: '.' (46) before 'S' (83) before 'b' (98), so
    // Sub precedes beta. Built on the first call, so global tables elsewhere can use it during
    // start-up.
    static const std::vector<std::string> names = {
        ".",   "..",   ".hidden", "Alpha.txt", "LongName.text", "LongNameToo.texts",
        "Sub", "beta", "empty"};
    return names;
}

const std::vector<std::string> &rovel_test_tree_sub() {
    static const std::vector<std::string> names = {".", "..", "inner.c"};
    return names;
}

ROVEL_TEST_TREE::ROVEL_TEST_TREE() : root(make_tree(rovel_test_tree)) {}
ROVEL_TEST_TREE::~ROVEL_TEST_TREE() { remove_tree(root); }

namespace {

using NAMES = std::vector<std::string>;

std::string join(const ROVEL_BACKEND &backend, const std::string &root, const std::string &name) {
    return root + backend.separator + name;
}

// A path of the given length that names no directory: "q\q\q...".
std::string missing_path(std::size_t length) {
    std::string path(length, 'q');
    // Length 5 gives q\q\q and length 4 gives q\q\. Each name is one byte long, so it is the
    // length of the whole path that is tested, not that of a name.
    for (std::size_t i = 1; i < length; i += 2) path[i] = '\\';
    return path;
}

void lists_the_tree(const ROVEL_BACKEND &backend, const std::string &root) {
    // Set to -1 before each call, so that a call which leaves error alone cannot pass for a
    // success with 0.
    int error = -1;
    EXPECT_EQ(rovel_names(root, &error), backend.top);
    EXPECT_EQ(error, 0);
    error = -1;
    EXPECT_EQ(rovel_names(join(backend, root, backend.sub), &error), backend.in_sub);
    EXPECT_EQ(error, 0);
    error = -1;
    EXPECT_EQ(rovel_names(join(backend, root, backend.empty), &error), (NAMES{".", ".."}));
    EXPECT_EQ(error, 0);
}

// The outer listing pauses at the sub-directory while it is listed in full; the name it
// handed out stays valid and the outer listing goes on where it was.
void nested_listings_are_independent(const ROVEL_BACKEND &backend, const std::string &root) {
    int error = -1;
    ROVEL *outer = rovel_open(root.c_str(), &error);
    ASSERT_NE(outer, nullptr);
    NAMES outer_names, inner_names;
    while (const char *name = rovel_next(outer)) {
        // The copy is taken before the inner listing runs, so that a reused name buffer shows as a
        // difference below.
        const std::string kept = name;
        if (kept == backend.sub) inner_names = rovel_names(join(backend, root, kept), &error);
        EXPECT_STREQ(name, kept.c_str()) << "the outer name changed under the inner listing";
        outer_names.push_back(kept);
    }
    rovel_close(outer);
    // The order of entries is the backend's own, so the names are sorted before they are compared
    // with top.
    std::sort(outer_names.begin(), outer_names.end());
    EXPECT_EQ(outer_names, backend.top);
    EXPECT_EQ(inner_names, backend.in_sub);
}

void failed_allocation_is_out_of_memory(const ROVEL_BACKEND &backend, const std::string &root) {
    const long calls = backend.find_first_calls != nullptr ? backend.find_first_calls() : 0;
    rovel_testing_fail_allocation(0);
    int error = -1;
    EXPECT_EQ(rovel_open(root.c_str(), &error), nullptr);
    // Injection goes off before the checks that follow, since rovel_names has to open a listing
    // again.
    rovel_testing_fail_allocation(-1);
    EXPECT_EQ(error, 2);
    if (backend.find_first_calls != nullptr) {
        // Allocating first means that a failed open has no search to close.
        EXPECT_EQ(backend.find_first_calls(), calls) << "searched before the allocation";
    }
    EXPECT_EQ(rovel_names(root, &error), backend.top) << "the next open works again";
}

void one_message_table(const ROVEL_BACKEND &, const std::string &) {
    const char *const messages[] = {nullptr,          "general error",   "out of memory",
                                    "not found",      "not a directory", "access denied",
                                    "out of resource"};
    // The index is the code. Code 0 has no message, and neither have the codes just outside the
    // table, 7 and -1.
    for (int code = 0; code <= 6; code++) {
        SCOPED_TRACE(code);
        if (messages[code] == nullptr)
            EXPECT_EQ(rovel_error(code), nullptr);
        else
            EXPECT_STREQ(rovel_error(code), messages[code]);
    }
    EXPECT_EQ(rovel_error(7), nullptr);
    EXPECT_EQ(rovel_error(-1), nullptr);
}

// The stand-ins list "." first in every directory but the root: the first rovel_next
// hands it out from find-first, before any find-next.
void first_entry_comes_from_find_first(const ROVEL_BACKEND &backend, const std::string &root) {
    int error = -1;
    ROVEL *rovel = rovel_open(root.c_str(), &error);
    ASSERT_NE(rovel, nullptr);
    // Set after the open has succeeded, so the first name can come only from what find-first
    // already returned.
    backend.fail_find_next();
    EXPECT_STREQ(rovel_next(rovel), ".");
    EXPECT_EQ(rovel_next(rovel), nullptr) << "a failed find-next ends the listing";
    rovel_close(rovel);
}

void nothing_found_is_an_empty_listing(const ROVEL_BACKEND &backend, const std::string &root) {
    backend.fail_find_first(backend.nothing_found);
    int error = -1;
    ROVEL *rovel = rovel_open(root.c_str(), &error);
    // This one error of find-first is no failure: the open gives a handle and code 0, and the
    // listing has no names, not even "." and "..".
    ASSERT_NE(rovel, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(rovel_next(rovel), nullptr);
    rovel_close(rovel);
}

void find_first_failures_give_their_codes(const ROVEL_BACKEND &backend, const std::string &root) {
    for (const ROVEL_FIND_FAILURE &row : backend.failures) {
        SCOPED_TRACE(row.error);
        backend.fail_find_first(row.error);
        int error = -1;
        EXPECT_EQ(rovel_open(root.c_str(), &error), nullptr);
        EXPECT_EQ(error, row.code);
    }
}

// Outside the accepted lengths: code 3 without a search; inside: the search runs and
// finds no such directory, also code 3.
void path_lengths_outside_the_limits_are_not_found(const ROVEL_BACKEND &backend,
                                                   const std::string &) {
    // With limits 2 and 10 the lengths are 2, 10, 11, 4000 and 1, and only 2 and 10 may search. A
    // shortest of 0 is tried as 1, and the check below keeps shortest - 1 from wrapping round.
    std::vector<std::size_t> lengths = {std::max<std::size_t>(backend.shortest, 1), backend.longest,
                                        backend.longest + 1, 4000};
    if (backend.shortest > 0) lengths.push_back(backend.shortest - 1);
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const bool accepted = length >= backend.shortest && length <= backend.longest;
        const long calls = backend.find_first_calls();
        int error = -1;
        EXPECT_EQ(rovel_open(missing_path(length).c_str(), &error), nullptr);
        EXPECT_EQ(error, 3);
        // Both kinds of length give code 3, so the count of searches is what tells them apart.
        EXPECT_EQ(backend.find_first_calls() - calls, accepted ? 1 : 0);
    }
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores. The flag marks checks that need the backend's find-first hooks.
const ROVEL_PROMISE promises[] = {
    {"ListsTheTreeAndItsDirectories", false, lists_the_tree},
    {"NestedListingsAreIndependent", false, nested_listings_are_independent},
    {"FailedAllocationIsOutOfMemory", false, failed_allocation_is_out_of_memory},
    {"OneMessageTable", false, one_message_table},
    {"FirstEntryComesFromFindFirst", true, first_entry_comes_from_find_first},
    {"NothingFoundIsAnEmptyListing", true, nothing_found_is_an_empty_listing},
    {"FindFirstFailuresGiveTheirCodes", true, find_first_failures_give_their_codes},
    {"PathLengthsOutsideTheLimitsAreNotFound", true, path_lengths_outside_the_limits_are_not_found},
};

}   // namespace

// The cases keep pointers to backend and to the table, so backend must outlive them.
std::vector<ROVEL_PROMISE_CASE> rovel_promise_cases(const ROVEL_BACKEND &backend) {
    std::vector<ROVEL_PROMISE_CASE> cases;
    for (const ROVEL_PROMISE &promise : promises)
        if (!promise.find_first_only || backend.find_first_calls != nullptr)
            cases.push_back({&backend, &promise});
    return cases;
}

// GoogleTest finds this by the type of the row, so it stands outside the unnamed namespace;
// without it a failure could show the row as raw bytes.
void PrintTo(const ROVEL_PROMISE_CASE &row, std::ostream *out) { *out << row.promise->name; }

std::string rovel_promise_case_name(const ::testing::TestParamInfo<ROVEL_PROMISE_CASE> &info) {
    return info.param.promise->name;
}

// Runs even when an assertion ended the check early, so a search lost on that way shows too.
void RovelPromise::TearDown() {
    if (GetParam().backend->open_searches != nullptr) {
        EXPECT_EQ(GetParam().backend->open_searches(), 0) << "a search left open";
    }
}

TEST_P(RovelPromise, Holds) {
    // Checked here because a constructor cannot use ASSERT_FALSE, which returns from its function.
    ASSERT_FALSE(tree.root.empty());
    GetParam().promise->check(*GetParam().backend, tree.root);
}
