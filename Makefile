# The three entry points: `make` builds everything, `make run` builds only the executable and packs
# and plays the sample, `make test` builds everything (tests, benchmarks) and runs ctest.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CONTENT ?= $(BUILD)/park-content
DATA    ?= $(BUILD)/park-data
FRAMES  ?= 180

.PHONY: all deps configure build run test bench clean surface-doc

all: build

deps:
	@scripts/setup-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tavimoor
	$(BUILD)/bin/tavimoor pack samples/park $(CONTENT) --clean
	$(BUILD)/bin/tavimoor run --content $(CONTENT) --data $(DATA) --frames $(FRAMES) --dt 0.0166667

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# docs/reference.md: the script surface as the executable registers it (checked by make test).
surface-doc: build
	$(BUILD)/bin/tavimoor surface > docs/reference.md

bench: build
	@bench/run $(BUILD)

clean:
	rm -rf $(BUILD)
