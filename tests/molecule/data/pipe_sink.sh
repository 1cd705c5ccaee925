#!/bin/sh
# A program that molecules can be piped to in tests: copies its standard input
# to the file named by VOK_PIPE_OUT.
cat > "$VOK_PIPE_OUT"
