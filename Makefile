# The two commands: `make run` and `make test`. Each installs what is
# missing, configures and builds with Ninja and ccache, then runs.
BUILD ?= build
JOBS ?= $(shell nproc)
# Tests spend a tenth of their time waiting on the programs they start, on
# pipes and on timers: a quarter more of them at once than cores keeps the
# cores busy (side by side on 7 cores, 9 at once took 0.95 of the time 7
# took, and 11 took 0.99 of 9's).
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + ($(JOBS) + 3) / 4 )))
# A sanitized test takes two to three times the processor of a plain one,
# and its waits are the plain build's: at the plain build's count, the
# sanitized browsers, sample films and windows missed them (nineteen at once
# on fifteen idle cores, every failure a wait that ran out). Half the cores
# keep the load a plain run makes. Each can also hold 5 GB (a snapshot
# case's four sanitized shards take 1.1 GB each): with no swap on 24 GB,
# eight at once filled the memory, and four ran whole in 20 minutes.
SANITIZE_MEMORY_JOBS := $(shell awk '/^MemTotal/ { n = int($$2 / (5 * 1024 * 1024)); print (n > 0 ? n : 1) }' /proc/meminfo)
SANITIZE_TEST_JOBS ?= $(shell a=$$(( ($(JOBS) + 1) / 2 )); b=$(SANITIZE_MEMORY_JOBS); echo $$(( a < b ? a : b )))
CMAKE_FLAGS ?=
# Precompiled headers stay cacheable, and worktrees share one cache.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR ?= $(abspath $(CURDIR)/..)
# One build of everything with its tests is about 4 GB of objects: ccache's
# default 5 GB evicted a checkout's objects while another's were written.
export CCACHE_MAXSIZE ?= 20G
# Debug builds would put the build folder's path in every key; worktrees share none then.
export CCACHE_NOHASHDIR := 1
# Qt Test names the build and source folders on every test's compile line
# for QFINDTESTDATA and QTEST_MAIN, which no test uses; left in the key, they
# would keep another checkout from any test file in the cache.
export CCACHE_IGNOREOPTIONS := -DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*

.PHONY: deps configure build test run mcp benchmarks bench fuzz sanitize format-check clean

deps:
	@BUILD=$(BUILD) scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The cases that run models on every core take a slot each of a resource
# (tests/CMakeLists.txt), so a few of them run at once.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 300 --resource-spec-file test-resources.json

# The application on the sample film (made on first run); without a display,
# one line saying what to run instead.
run: build
	@scripts/run-app $(BUILD)

# The tool server on the same sample film, on standard input and output: an
# MCP client starts it the same way (see README).
mcp: build
	$(BUILD)/src/korvessan mcp --sample

benchmarks: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks

bench: benchmarks
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# Fuzzes each reader of outside bytes for FUZZ_SECONDS (clang, libFuzzer,
# sanitizers, its own build folder); not part of `make test`, which replays
# the corpora once.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DKORVESSAN_FUZZ=ON -DKORVESSAN_BENCH=OFF -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every test under the address and undefined-behaviour sanitizers, in its own
# build folder; the tests that cannot run under them are left out by their
# label (tests/CMakeLists.txt names each and why). The desktop cases take a
# slot of the build's desktop resource each, so only a few start the sanitized
# application at once whatever the parallelism.
SANITIZE_BUILD ?= build-sanitize
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DKORVESSAN_SANITIZE=ON -DKORVESSAN_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(SANITIZE_TEST_JOBS) -LE not_sanitized \
	  --resource-spec-file test-resources.json

format-check: configure
	cmake --build $(BUILD) --target format-check

clean:
	rm -rf $(BUILD)
