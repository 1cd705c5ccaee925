// Element table and text-line buffer.
#include "vok_elements.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <string>

// Lookup is exact and case-sensitive, so "CL" and "" give -1. Rows outside the table, 80 and -1,
// give the symbol "XX".
TEST(Elements, SymbolsAreCaseSensitive) {
  struct {
    const char *symbol;
    int row;
  } cases[] = {{"H", 0}, {"Cl", 16}, {"CL", -1}, {"Hg", 79}, {"XX", -1}, {"", -1}};
  for (auto &c : cases) EXPECT_EQ(sdf_find_element(c.symbol), c.row) << c.symbol;
  EXPECT_STREQ(sdf_get_element(16), "Cl");
  EXPECT_STREQ(sdf_get_element(80), "XX");
  EXPECT_STREQ(sdf_get_element(-1), "XX");
}

TEST(Elements, WeightsAndRadii) {
  EXPECT_DOUBLE_EQ(sdf_get_atwt(5), 12.011);
  EXPECT_DOUBLE_EQ(sdf_get_rvdw(7), 1.52);
  EXPECT_EQ(sdf_get_atwt(57), 0.0);  // lanthanides carry no weight
  // Any row outside the table reads as zero weight and zero radius.
  for (int n : {-1, 80}) {
    EXPECT_EQ(sdf_get_atwt(n), 0.0);
    EXPECT_EQ(sdf_get_rvdw(n), 0.0);
  }
}

// Rows 0 and 1 give 1 orbital under every method tried. Row 12 gives 9 only with "AM1*", and row
// 99, outside the table, gives 4.
TEST(Elements, OrbitalCountsByMethod) {
  struct {
    int row;
    const char *method;
    int naos;
  } cases[] = {{5, "AM1", 4}, {12, "AM1*", 9}, {12, "AM1", 4}, {20, "MNDOD", 4},
               {0, "MNDOD", 1}, {1, "AM1", 1},  {99, "AM1*", 4}, {79, "MNDOD", 4}};
  for (auto &c : cases) EXPECT_EQ(sdf_get_naos(c.row, c.method), c.naos) << c.row << " " << c.method;
}

TEST(LineBuffer, CapacityZeroTakes5000LinesBeforeGrowing) {
  line_buffer *b = tbf_open(0);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 5000; i++) tbf_writeln(b, "x");
  EXPECT_EQ(b->capacity, 5000);
  tbf_writeln(b, "last");
  EXPECT_EQ(b->capacity, 10000);
  EXPECT_EQ(tbf_size(b), 5001);
  EXPECT_STREQ(tbf_line(b, 5000), "last");
  EXPECT_EQ(tbf_line(b, 5001), nullptr);
  EXPECT_EQ(tbf_line(b, -1), nullptr);
  tbf_close(b);
}

// Seven values at three a line fill lines of 3, 3 and 1. Closing the buffer returns the VM byte
// total to its value before the open.
TEST(LineBuffer, WritevSplitsValuesIntoLines) {
  int64_t before = vok_vm_total();
  line_buffer *b = tbf_open(4);
  double v[7] = {1, 2, 3, 4, 5, 6, 7};
  tbf_writev(b, 3, "%4.1f", 7, v);
  ASSERT_EQ(tbf_size(b), 3);
  EXPECT_STREQ(tbf_line(b, 0), " 1.0 2.0 3.0");
  EXPECT_STREQ(tbf_line(b, 2), " 7.0");
  tbf_close(b);
  EXPECT_EQ(vok_vm_total(), before);
}

// A line stops at 130 characters, which is 13 fields of width 10. Free layout puts 40 values on
// lines of 13, 13, 13 and 1, which with the first line makes 5. A null buffer ignores writes and
// reports size 0.
TEST(LineBuffer, WritevNeverPassesTheLineLength) {
  line_buffer *b = tbf_open(1);
  double v[40];
  for (double &x : v) x = 1.0;
  tbf_writev(b, 40, "%10.3f", 40, v);  // 400 characters asked for on one line
  ASSERT_EQ(tbf_size(b), 1);
  EXPECT_EQ(std::string(tbf_line(b, 0)).size(), 130u);
  tbf_writev(b, -1, "%10.3f", 40, v);  // free layout: 13 values a line
  EXPECT_EQ(tbf_size(b), 5);
  tbf_close(b);
  tbf_writeln(nullptr, "ignored");
  EXPECT_EQ(tbf_size(nullptr), 0);
}
