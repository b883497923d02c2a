// ere_test_support.h: helpers shared by the ere match suites: a compiled pattern that
// discards itself, and a sub-expression record written as text for table rows.
#ifndef ERE_TEST_SUPPORT_H
#define ERE_TEST_SUPPORT_H

#include <memory>
#include <string>

#include "ere.h"

using ERE_PTR = std::unique_ptr<ERE, void (*)(ERE *)>;

// The compiled pattern, or a null ERE_PTR when it does not compile.
inline ERE_PTR compile_pattern(const char *pattern, int flags = 0) {
    int error = 0;
    return ERE_PTR(ere_compile(pattern, flags, &error), ere_discard);
}

// Each recorded entry as 'bytes'@offset, separated by spaces: "'aa'@0 ''@2".
inline std::string record_text(const char *text, const ERE_SUBS &subs) {
    std::string out;
    for (int i = 0; i < subs.count; i++) {
        if (i > 0) out += ' ';
        out += '\'';
        out.append(text + subs.sub[i].offset, size_t(subs.sub[i].length));
        out += "'@" + std::to_string(subs.sub[i].offset);
    }
    return out;
}

#endif   // ERE_TEST_SUPPORT_H
