# The two commands:
#   make run    installs what is missing, builds and starts Quiven
#   make test   installs what is missing, builds and runs every test
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test build deps format bench clean

deps:
	./scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --parallel $(JOBS)

run: build
	./scripts/run-quiven.sh $(BUILD)/quiven/quiven

# A test that fails is run up to twice more before the run fails: the MPD tests play real tracks on a
# real MPD, and on a loaded machine MPD now and then answers late.
test: build
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS) --repeat until-pass:3

format:
	./scripts/format.sh

clean:
	rm -rf $(BUILD)
