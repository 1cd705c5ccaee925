#!/bin/sh
# A fixed assignment program for test_stride: prints the same lines whatever
# file it is given (its argument, $1), as the real program lays them out,
# with the cases the reader of its output must handle: a blank chain written
# '-', an insertion code, a chain and a residue the structure lacks, a line
# cut short before its class letter, and lines that are not assignments.
cat <<'END'
REM  -------------------- Secondary structure summary -------------------
CHN  inline.pdb -
ASG  ALA -    1    1    H          AlphaHelix    -57.00    -47.00       0.0      ~~~~
ASG  GLY -  52A    2    G          310Helix      -49.00    -26.00       0.0      ~~~~
ASG  SER B    7    3    E          Strand       -120.00    130.00       0.0      ~~~~
ASG  SER Z    7    4    H          AlphaHelix    -57.00    -47.00       0.0      ~~~~
ASG  SER B   99    5    H          AlphaHelix    -57.00    -47.00       0.0      ~~~~
ASG  SER B    8
END
