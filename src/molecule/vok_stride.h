// Secondary structure of a molecule's residues.
//
// The store does not compute secondary structure: the first time any
// residue's class is asked for, the molecule's file is handed to an outside
// assignment program through a read pipe, and the one-letter classes it
// prints are kept in the residue table (residue_table.ss). The program is
// named by VOK_STRIDE, default "stride"; it gets the file name as its only
// argument and prints one "ASG" line per residue: chain id in column 10 ('-'
// for a blank chain), residue number with insertion code in columns 11-15,
// class letter in column 25. Other lines are echoed and skipped.
//
// The program runs at most once per loaded store, whatever the outcome, and
// never for SD data (ss_none): a missing or failing program leaves every
// residue unassigned, class 0. A program that cannot be run is not started;
// it is reported once a run, with the remedy (VOK_STRIDE, the stand-in
// tools/stride_standin.sh).
#pragma once

// Classes returned to callers.
enum ss_class {
  SS_COIL = 0,       // 'C', bridges 'B'/'b', anything else and unassigned
  SS_STRAND = 1,     // 'E'
  SS_TURN = 2,       // 'T'
  SS_HELIX_310 = 3,  // 'G'
  SS_HELIX = 4,      // 'H'
  SS_HELIX_PI = 5    // 'I'
};

// Class of residue r (0-based) of the current store; 0 out of range. The
// first call for a store runs the assignment program (unless ss_none).
int mol_residue_sstype(int r);
// Runs the assignment program on the current store's file and stores its
// letters: the result of closing the pipe, -1 when it cannot be run or
// started.
int mol_stride_pipe(void);
