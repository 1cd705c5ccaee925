// The leak checker of the sanitizer build, in the environment the suite
// runs every test with (ASAN_OPTIONS and LSAN_OPTIONS, set in the top
// CMakeLists): it runs to its end whatever the heap's layout, and it still
// finds a leak. Each case runs in a child of the test, which tells its
// result by its exit status. A plain build has no checker and skips.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VOK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOK_LEAK_CHECKED 1
#endif
#endif

#ifdef VOK_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// A child's exit status. The sanitizer runtime ends a process it gave up on
// with 1.
enum { CLEAN = 0, DIED = 1, LEAKED = 2, NOT_PLACED = 3, NO_MODULE = 4 };

#ifdef VOK_LEAK_CHECKED

const size_t kStorage = 24;  // leak_check_module's thread storage
const uintptr_t kPage = 4096;

// The blocks taken to steer the next allocation; a global holds them, so
// they are no leak.
void *steering[4096];

// Loads the module, then takes blocks of its storage's size until the next
// one would start 16 bytes past a page (ASan hands out the chunks of a size
// at a fixed stride, in address order), so that glibc's allocation of the
// storage on its first use lands there. The check then scans the storage.
int storage_past_a_page(void) {
  void *module = dlopen(LEAK_CHECK_MODULE, RTLD_NOW);
  auto storage = module ? (void *(*)(void))dlsym(module, "leak_check_module_storage") : nullptr;
  if (!storage) return NO_MODULE;
  uintptr_t last = 0;
  for (void *&b : steering) {
    uintptr_t p = (uintptr_t)(b = malloc(kStorage));
    if (last && p > last && (2 * p - last) % kPage == 16) break;
    last = p;
  }
  if ((uintptr_t)storage() % kPage != 16) return NOT_PLACED;
  return __lsan_do_recoverable_leak_check() ? LEAKED : CLEAN;
}

// Blocks whose only pointers sit in a list that is freed: lost, as a leak
// of Vok's would be. The report goes nowhere; the status tells.
int blocks_of_a_freed_list(void) {
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  const int n = 16;
  void **list = (void **)malloc(n * sizeof(void *));
  for (int i = 0; i < n; i++) list[i] = malloc(64);
  free(list);
  return __lsan_do_recoverable_leak_check() ? LEAKED : CLEAN;
}

#endif

}  // namespace

// Glibc allocates the thread storage of a library loaded at run time (the
// GL driver's compiler has some) through ASan's malloc. A block that
// started 16 bytes past a page made the runtime read ASan's chunk header
// before it as glibc's, and the leak checker crashed scanning the garbage
// bounds ("Tracer caught signal 11") after every test of the binary had
// passed. A checker that no longer ran at all would pass that case too:
// the second case is a leak it must find.
TEST(LeakCheck, RunsThroughThreadStoragePastAPageAndStillFindsLeaks) {
#ifndef VOK_LEAK_CHECKED
  GTEST_SKIP() << "this build has no leak checker";
#else
  const struct {
    const char *name;
    int (*body)(void);
    int expected;
  } cases[] = {
      {"thread storage 16 bytes past a page", storage_past_a_page, CLEAN},
      {"blocks of a freed list", blocks_of_a_freed_list, LEAKED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(c.body());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    int code = WEXITSTATUS(status);
    ASSERT_NE(code, NO_MODULE) << "could not load " << LEAK_CHECK_MODULE;
    if (code == NOT_PLACED) {
      ADD_FAILURE() << "the storage did not land 16 bytes past a page: ASan no longer hands out a "
                       "size's chunks in address order, and the case needs another way to place it";
      continue;
    }
    EXPECT_EQ(code, c.expected) << (code == DIED ? "the leak checker died" : "");
  }
#endif
}
