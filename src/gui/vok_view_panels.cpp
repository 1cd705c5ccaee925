// Installs the view panels.
#include "vok_view_panels.h"

#include "vok_about_panel.h"
#include "vok_hetero_panel.h"
#include "vok_light_panel.h"
#include "vok_projection_panel.h"
#include "vok_solid_panel.h"

// Runs each view panel's installer once, lighting first and solid models last.
void gui_install_view_panels(void) {
  gui_install_light_panel();
  gui_install_projection_panel();
  gui_install_about_panel();
  gui_install_hetero_panel();
  gui_install_solid_panel();
}
