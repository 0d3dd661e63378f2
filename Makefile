# The two commands of the README: `make demo` and `make test`.
BUILD ?= build
JOBS ?= 2
PREFIX ?= /usr/local

.PHONY: all setup build test demo bench fuzz install clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Builds and runs the benchmarks: a table on stdout, the figures in JSON.
bench: build
	@cmake --build $(BUILD) --target ostrevane_bench ostrevane_lv2_bench -j$(JOBS)
	@$(BUILD)/bench/ostrevane_bench --json $(BUILD)/bench/results.json
	@$(BUILD)/bench/ostrevane_lv2_bench

# Fuzzes the code that reads what hosts and plug-ins hand over, natively with
# clang and libFuzzer, FUZZ_SECONDS (30) per target. Not part of `make test`.
fuzz: setup
	@bash scripts/fuzz.sh

clean:
	rm -rf $(BUILD) build-fuzz
