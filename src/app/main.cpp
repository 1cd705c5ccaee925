// Program entry: everything happens in vok_main.
#include "vok_main.h"

int main(int argc, char **argv) { return vok_main(argc, argv); }
