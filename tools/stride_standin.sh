#!/bin/sh
# A stand-in for the secondary-structure assignment program that Vok runs
# through a pipe (VOK_STRIDE), for machines that lack the real one:
#
#     VOK_STRIDE=tools/stride_standin.sh vok structure.pdb
#
# It reads the PDB file named as its argument (gzip- or bzip2-compressed too)
# and prints, for each residue of the first model with a CA atom, one line in
# the program's layout:
#
#     ASG  ALA A   52A   12    H
#
# residue name in columns 6-8, chain in column 10 ('-' when blank), residue
# number and insertion code right-aligned in columns 11-15, ordinal in 17-20,
# class letter in column 25. The classes come from CA geometry alone, a rough
# rule with the right shape: residues i..i+3 are helix (H) when CA(i) lies
# within 5.6 A of CA(i+3) and 6.6 A of CA(i+4) (an alpha helix rises 5.0-5.4
# and 6.2 A); a residue whose neighbours' CAs lie at least 6.4 A apart sits in
# an extended strand (E); the rest is coil (C). Chain breaks (CA more than
# 4.2 A from the previous one, or a new chain) end every run.
file=$1
case "$file" in
  *.gz) reader="gzip -dc" ;;
  *.bz2 | *.bz) reader="bzip2 -dc" ;;
  *) reader="cat" ;;
esac
$reader "$file" | awk '
function d(i, j) { return sqrt((x[i]-x[j])^2 + (y[i]-y[j])^2 + (z[i]-z[j])^2) }
function same(i, j) { return j >= 1 && j <= n && chain[i] == chain[j] && brk[i] == brk[j] }
/^ENDMDL/ { exit }
/^ATOM  |^HETATM/ {
  if (substr($0, 13, 4) != " CA " || (substr($0, 17, 1) != " " && substr($0, 17, 1) != "A")) next
  n++
  name[n] = substr($0, 18, 3); chain[n] = substr($0, 22, 1)
  num = substr($0, 23, 5); gsub(/ /, "", num); number[n] = num
  x[n] = substr($0, 31, 8) + 0; y[n] = substr($0, 39, 8) + 0; z[n] = substr($0, 47, 8) + 0
  brk[n] = (n > 1 && (chain[n] != chain[n-1] || d(n, n-1) > 4.2)) ? brk[n-1] + 1 : (n > 1 ? brk[n-1] : 0)
}
END {
  print "REM  Secondary structure from CA geometry (Vok stand-in)"
  for (i = 1; i <= n; i++) cls[i] = "C"
  for (i = 2; i < n; i++)
    if (same(i, i-1) && same(i, i+1) && d(i-1, i+1) >= 6.4) cls[i] = "E"
  for (i = 1; i + 4 <= n; i++)
    if (same(i, i+4) && d(i, i+3) <= 5.6 && d(i, i+4) <= 6.6)
      for (k = i; k <= i + 3; k++) cls[k] = "H"
  for (i = 1; i <= n; i++) {
    c = chain[i] == " " ? "-" : chain[i]
    printf "ASG  %3s %s%5s %4d    %s\n", name[i], c, number[i], i, cls[i]
  }
}'
