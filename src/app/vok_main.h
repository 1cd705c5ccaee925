// Program start-up: reads the environment and the command line, then runs.
#pragma once

// Runs Vok with its command line; the process exit status.
int vok_main(int argc, char **argv);
