# The two everyday commands are `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_COVERAGE_BUILD ?= build-fuzz-coverage
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# Fuzz targets run at once by `make fuzz`.
FUZZ_JOBS ?= 1
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test soak asan bench fuzz fuzz-keep fuzz-coverage format clean

all: build

setup:
	@scripts/setup

$(BUILD)/build.ninja: CMakeLists.txt | setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program, not the tests: the first run is quick.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target tallisk
	BUILD=$(BUILD) scripts/run $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The sharing's long soak: 30 boards in processes of their own for two minutes (make test runs a
# short one).
soak: configure
	cmake --build $(BUILD) -j $(JOBS) --target test_net
	cd $(BUILD) && TALLISK_SOAK_BOARDS=30 TALLISK_SOAK_SECONDS=120 tests/net/test_net --gtest_filter='ProcessSoakTest.*'

asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DTALLISK_ASAN=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

bench:
	@scripts/setup liblua5.4-dev libpixman-1-dev libturbojpeg0-dev libcairo2-dev libxtst-dev libxext-dev ffmpeg
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DTALLISK_BENCH=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target benches
	@rm -f $(BENCH_BUILD)/bench.out
	@for b in $(BENCH_BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" | tee -a $(BENCH_BUILD)/bench.out; done; true
	@echo "--- goals ---"; grep '^goal ' $(BENCH_BUILD)/bench.out || true

# The fuzz targets with clang and libFuzzer, their seeds made by our own writers, then each target
# for FUZZ_SECONDS from its seeds and its kept corpus (FUZZ_TARGETS="a b" runs only those, FUZZ_JOBS
# of them at once).  Prints executions and coverage per target.
# -O1 as libFuzzer advises: several times the executions of -O0, with the assertions kept.
FUZZ_DEBUG_FLAGS = -g -O1
fuzz:
	@scripts/setup clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DTALLISK_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_C_FLAGS_DEBUG="$(FUZZ_DEBUG_FLAGS)" -DCMAKE_CXX_FLAGS_DEBUG="$(FUZZ_DEBUG_FLAGS)"
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	rm -rf $(FUZZ_BUILD)/fuzz-seeds
	$(FUZZ_BUILD)/fuzz/make_seeds $(FUZZ_BUILD)/fuzz-seeds
	FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# What `make fuzz` found, merged into a small corpus per target in fuzz/corpus, which `make test`
# replays: commit it with the change that it covers.
fuzz-keep:
	scripts/fuzz-keep $(FUZZ_BUILD) $(FUZZ_TARGETS)

# Which of our sources the inputs that `make fuzz` left reach: the targets built again with
# coverage instrumentation and run once over their seeds and corpus; llvm-cov reports per target.
FUZZ_COVERAGE_FLAGS = -fprofile-instr-generate -fcoverage-mapping
fuzz-coverage:
	@scripts/setup clang libclang-rt-14-dev llvm
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_COVERAGE_BUILD) -G Ninja -DTALLISK_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_C_FLAGS="$(FUZZ_COVERAGE_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_COVERAGE_FLAGS)"
	cmake --build $(FUZZ_COVERAGE_BUILD) -j $(JOBS) --target fuzzers
	scripts/fuzz-coverage $(FUZZ_COVERAGE_BUILD) $(FUZZ_BUILD) $(FUZZ_TARGETS)

format:
	find src tests bench fuzz -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(FUZZ_COVERAGE_BUILD) $(BENCH_BUILD)
