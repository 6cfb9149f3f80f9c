# Vantorel: Windows programs cross-compiled with mingw-w64, run under Wine.
# Every command targets 64-bit Windows (x86_64); ARCH=i686 asks for 32-bit
# Windows programs (make test ARCH=i686), which build on every machine and run
# where the machine runs 32-bit Wine. BUILD_TYPE is CMake's (empty: no
# optimisation, no debug information, the quickest build).
ARCH ?= $(shell tools/arch.sh)
ifeq ($(filter x86_64 i686,$(ARCH)),)
  $(error ARCH is x86_64 (the default) or i686)
endif
export VANTOREL_ARCH := $(ARCH)
BUILD_TYPE ?= RelWithDebInfo
BUILD = build/$(ARCH)
JOBS := $(shell nproc)

.PHONY: all setup prefix configure build test demo console bench clean

all: build

setup:
	@tools/setup.sh

# The Wine prefix the programs run in; it says so and stops where this
# machine cannot run the target's programs.
prefix: setup
	@tools/prefix.sh

configure: setup
	@cmake --no-warn-unused-cli -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake \
	  -DVANTOREL_ARCH=$(ARCH) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: prefix build
	@BUILD_DIR=$(CURDIR)/$(BUILD) tools/run-tests.sh

# The demo builds quietly: make's progress goes to a log, shown only when the
# build fails.
demo: prefix configure
	@echo "Building (progress in $(BUILD)/build.log)..."
	@cmake --build $(BUILD) -j $(JOBS) >$(BUILD)/build.log 2>&1 || \
	  { tail -n 60 $(BUILD)/build.log; exit 1; }
	@BUILD_DIR=$(CURDIR)/$(BUILD) tools/demo.sh

# The console connected to the demo's server, agent and batch.
console: prefix configure
	@echo "Building (progress in $(BUILD)/build.log)..."
	@cmake --build $(BUILD) -j $(JOBS) >$(BUILD)/build.log 2>&1 || \
	  { tail -n 60 $(BUILD)/build.log; exit 1; }
	@BUILD_DIR=$(CURDIR)/$(BUILD) tools/console.sh

# WAYS: "pinned", "unpinned" or both (the default; tools/run-bench.sh).
bench: prefix build
	@$(MAKE) --no-print-directory -C $(BUILD)/bench -j $(JOBS)
	@BUILD_DIR=$(CURDIR)/$(BUILD) VANTOREL_BENCH_WAYS="$(WAYS)" tools/run-bench.sh

clean:
	rm -rf build
