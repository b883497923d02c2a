// rovel_promises.h: the promises that every rovel backend keeps, as one table of
// checks that each backend suite runs on its own backend:
//   INSTANTIATE_TEST_SUITE_P(Win32, RovelPromise,
//                            ::testing::ValuesIn(rovel_promise_cases(win32_backend)),
//                            rovel_promise_case_name);
// Every backend: the listing of the test tree and of its sub-directories, nested
// listings, the allocation failure, the message table. The find-first backends
// (Win32, OS/2, DOS: find_first_calls set) also: the first entry comes from
// find-first, nothing found is an empty listing, a failing find-next ends the listing,
// the path-length limits and the find-first failure table. Each check runs on a fresh
// test tree (rovel_test_tree) made for it.
#ifndef ROVEL_PROMISES_H
#define ROVEL_PROMISES_H

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// The entries of the test tree (make_tree's form: a trailing "/" is a directory), and
// the sorted names that listing its root and its directory Sub gives on a backend that
// hands out the host's names, "." and ".." among them. Functions, so that the backend
// suites' tables, made before main, can copy them.
extern const std::vector<std::string> rovel_test_tree;
const std::vector<std::string> &rovel_test_tree_top();
const std::vector<std::string> &rovel_test_tree_sub();

// A test tree for one test, removed with the struct.
struct ROVEL_TEST_TREE {
    std::string root;
    ROVEL_TEST_TREE();
    ~ROVEL_TEST_TREE();
    ROVEL_TEST_TREE(const ROVEL_TEST_TREE &) = delete;
    ROVEL_TEST_TREE &operator=(const ROVEL_TEST_TREE &) = delete;
};

// A find-first failure and the code rovel_open gives for it.
struct ROVEL_FIND_FAILURE {
    unsigned long error;
    int code;
};

// One backend as the checks see it: how it names the test tree, and for the
// find-first backends the stand-in's hooks.
struct ROVEL_BACKEND {
    char separator;                    // joins the tree's root and a directory's name
    std::vector<std::string> top;      // the tree's root as listed, sorted
    std::string sub, empty;            // the two sub-directories as the backend names them
    std::vector<std::string> in_sub;   // sub's listing, sorted
    // Find-first backends only; find_first_calls is null on POSIX.
    long (*find_first_calls)() = nullptr;
    void (*fail_find_first)(unsigned long error) = nullptr;   // the next find-first fails so
    void (*fail_find_next)() = nullptr;                       // the next find-next fails
    long (*open_searches)() = nullptr;                        // null where the stand-in has none
    unsigned long nothing_found = 0;                          // the find-first error for no entry
    std::vector<ROVEL_FIND_FAILURE> failures = {};
    std::size_t shortest = 0, longest = 0;   // the path lengths rovel_open accepts
};

struct ROVEL_PROMISE {
    const char *name;
    bool find_first_only;
    void (*check)(const ROVEL_BACKEND &backend, const std::string &root);
};

struct ROVEL_PROMISE_CASE {
    const ROVEL_BACKEND *backend;
    const ROVEL_PROMISE *promise;
};

// GoogleTest shows a case by its promise's name.
void PrintTo(const ROVEL_PROMISE_CASE &row, std::ostream *out);

// The rows of the table that apply to backend.
std::vector<ROVEL_PROMISE_CASE> rovel_promise_cases(const ROVEL_BACKEND &backend);
std::string rovel_promise_case_name(const ::testing::TestParamInfo<ROVEL_PROMISE_CASE> &info);

class RovelPromise : public ::testing::TestWithParam<ROVEL_PROMISE_CASE> {
protected:
    void TearDown() override;
    ROVEL_TEST_TREE tree;
};

#endif   // ROVEL_PROMISES_H
