// colour.h: the colour functions of the trawlex command. Each one does nothing
// while the option colour is 0, except colour_autodetect, which only decides the
// default. Only the low bit of colour_match's argument counts: even is green, odd
// yellow. Implemented in colour.cpp.
#ifndef TRAWLEX_COLOUR_H
#define TRAWLEX_COLOUR_H

int colour_autodetect(void);
void colour_init(void);
void colour_normal(void);
void colour_file_prefix(void);
void colour_num_prefix(void);
void colour_match(int n);
void colour_term(void);

#endif   // TRAWLEX_COLOUR_H
