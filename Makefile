# Quick start on a fresh Debian 12 machine (as root):
#   make run    install what the program needs, build the program, dock the bundled 1PPE pair
#   make test   install what the tests need as well, build everything, run the whole test suite
# Either may come first; both use the one build directory.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

# The Debian packages the program needs to build and to run (its window
# included).
PROGRAM_PACKAGES = build-essential cmake pkg-config \
  libfltk1.3-dev libgmp-dev libkissfft-dev zlib1g-dev libbz2-dev \
  libjpeg-dev libpng-dev libxpm-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri bzip2 gzip

# What the tests and the benchmarks add: GoogleTest, Google Benchmark, a
# private X server and the tools that drive it, FFTW as the benchmarks'
# yardstick, Ghostscript to read the PostScript pictures back.
TEST_PACKAGES = git libgtest-dev libgmock-dev libbenchmark-dev \
  libxtst-dev libxdamage-dev xdotool xvfb xauth libfftw3-dev procps ghostscript

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# install PACKAGES: apt-get installs those not installed yet (nothing is done
# when all are present).
define install
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi
endef

.PHONY: run test deps deps-program program build bench clean

deps-program:
	$(call install,$(PROGRAM_PACKAGES))

deps:
	$(call install,$(PROGRAM_PACKAGES) $(TEST_PACKAGES))

# The program alone: the target vok and the libraries it links. A build
# directory configured for the first time here leaves the tests and
# benchmarks out (VOK_TESTS off), so their packages are not needed; one that
# `make test` configured keeps them, and only vok is brought up to date.
program: deps-program
	@if grep -q '^VOK_TESTS:' $(BUILD)/CMakeCache.txt 2>/dev/null; then \
	  echo "$(CONFIGURE)"; $(CONFIGURE); \
	else \
	  echo "$(CONFIGURE) -DVOK_TESTS=OFF"; $(CONFIGURE) -DVOK_TESTS=OFF; \
	fi
	cmake --build $(BUILD) -j $(JOBS) --target vok

# Everything: the program, the tests and the benchmarks.
build: deps
	$(CONFIGURE) -DVOK_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# Docks the bundled unbound 1PPE pair over every processor by the macro
# examples/dock_1PPE.mac (its settings and why are in its comments), scores
# each solution against the bound complex, and writes the results files and
# the ten best solutions (dock0001.pdb ... dock0010.pdb) into
# $(BUILD)/dock_1PPE/. The macro names its files relative to the top of the
# checkout, where make runs it, and saves into build/dock_1PPE; for another
# BUILD a copy of it saving into $(BUILD)/dock_1PPE runs instead.
RUN_DIR   = $(BUILD)/dock_1PPE
RUN_MACRO = $(if $(filter build,$(BUILD)),examples/dock_1PPE.mac,$(RUN_DIR)/dock_1PPE.mac)
# The program of BUILD: ./build/vok, or the absolute path as given.
RUN_VOK   = $(if $(filter /%,$(BUILD)),,./)$(BUILD)/vok
run: program
	mkdir -p $(RUN_DIR)
	$(if $(filter build,$(BUILD)),,sed 's|build/dock_1PPE|$(RUN_DIR)|g' examples/dock_1PPE.mac > $(RUN_MACRO))
	VOK_ROOT="$(CURDIR)" $(RUN_VOK) -noexec -batch -ncpu -1 -e $(RUN_MACRO) < /dev/null

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x $$b ] && $$b; done

clean:
	rm -rf $(BUILD)
