# The entry points: `make` builds everything, `make run` builds only the executable and packs the
# sample park, which then plays itself headless (PARK_AUTOPLAY=1) and quits; `make play` opens it in
# a window to play with the mouse; `make test` builds everything (tests, benchmarks) and runs ctest.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CONTENT ?= $(BUILD)/park-content
DATA    ?= $(BUILD)/park-data
# The park's session ends by itself (in about 300 frames); FRAMES only stops a run that hangs.
FRAMES  ?= 3600
SCREEN  ?= 540,960

ARM64   ?= build-arm64
ARM64_TESTS := platform base content config
# `make test TEST_ARM64=0` leaves out the arm64 step (and its packages).
TEST_ARM64 ?= 1

.PHONY: all deps configure build run play test test-arm64 bench clean surface-doc settings-doc serve-update run-update peer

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
	PARK_AUTOPLAY=1 $(BUILD)/bin/tavimoor run --content $(CONTENT) --data $(DATA) --frames $(FRAMES) --dt 0.0166667 --screen $(SCREEN)

# The park in a desktop window, in real time, until the window is closed.
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tavimoor
	$(BUILD)/bin/tavimoor pack samples/park $(CONTENT) --clean
	$(BUILD)/bin/tavimoor run --content $(CONTENT) --data $(DATA) --window --screen $(SCREEN)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
ifeq ($(TEST_ARM64),1)
	@$(MAKE) --no-print-directory test-arm64
endif

# The host cross-built for arm64, its unit tests of the lower modules run under qemu-user
# (about 7 minutes on two processors, the arm64 packages' installation included).
test-arm64:
	@scripts/setup-arm64-deps $(ARM64)/extra
	@cmake -S . -B $(ARM64) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DTAVIMOOR_ARM64_EXTRA=$(abspath $(ARM64))/extra -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIMOOR_BENCH=OFF -DTAVIMOOR_RENDER=OFF >/dev/null
	@cmake --build $(ARM64) -j $(JOBS) --target $(addsuffix _tests,$(ARM64_TESTS))
	@set -e; for t in $(ARM64_TESTS); do \
	  echo "test-arm64: $${t}_tests"; \
	  (cd $(ARM64)/tests/$$t && qemu-aarch64 ./$${t}_tests --gtest_brief=1); \
	done

# docs/reference.md: the script surface as the executable registers it (checked by make test).
surface-doc: build
	$(BUILD)/bin/tavimoor surface > docs/reference.md

# docs/content.md's build.json key table and example: the host's own key table (checked by make test).
settings-doc: configure
	@cmake --build $(BUILD) -j $(JOBS) --target settings_doc
	$(BUILD)/app/settings-doc docs/content.md

bench: build
	@bench/run $(BUILD)

clean:
	rm -rf $(BUILD)

# Watching a content upgrade of the sample (docs/hot-update.md, "Watching an upgrade"):
# `make serve-update` in one terminal serves the signed second version on 127.0.0.1:$(UPDATE_PORT),
# `make run-update` in another plays the first version from a fresh data folder, which upgrades.
# Both stage the two versions into $(UPDATE) (scripts/stage-park-update; the signing key is made
# there on the first call).
UPDATE        ?= $(BUILD)/park-update
UPDATE_PORT   ?= 8765
# The download runs in real time while --dt frames race ahead, so the frame cap is generous.
UPDATE_FRAMES ?= 100000

serve-update: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tavimoor
	@scripts/stage-park-update $(UPDATE) --tavimoor $(BUILD)/bin/tavimoor
	python3 -m http.server $(UPDATE_PORT) --bind 127.0.0.1 --directory $(UPDATE)/v2/hotupdate

run-update: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tavimoor
	@scripts/stage-park-update $(UPDATE) --tavimoor $(BUILD)/bin/tavimoor
	rm -rf $(UPDATE)/data
	PARK_AUTOPLAY=1 $(BUILD)/bin/tavimoor run --content $(UPDATE)/v1 --data $(UPDATE)/data --frames $(UPDATE_FRAMES) \
	  --dt 0.0166667 --screen $(SCREEN) --hot-update http://127.0.0.1:$(UPDATE_PORT)

# The login server for the sample (docs/protocol.md): it greets every connection and echoes what
# the park sends. The park connects when its data folder holds LoginServer.txt with
# "127.0.0.1:$(PEER_PORT)" (see samples/park/Assets/LuaScript/park.Online.lua.txt).
PEER_PORT ?= 7000

peer:
	tools/reference_peer.py --port $(PEER_PORT) --echo \
	  --send pb_game.CfgTextLanguage '1="motd"' '2="Welcome back to the park"'
