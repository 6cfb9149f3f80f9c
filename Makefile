# Vantorel: Windows programs cross-compiled with mingw-w64, run under Wine.
ARCH  = $(shell tools/arch.sh)
BUILD = build/$(ARCH)
JOBS := $(shell nproc)

.PHONY: all setup configure build test demo console bench clean

all: build

setup:
	@tools/setup.sh
	@tools/prefix.sh

configure: setup
	@cmake --no-warn-unused-cli -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake \
	  -DVANTOREL_ARCH=$(ARCH) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@BUILD_DIR=$(CURDIR)/$(BUILD) tools/run-tests.sh

# The demo builds quietly: make's progress goes to a log, shown only when the
# build fails.
demo: configure
	@echo "Building (progress in $(BUILD)/build.log)..."
	@cmake --build $(BUILD) -j $(JOBS) >$(BUILD)/build.log 2>&1 || \
	  { tail -n 60 $(BUILD)/build.log; exit 1; }
	@BUILD_DIR=$(CURDIR)/$(BUILD) tools/demo.sh

# The console connected to the demo's server, agent and batch.
console: configure
	@echo "Building (progress in $(BUILD)/build.log)..."
	@cmake --build $(BUILD) -j $(JOBS) >$(BUILD)/build.log 2>&1 || \
	  { tail -n 60 $(BUILD)/build.log; exit 1; }
	@BUILD_DIR=$(CURDIR)/$(BUILD) tools/console.sh

bench: build
	@BUILD_DIR=$(CURDIR)/$(BUILD) tools/run-bench.sh

clean:
	rm -rf build
