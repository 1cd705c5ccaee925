// Guarded memory: guards, sizes, resizing, double frees and the growth report.
#include "vok_capture.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Each request is rounded up to a multiple of 4 bytes (5 gives 8, 1000003 gives 1000004, 0 stays
// 0), and every user pointer is 16-byte aligned.
TEST(VmBlock, SizesAlignmentAndGuards) {
  struct {
    size_t request;
    size_t size;
  } cases[] = {{0, 0}, {1, 4}, {5, 8}, {16, 16}, {1000003, 1000004}};
  for (auto c : cases) {
    void *p = vok_vm_get(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((uintptr_t)p % 16, 0u) << c.request;
    EXPECT_EQ(vok_vm_size(p), c.size) << c.request;
    EXPECT_EQ(vok_vm_check(p, "fresh"), 1) << c.request;
    vok_vm_free(p);
  }
}

TEST(VmBlock, GuardsCatchOverrunAndUnderrun) {
  message_capture cap;
  char *p = (char *)vok_vm_get(10);  // 3 words; the top guard is word 3
  // Byte 12 is the first byte past the three rounded-up words, so it lands in the top guard word.
  p[12] = 0x55;
  EXPECT_EQ(vok_vm_check(p, "overrun"), 0);
  EXPECT_NE(cap.text().find("*Error* Top memory guard word clobbered"), std::string::npos);
  EXPECT_NE(cap.text().find("overrun"), std::string::npos);
  vok_vm_free(p);  // still freed, reported again

  cap.clear();
  char *q = (char *)vok_vm_get(8);
  // The byte just before the user pointer belongs to the low guard word.
  q[-1] = 0;
  EXPECT_EQ(vok_vm_check(q, "underrun"), 0);
  EXPECT_NE(cap.text().find("*Error* Low memory guard word clobbered"), std::string::npos);
  vok_vm_free(q);
}

TEST(VmBlock, ZeroSizedBlockHasItsTopGuardAtTheUserPointer) {
  uint32_t *p = (uint32_t *)vok_vm_get(0);
  // With a rounded size of 0 there are no user words, so the first word at the pointer is already
  // the top guard pattern.
  EXPECT_EQ(*p, 0xDEAFACEDu);
  vok_vm_free(p);
}

TEST(VmBlock, SecondFreeIsReportedNotPassedOn) {
  message_capture cap;
  int64_t before = vok_vm_total();
  void *p = vok_vm_get(4096);
  vok_vm_free(p);
  EXPECT_TRUE(cap.text().empty());
  // The second free must only report; the unchanged total below shows the block was not released
  // twice.
  vok_vm_free(p);
  EXPECT_NE(cap.text().find("*Error* Memory block"), std::string::npos);
  EXPECT_NE(cap.text().find("freed twice"), std::string::npos);
  EXPECT_EQ(vok_vm_total(), before);
  // Large blocks go back to the system at once; a second free must not touch them.
  void *big = vok_vm_get(8 << 20);
  vok_vm_free(big);
  // For a large block the second free must still not touch memory already handed back to the
  // system.
  vok_vm_free(big);
  EXPECT_EQ(vok_vm_total(), before);
}

TEST(VmBlock, ModCopiesTheSmallerSizeAndZeroFill) {
  unsigned char *p = (unsigned char *)vok_vm_get_0(64);
  for (int i = 0; i < 64; i++) EXPECT_EQ(p[i], 0);
  for (int i = 0; i < 64; i++) p[i] = (unsigned char)i;
  // Shrinking keeps the first 16 bytes; growing to 256 then copies only those 16, the smaller of
  // the two sizes.
  p = (unsigned char *)vok_vm_mod(p, 16);
  EXPECT_EQ(vok_vm_size(p), 16u);
  EXPECT_EQ(vok_vm_check(p, "shrunk"), 1);
  p = (unsigned char *)vok_vm_mod(p, 256);
  for (int i = 0; i < 16; i++) EXPECT_EQ(p[i], i);
  EXPECT_EQ(vok_vm_check(p, "grown"), 1);
  vok_vm_free(p);
  char *s = vok_vm_strdup("receptor");
  EXPECT_STREQ(s, "receptor");
  // "receptor" plus its terminator is 9 bytes, rounded up to 12.
  EXPECT_EQ(vok_vm_size(s), 12u);
  vok_vm_free(s);
}

TEST(VmTotals, GetAndFreeBalanceAndPeakHolds) {
  int64_t before = vok_vm_total();
  std::vector<void *> blocks;
  for (int i = 0; i < 100; i++) blocks.push_back(vok_vm_get(10000));
  // The total is compared in units of 1024 bytes: 100 blocks of 10000 bytes give at least 976.
  EXPECT_GE(vok_vm_total() - before, 100 * 10000 / 1024);
  EXPECT_GE(vok_vm_max(), vok_vm_total());
  for (void *p : blocks) vok_vm_free(p);
  EXPECT_EQ(vok_vm_total(), before);
}

TEST(VmReport, DefaultLevelReportsOnceWhenFiftyMegabytesAreCrossed) {
  message_capture cap;
  vok_vm_debug(0);
  void *a = vok_vm_get(49u << 20);
  EXPECT_EQ(cap.text(), "");
  // The 2 MB block pushes the total past 50 MB, which gives exactly one line.
  void *b = vok_vm_get(2u << 20);
  EXPECT_EQ(cap.text(), "vm: 50.00 MB.\n");
  vok_vm_free(b);
  vok_vm_free(a);
  EXPECT_EQ(cap.text(), "vm: 50.00 MB.\n");  // shrinking is silent at level 0
}

TEST(VmReport, LevelOneReportsEveryMegabyteBothWays) {
  message_capture cap;
  vok_vm_debug(1);
  void *a = vok_vm_get(3u << 20);
  EXPECT_NE(cap.text().find("vm: "), std::string::npos);
  cap.clear();
  vok_vm_free(a);
  EXPECT_NE(cap.text().find("vm: "), std::string::npos);
  // The level goes back to 0 so that later tests see the default reporting.
  vok_vm_debug(0);
}

TEST(VmReport, LevelTwoTracesEveryCall) {
  message_capture cap;
  vok_vm_debug(2);
  void *p = vok_vm_get(40);
  vok_vm_free(p);
  vok_vm_debug(0);
  EXPECT_NE(cap.text().find("vok_vm_get:  "), std::string::npos);
  EXPECT_NE(cap.text().find("(40)\n"), std::string::npos);
  EXPECT_NE(cap.text().find("vok_vm_free: "), std::string::npos);
}
