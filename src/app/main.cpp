// Program entry: the window's hooks go in first, so that both roads keep
// the same settings; then everything happens in vok_main.
#include "vok_gui_shims.h"
#include "vok_main.h"

int main(int argc, char **argv) {
  gui_install_hooks();
  return vok_main(argc, argv);
}
