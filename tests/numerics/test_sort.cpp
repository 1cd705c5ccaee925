// Index sorts by byte radix and run lengths, against plain comparison sorts.
#include "vok_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

// The order the radix sorts promise, by comparison: ascending, equal keys in
// input order, except that keys with the sign bit set (negative, and -0.0)
// come first and equal ones among them in reverse input order.
template <class T>
static std::vector<int> reference_order(const std::vector<T> &keys) {
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int i, int j) {
    if (keys[i] != keys[j]) return keys[i] < keys[j];
    bool ni = std::signbit((double)keys[i]), nj = std::signbit((double)keys[j]);
    if (ni != nj) return ni;
    return ni && std::is_floating_point<T>::value ? i > j : i < j;
  });
  return order;
}

template <class T>
static std::vector<int> run_sort(int (*sort)(const T *, int, int *), const std::vector<T> &keys) {
  std::vector<int> order(keys.size(), -7);
  EXPECT_EQ(sort(keys.data(), (int)keys.size(), order.data()), 0);
  return order;
}

TEST(Sort, SmallCases) {
  EXPECT_EQ(run_sort<uint32_t>(vok_sortu, {5, 3, 5, 1}), (std::vector<int>{3, 1, 0, 2}));
  EXPECT_EQ(run_sort<int32_t>(vok_sortl, {-1, 2, -3}), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(run_sort<uint32_t>(vok_sortu, {0xFFFFFFFFu, 2, 0xFFFFFFFDu}),
            (std::vector<int>{1, 2, 0}));  // the same bits as unsigned
  EXPECT_EQ(run_sort<float>(vok_sortf, {1.5f, -2.0f, -0.5f, 0.0f, -2.0f}),
            (std::vector<int>{4, 1, 2, 3, 0}));
  EXPECT_EQ(run_sort<float>(vok_sortf, {0.0f, -0.0f}), (std::vector<int>{1, 0}));
  EXPECT_EQ(run_sort<double>(vok_sortd, {1.5, -2.0, -0.5, 0.0, -2.0}),
            (std::vector<int>{4, 1, 2, 3, 0}));
}

// Many keys with many repeats, over narrow and full ranges, so that runs of
// equal keys, every byte position and both signs are exercised.
template <class T, class Gen>
static void check_random(int (*sort)(const T *, int, int *), Gen gen, const char *name) {
  std::mt19937 rng(1971);
  for (int n : {1, 2, 3, 100, 5000}) {
    std::vector<T> keys(n);
    for (T &k : keys) k = gen(rng);
    EXPECT_EQ(run_sort(sort, keys), reference_order(keys)) << name << ", n = " << n;
  }
}

TEST(Sort, RandomKeysMatchTheReferenceOrder) {
  check_random<uint32_t>(vok_sortu, [](std::mt19937 &g) { return (uint32_t)g(); }, "u32 full");
  check_random<uint32_t>(vok_sortu, [](std::mt19937 &g) { return (uint32_t)(g() % 40) << 20; },
                         "u32 repeats");
  check_random<int32_t>(vok_sortl, [](std::mt19937 &g) { return (int32_t)g(); }, "i32 full");
  check_random<int32_t>(vok_sortl, [](std::mt19937 &g) { return (int32_t)(g() % 41) - 20; },
                        "i32 repeats");
  check_random<float>(
      vok_sortf,
      [](std::mt19937 &g) { return std::ldexp((float)((int)(g() % 2001) - 1000), (int)(g() % 40) - 20); },
      "float wide");
  check_random<float>(vok_sortf, [](std::mt19937 &g) { return (float)((int)(g() % 9) - 4) * 0.25f; },
                      "float repeats");
  check_random<double>(vok_sortd, [](std::mt19937 &g) { return ((int)(g() % 9) - 4) * 0.1; },
                       "double repeats");
  check_random<double>(
      vok_sortd, [](std::mt19937 &g) { return std::ldexp((double)(int)g(), (int)(g() % 600) - 300); },
      "double wide");
}

TEST(Sort, RecordsByTheirFirstWord) {
  const int stride = 3, n = 7;
  int32_t rec[n * stride];
  std::vector<int32_t> first(n);
  for (int i = 0; i < n; i++) {
    first[i] = (i * 5) % 4 - 2;
    rec[i * stride] = first[i];
    rec[i * stride + 1] = 1000 - i;  // other words must not matter
    rec[i * stride + 2] = -i;
  }
  std::vector<int> order(n);
  ASSERT_EQ(vok_sortj(rec, n, stride, order.data()), 0);
  EXPECT_EQ(order, reference_order(first));
}

TEST(Sort, EmptyInputLeavesOrderAlone) {
  int order[2] = {-5, -6};
  uint32_t u = 1;
  float f = 1.0f;
  const char *s = "a";
  EXPECT_EQ(vok_sortu(&u, 0, order), 0);
  EXPECT_EQ(vok_sortf(&f, -1, order), 0);
  EXPECT_EQ(vok_sortc(&s, 0, order), 0);
  EXPECT_EQ(order[0], -5);
  EXPECT_EQ(order[1], -6);
}

// The text sort is not stable, so it is checked as a sorted permutation.
TEST(Sort, StringsComeOutSortedByStrcmp) {
  std::vector<std::vector<const char *>> cases = {
      {"one"},
      {"b", "a"},
      {"pear", "apple", "fig", "apple", "kiwi", "", "fig", "banana", "cherry", "apple"},
      {"z", "y", "x", "w", "v", "u", "t", "s"},
      {"a", "a", "a", "a"},
  };
  for (const auto &strs : cases) {
    int n = (int)strs.size();
    std::vector<int> order(n, -1);
    ASSERT_EQ(vok_sortc(strs.data(), n, order.data()), 0);
    std::vector<int> seen(order);
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < n; i++) EXPECT_EQ(seen[i], i);
    for (int i = 1; i < n; i++) EXPECT_LE(strcmp(strs[order[i - 1]], strs[order[i]]), 0);
  }
}

TEST(Sort, RunLengths) {
  const int32_t k[] = {1, 1, 1, 2};
  struct row {
    int i, want;
  } rows[] = {{0, 3}, {1, 2}, {3, 1}, {4, 0}, {9, 0}, {-1, 0}};
  for (const row &c : rows) {
    EXPECT_EQ(vok_spanl(k, c.i, 4), c.want) << c.i;
    EXPECT_EQ(vok_spani(k, c.i, 4), c.want) << c.i;
  }
  // Through an order: keys 2, 1, 2, 1 visited as 1, 1, 2, 2.
  const int32_t u[] = {2, 1, 2, 1};
  const int order[] = {1, 3, 0, 2};
  EXPECT_EQ(vok_spanl_s(u, 0, 4, order), 2);
  EXPECT_EQ(vok_spanl_s(u, 2, 4, order), 2);
  EXPECT_EQ(vok_spanl_s(u, 3, 4, order), 1);
  EXPECT_EQ(vok_spanl_s(u, 4, 4, order), 0);
}

// A slow drift: each step is within 1e-6 of the one before it, the third key
// is not within 1e-6 of the first.
TEST(Sort, FloatRunsCompareNeighboursOrTheFirst) {
  const float f[] = {1.0f, 1.0f + 6e-7f, 1.0f + 12e-7f, 2.0f};
  const int order[] = {0, 1, 2, 3};
  EXPECT_EQ(vok_spanf(f, 0, 4), 3);
  EXPECT_EQ(vok_spanf_s(f, 0, 4, order), 2);
  EXPECT_EQ(vok_spanf(f, 3, 4), 1);
  EXPECT_EQ(vok_spanf_s(f, 4, 4, order), 0);
}
