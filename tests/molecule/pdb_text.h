// Small PDB fixtures written in the test itself and fed to the reader as a
// stream, with a line builder that puts each field in its columns.
//
//   std::string pdb = atom("ATOM", 1, " N  ", "ALA", 'A', "1", 0, 0, 0) + "END\n";
//   ASSERT_EQ(read_text(pdb), 1);     // record 1 holds it, current
#pragma once

#include "vok_file.h"
#include "vok_load.h"
#include "vok_mol.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// A stream reading text, through an anonymous in-memory file.
inline file_stream *text_stream(const std::string &text) {
  int fd = memfd_create("pdb", 0);
  if (fd < 0) return nullptr;
  if (write(fd, text.data(), text.size()) != (ssize_t)text.size() || lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return nullptr;
  }
  return vok_fdopen(fd, "r", 0);
}

// Reads text into store record `record` (emptied first, left current) as the
// file "inline.pdb"; the reader's result.
inline int read_text(const std::string &text, int record = 1) {
  mol_select(record);
  mol_store *s = mol_current();
  mol_mem_free(s);
  file_stream *fs = text_stream(text);
  if (!fs) return -1;
  int ok = vok_read_pdb(fs, "inline.pdb", s);
  vok_fclose(fs);
  return ok;
}

// One ATOM/HETATM line: name is the 4-column name field (" CA ", "HD21").
inline std::string atom(const char *record, int serial, const char *name, const char *residue,
                        char chain, const char *number, double x, double y, double z,
                        char altloc = ' ', double occupancy = 1.0, double temperature = 20.0) {
  char line[96];
  snprintf(line, sizeof line, "%-6s%5d %-4s%c%-3s %c%4s    %8.3f%8.3f%8.3f%6.2f%6.2f\n", record,
           serial, name, altloc, residue, chain, number, x, y, z, occupancy, temperature);
  return line;
}

inline std::string ter(int serial, const char *residue, char chain, const char *number) {
  char line[40];
  snprintf(line, sizeof line, "TER   %5d      %-3s %c%4s\n", serial, residue, chain, number);
  return line;
}

// The first three residues of ubiquitin (PDB entry 1UBQ, as bundled in
// data/1ubq.pdb): MET GLN ILE, heavy atoms only.
inline const char *ubiquitin_head() {
  return "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  9.67\n"
         "ATOM      2  CA  MET A   1      26.266  25.413   2.842  1.00 10.38\n"
         "ATOM      3  C   MET A   1      26.913  26.639   3.531  1.00  9.62\n"
         "ATOM      4  O   MET A   1      27.886  26.463   4.263  1.00  9.62\n"
         "ATOM      5  CB  MET A   1      25.112  24.880   3.649  1.00 13.77\n"
         "ATOM      6  CG  MET A   1      25.353  24.860   5.134  1.00 16.29\n"
         "ATOM      7  SD  MET A   1      23.930  23.959   5.904  1.00 17.17\n"
         "ATOM      8  CE  MET A   1      24.447  23.984   7.620  1.00 16.11\n"
         "ATOM      9  N   GLN A   2      26.335  27.770   3.258  1.00  9.27\n"
         "ATOM     10  CA  GLN A   2      26.850  29.021   3.898  1.00  9.07\n"
         "ATOM     11  C   GLN A   2      26.100  29.253   5.202  1.00  8.72\n"
         "ATOM     12  O   GLN A   2      24.865  29.024   5.330  1.00  8.22\n"
         "ATOM     13  CB  GLN A   2      26.733  30.148   2.905  1.00 14.46\n"
         "ATOM     14  CG  GLN A   2      26.882  31.546   3.409  1.00 17.01\n"
         "ATOM     15  CD  GLN A   2      26.786  32.562   2.270  1.00 20.10\n"
         "ATOM     16  OE1 GLN A   2      27.783  33.160   1.870  1.00 21.89\n"
         "ATOM     17  NE2 GLN A   2      25.562  32.733   1.806  1.00 19.49\n"
         "ATOM     18  N   ILE A   3      26.849  29.656   6.217  1.00  5.87\n"
         "ATOM     19  CA  ILE A   3      26.235  30.058   7.497  1.00  5.07\n"
         "ATOM     20  C   ILE A   3      26.882  31.428   7.862  1.00  4.01\n"
         "ATOM     21  O   ILE A   3      27.906  31.711   7.264  1.00  4.61\n"
         "ATOM     22  CB  ILE A   3      26.344  29.050   8.645  1.00  6.55\n"
         "ATOM     23  CG1 ILE A   3      27.810  28.748   8.999  1.00  4.72\n"
         "ATOM     24  CG2 ILE A   3      25.491  27.771   8.287  1.00  5.58\n"
         "ATOM     25  CD1 ILE A   3      27.967  28.087  10.417  1.00 10.83\n";
}

// Names of the atoms of residue r (internal names, in order), space-joined.
inline std::string residue_atoms(int r) {
  int first, last;
  mol_residue_atoms(r, &first, &last);
  std::string names;
  for (int i = first; i >= 0 && i <= last; i++) names += std::string(names.empty() ? "" : " ") + mol_atom_iname(i);
  return names;
}

inline std::string residue_name(int r) {
  char name[5], number[6];
  mol_residue_name(r, name, number);
  return name;
}
