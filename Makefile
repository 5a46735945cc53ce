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

test: build
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS)

format:
	./scripts/format.sh

clean:
	rm -rf $(BUILD)
