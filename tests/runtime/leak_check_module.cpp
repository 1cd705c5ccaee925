// A library for test_leak_check to load at run time: it holds thread
// storage of its own, as the libraries the GL driver loads do, so each
// thread that touches it gets a block glibc allocates on first use.
struct module_storage {
  void *words[3];  // 24 bytes: test_leak_check allocates blocks of this size
};

static __thread module_storage storage;

extern "C" void *leak_check_module_storage(void) { return &storage; }
