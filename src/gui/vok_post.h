// Posting a state change from a widget by its macro keyword.
//
// A panel's callback names the state the way a macro line would and passes
// the values in the kinds of the keyword's row: an int for 'i', a double for
// 'd' (2.0, not 2), a text pointer for 's'. The change goes through the state
// dispatcher like any other, so a lesson records it.
#pragma once

// Posts the keyword's state with its arguments; an unknown keyword is
// reported through vok_err and posts nothing.
void gui_post(const char *keyword, ...);
