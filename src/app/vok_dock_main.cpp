// Entry of the docking command: everything happens in vok_dock_main.
#include "vok_dock.h"

int main(int argc, char **argv) { return vok_dock_main(argc, argv); }
