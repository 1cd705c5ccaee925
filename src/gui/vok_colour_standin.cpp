// Stand-in colour choosers until their implementation lands: a bare panel
// in place of the fancy chooser and nothing for the colour map. Delete this
// file when vok_colour_panel.cpp arrives.
#include "vok_colour_panel.h"

#include "vok_log.h"
#include "vok_widgets.h"

static gui_panel *standin = nullptr;

void gui_simple_colour_chooser(int id) { vok_wrn("No colour map for state %d yet.\n", id); }

void gui_fancy_colour_chooser(const char *title, int) {
  if (!standin) {
    standin = new gui_panel(title, 220, 195);
    standin->end();
  }
  standin->label(title);
  standin->show();
}
