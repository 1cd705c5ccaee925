// Posting a state change from a widget.
//
// Widgets name the states they post by macro keyword; the id and the kinds
// of the arguments come from the keyword table, so a widget cannot post an
// argument of the wrong kind. post_args is the one road: the wrappers below
// only gather the values for it.
#pragma once

// The id of a keyword, -1 when the table has no such keyword.
int kw(const char *keyword);
// Posts state id (nothing for a negative id) with n arguments taken, in the
// kinds of the id's row, from iv (ints), dv (doubles) or text (strings).
// A missing array gives zeros.
void post_args(int id, int n, const int *iv, const double *dv, const char *text);
void post0(const char *keyword);
void post_int(const char *keyword, int v);
void post_ints(const char *keyword, int a, int b);
void post_double(const char *keyword, double d);
void post_text(int id, const char *text);
