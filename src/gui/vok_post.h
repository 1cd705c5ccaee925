// Posting states from widgets by keyword: each call turns into one
// vok_update_state with the keyword's state id and the argument kinds of its
// row (an unknown keyword posts nothing).
#pragma once

int kw(const char *keyword);
// n arguments of state id, taken by kind from iv, dv or text.
void post_args(int id, int n, const int *iv, const double *dv, const char *text);
void post0(const char *keyword);
void post_int(const char *keyword, int v);
void post_ints(const char *keyword, int a, int b);
void post_double(const char *keyword, double d);
void post_text(int id, const char *text);
