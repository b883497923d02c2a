// ere_test_support.h: helpers shared by the ere match suites: a compiled pattern that
// discards itself, a sub-expression record written as text for table rows, and bytes
// shown quoted for failure messages.
#ifndef ERE_TEST_SUPPORT_H
#define ERE_TEST_SUPPORT_H

#include <cstdio>
#include <memory>
#include <string>

#include "ere.h"

using ERE_PTR = std::unique_ptr<ERE, void (*)(ERE *)>;

// The compiled pattern, or a null ERE_PTR when it does not compile.
inline ERE_PTR compile_pattern(const char *pattern, int flags = 0) {
    int error = 0;
    return ERE_PTR(ere_compile(pattern, flags, &error), ere_discard);
}

// The bytes quoted, those outside printable ASCII and the backslash as \xNN.
inline std::string shown(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return "'" + out + "'";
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
