// Exact series for translation matrices along z, in multiple precision.
//
// tm_gto_ser and tm_eto_ser fill a packed translation matrix (vok_tm.h) of
// order N for a distance R >= 0 in the GTO or ETO radial basis as finite sums
// in GMP floats, rounded to double only at the end. For every stored block
// ((n, l), (n', l')), with L = max(l, l'), J = min(l, l'):
//   P(p)  = sum over i + j = p of c(n, l, i) c(n', l', j)   (product of the
//           two radial polynomials)
//   S_k   = sum over p of P(p) I(k, l, l', p)                (integral table)
//   T[m]  = d(n, l) d(n', l') F sum over k of
//           (-1)^((k+l-l')/2 + l + l' + m) A(L, J, k, m) S_k
// over k = |l-l'|..l+l' with k + l + l' even, A the coupling table
// (vok_tm_coupling.h). With rise2(n) = Gamma(n+1/2)/Gamma(1/2):
//   GTO: d = (-1)^(n-l-1) sqrt((n-l-1)!/rise2(n)),
//        c = (-1)^j rise2(n) / (j! (n-l-1-j)! rise2(l+j+1)) (the coefficients
//        of the Laguerre polynomial L_(n-l-1)^(l+1/2)),
//        x = R / (2 sqrt(s)), s = hnl_scale(), F = exp(-x^2)/2,
//        I = B(k, (l+l'-k)/2 + p) of mp_bkj;
//   ETO: d = (2n+1) sqrt((n-l-1)!/(n+l+1)!),
//        c = (-1)^j (n+l+1+j)! / (j! (n-l-1-j)! rise2(l+j+2)),
//        x = t R, t = tnl_scale(), F = exp(-x)/2,
//        I = D(k, (l+l'-k)/2, l+l'+2+p) of mp_dkjn.
// The result is the overlap matrix of the move by -R (see vok_tm.h); tm_neg
// turns it into the move by +R. Both generators report their time.
//
// The caller sets the GMP precision (tm_get: 160 bits for GTO, 192 for ETO).
// The tables d and c are built on the first call of each basis for n <= 33,
// at the precision then in force, and kept until tm_bits.
#pragma once

// T: tm_dim(N) doubles; N in 1..33; R >= 0 in Angstrom.
void tm_gto_ser(int N, double *T, double R);
void tm_eto_ser(int N, double *T, double R);
// Sets the coupling precision to max(bits, 256) and both series precisions
// to max(bits, 32), frees every table of the series, of the other methods and
// the coupling table, sets the default GMP precision to bits (256 when
// bits < 1) and returns the previous default.
int tm_bits(int bits);
