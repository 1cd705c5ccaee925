// Posting a state change from a widget by its macro keyword.
#include "vok_post.h"

#include "vok_cmd.h"
#include "vok_log.h"
#include "vok_state.h"

#include <cstdarg>

void gui_post(const char *keyword, ...) {
  const vok_keyword *row = vok_find_keyword(keyword);
  if (!row) {
    vok_err("No state for the keyword %s\n", keyword);
    return;
  }
  // The variadic values are read in the row's kinds, as the dispatcher's
  // own variadic form reads them.
  state_args a{};
  va_list ap;
  va_start(ap, keyword);
  for (const char *k = row->kinds; k && *k && a.n < 5; k++, a.n++) {
    a.kinds[a.n] = *k;
    if (*k == 'i') a.i[a.n] = va_arg(ap, int);
    if (*k == 'd') a.d[a.n] = va_arg(ap, double);
    if (*k == 's') a.s[a.n] = va_arg(ap, const char *);
  }
  va_end(ap);
  vok_update_state_args(row->id, &a);
}
