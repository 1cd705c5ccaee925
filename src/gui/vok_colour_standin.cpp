// Stand-in colour choosers until the real ones land: each shows an empty
// panel titled as the chooser would be and posts nothing.
#include "vok_colour_panel.h"
#include "vok_widgets.h"

#include <cstring>

namespace {

struct standin {
  const char *title;
  gui_panel *panel;
};
standin panels[24];
int npanels = 0;

void show_standin(const char *title) {
  for (int i = 0; i < npanels; i++)
    if (!strcmp(panels[i].title, title)) return panels[i].panel->show();
  if (npanels == 24) return;
  gui_panel *p = new gui_panel(title, 200, 60);
  p->end();
  panels[npanels++] = {title, p};
  p->show();
}

}  // namespace

void gui_fancy_colour_chooser(const char *title, int) { show_standin(title); }
void gui_simple_colour_chooser(int) { show_standin("Colour Chart"); }
