// ere_dump.h: test support that renders the ere library's internal records as short
// text, so that a test states a parse tree or an automaton in one line.
// Exported: the ere_dump_* functions below. Tested by ere_parse_test.cpp and
// ere_fsm_test.cpp, which use it throughout.
//
// Bytes: printable ASCII stands for itself, except the quote of its context, the
// backslash and (in classes) "-" and "]"; every other byte is \xHH.
//
// Parse tree (ere_dump_tree), one term per node, operands in parentheses:
//   EMPTY  CHAR a  NCHAR a  STRING "ab"  CCLASS [a-cx]  DOT
//   WORD NWORD DIGIT NDIGIT SPACE NSPACE  START END WORD_START WORD_END NBOUNDARY BOUNDARY
//   BACK 1 (as written: index 0)  QUERY(x)  PLUS(x)  STAR(x)  SUB(x)
//   REPEAT{2,5}(x)  REPEAT{2,}(x) (no maximum)  OR(x,y)  CAT(x,y)
//   e.g. 'abc|d|e' is OR(OR(CAT(STRING "ab",CHAR c),CHAR d),CHAR e).
// Character class (ere_dump_cclass): members in ascending order in brackets, runs of
//   three or more as first-last: [\x01-\x09\x0b-\xff] is any byte but NUL and "\n".
// Edge (ere_dump_edge): <kind>><target>, kinds written
//   'a' (character)  ~'a' (any but)  "ab" (string)  [..] (class)  dot
//   \w \W \d \D \s \S  eps  ^ $ \< \> \B \y  ( ) (sub start, end)  \1 (back, as written)
//   e.g. 'a'>1, eps>3, \>>2.
// Automaton (ere_dump_fsm): every state 0 .. n_states-1, separated by one space, as
//   <number><flags>{<edges in list order, comma-separated>}, flags F (finish),
//   P (on path), R (reachable); e.g. 'a' epsilon-free: 0R{'a'>1} 1FR{}.
#ifndef ERE_DUMP_H
#define ERE_DUMP_H

#include <string>

#include "ere_internal.h"

std::string ere_dump_tree(const MATCH *node);
std::string ere_dump_cclass(const unsigned char *set);
std::string ere_dump_edge(const EDGE &edge);
std::string ere_dump_fsm(const FSM *fsm);

// The parse tree of pattern, or "error <code>" when it does not parse.
std::string ere_dump_parse(const char *pattern, int flags = 0);
// The construction automaton of pattern: "<start>,<finish> n_edges <n>: <automaton>",
// or "error <code>" (18 when the builder runs out of room).
std::string ere_dump_nfa(const char *pattern, int flags = 0);
// The compiled pattern: "start <s> n_edges <n>: <automaton>", or "error <code>".
std::string ere_dump_compiled(const char *pattern, int flags = 0);

#endif   // ERE_DUMP_H
