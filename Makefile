# Quick start on a fresh Debian 12 machine (as root):
#   make run    install what is missing, build, dock the bundled 1PPE pair
#   make test   install what is missing, build, run the whole test suite
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

# Every Debian package the build, the tests and the benchmarks need.
PACKAGES = build-essential cmake pkg-config git \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libfltk1.3-dev libgmp-dev libkissfft-dev zlib1g-dev libbz2-dev \
  libjpeg-dev libpng-dev libxpm-dev libgl-dev libglu1-mesa-dev libxtst-dev libxdamage-dev xdotool \
  libgl1-mesa-dri xvfb xauth libfftw3-dev bzip2 gzip procps ghostscript

.PHONY: run test deps build bench clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Docks the bundled unbound 1PPE pair at the default settings over every
# processor by the macro examples/dock_1PPE.mac, scores each solution against
# the bound complex, and writes the results files and the ten best solutions
# (dock0001.pdb ... dock0010.pdb) into build/dock_1PPE/. The macro names its
# files relative to the top of the checkout, where make runs it.
run: build
	mkdir -p build/dock_1PPE
	./$(BUILD)/vok -noexec -batch -ncpu -1 -e examples/dock_1PPE.mac < /dev/null

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x $$b ] && $$b; done

clean:
	rm -rf $(BUILD)
