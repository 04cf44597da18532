# make run   builds everything and starts the application
# make test  builds everything and runs every test suite
# make bench runs the benchmarks against their reference tools
# make install / uninstall / deb / update-archive: see packaging/packaging.mk
# Each first installs what is missing (scripts/install-deps.sh).

BUILD := build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps web host run test test-host test-web test-e2e test-desktop bench clean

all: host

deps:
	@scripts/install-deps.sh

web: deps
	@if [ -f web/package.json ]; then cd web && npm run --silent build; fi

host: deps web
	@cmake -S host -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)

run: host
	./$(BUILD)/velmar $(ARGS)

test: host
	@$(MAKE) --no-print-directory test-host test-web test-e2e test-desktop

test-host:
	ctest --test-dir $(BUILD) --output-on-failure -j2

test-web:
	@if [ -f web/package.json ]; then cd web && npx vitest run; fi

test-desktop:
	packaging/tests/run.sh

test-e2e:
	@if [ -x e2e/run.sh ]; then e2e/run.sh; fi

bench: host
	bench/run.sh

clean:
	rm -rf $(BUILD)

include packaging/packaging.mk
