# Entry points: `make run` and `make test` set up everything on a fresh Debian 12.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
WIN_DIR   ?= build-windows
WIN_PREFIX = $(CURDIR)/$(WIN_DIR)/deps/prefix
FUZZ_SECONDS ?= 60
JOBS      ?= $(shell nproc)
# The static libxlsxwriter, built once from Debian's source (after deps).
CMAKE_FLAGS = -G Ninja -DZEMBRA_WERROR=ON -DZEMBRA_XLSXWRITER_PREFIX=$$(scripts/install-xlsxwriter)

.PHONY: deps configure build test test-asan run bench package fuzz format format-check clean windows \
	test-windows web web-serve test-web

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DZEMBRA_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# The Windows programs, cross-built with mingw-w64 into build-windows/, and
# their tests run under Wine.
# The libraries' prefix by its real path (build-windows/deps points into the
# cache), the path their pkg-config files and wx-config name.
WIN_CONFIGURE = PKG_CONFIG_LIBDIR=$$(readlink -f $(WIN_PREFIX))/lib/pkgconfig \
	ZEMBRA_WINDOWS_PREFIX=$$(readlink -f $(WIN_PREFIX)) \
	cmake -S . -B $(WIN_DIR)/programs -G Ninja -DZEMBRA_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DZEMBRA_WINDOWS_DIALOG=ON \
	-DwxWidgets_CONFIG_EXECUTABLE=$(WIN_PREFIX)/bin/wx-config -DBUILD_TESTING=ON \
	-DZEMBRA_LINUX_TP=$(CURDIR)/$(BUILD_DIR)/cli/zembra-tp -DZEMBRA_LOCALES=$(CURDIR)/$(WIN_DIR)/deps/locale

VERSION := $(shell grep -m1 -o 'zembra_tp VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
WIN_ZIP  = $(WIN_DIR)/zembra-tool-$(VERSION)-win64.zip

windows: deps
	scripts/install-windows-deps $(CURDIR)/$(WIN_DIR)
	$(WIN_CONFIGURE)
	cmake --build $(WIN_DIR)/programs -j $(JOBS) --target zembra-tp zembra-tool notices
	rm -rf $(WIN_DIR)/zip && mkdir -p $(WIN_DIR)/zip/zembra-tool-$(VERSION)/examples
	cp $(WIN_DIR)/programs/app/zembra-tool.exe $(WIN_DIR)/programs/cli/zembra-tp.exe \
	  $(WIN_DIR)/zip/zembra-tool-$(VERSION)/
	sed 's/$$/\r/' docs/windows-README.txt >$(WIN_DIR)/zip/zembra-tool-$(VERSION)/README.txt
	sed 's/$$/\r/' LICENSE >$(WIN_DIR)/zip/zembra-tool-$(VERSION)/LICENSE.txt
	sed 's/$$/\r/' $(WIN_DIR)/programs/THIRD-PARTY-NOTICES.txt \
	  >$(WIN_DIR)/zip/zembra-tool-$(VERSION)/THIRD-PARTY-NOTICES.txt
	cp examples/channels.xlsx examples/channels.xls examples/channels.ods \
	  $(WIN_DIR)/zip/zembra-tool-$(VERSION)/examples/
	rm -f $(WIN_ZIP)
	cd $(WIN_DIR)/zip && cmake -E tar cf ../$(notdir $(WIN_ZIP)) --format=zip zembra-tool-$(VERSION)
	@echo "make windows: $(WIN_ZIP)"

test-windows: windows build
	cmake --build $(WIN_DIR)/programs -j $(JOBS)
	ctest --test-dir $(WIN_DIR)/programs --output-on-failure

# The web page: the engine built for WebAssembly with Debian's emscripten
# into $(WEB_DIR)/engine, the static site put together in $(WEB_DIR)/site.
# The code-page tables come from the native build's generator.
WEB_DIR   ?= build-web
WEB_PORT  ?= 8080
WEB_PREFIX = $$(readlink -f $(WEB_DIR)/deps)/prefix
# emscripten's JavaScript steps run in Debian's node, whose packages live here.
WEB_ENV    = NODE_PATH=/usr/share/nodejs PKG_CONFIG_LIBDIR=$(WEB_PREFIX)/lib/pkgconfig

web: build
	scripts/install-web-deps $(CURDIR)/$(WEB_DIR)
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_DIR)/engine -G Ninja -DZEMBRA_WEB=ON -DZEMBRA_WERROR=ON \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH=$(WEB_PREFIX) \
	  -DZEMBRA_XLSXWRITER_PREFIX=$(WEB_PREFIX) -DZLIB_LIBRARY=$(WEB_PREFIX)/lib/libz.a \
	  -DZLIB_INCLUDE_DIR=$(WEB_PREFIX)/include -DZEMBRA_SITE_DIR=$(CURDIR)/$(WEB_DIR)/site \
	  -DZEMBRA_WEB_DEPS=$$(readlink -f $(WEB_DIR)/deps) \
	  -DZEMBRA_ICONV_TABLES_TOOL=$(CURDIR)/$(BUILD_DIR)/os/make-iconv-tables >/dev/null
	$(WEB_ENV) cmake --build $(WEB_DIR)/engine -j $(JOBS) --target site
	@echo "make web: $(WEB_DIR)/site"

# Serves the site on this machine only, for a try in a browser.
web-serve: web
	@echo "Serving $(WEB_DIR)/site on http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends it)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_DIR)/site

# The page in Debian's chromium, driven by playwright-core, against the
# native build's results.
test-web: web
	ZEMBRA_SITE=$(CURDIR)/$(WEB_DIR)/site ZEMBRA_TP=$(CURDIR)/$(BUILD_DIR)/cli/zembra-tp \
	  node --test --test-concurrency=1 web/tests/

# With a display: the dialog. Without one: the headless import of the example.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD_DIR)/app/zembra-tool; \
	else \
	  echo "No display: importing the example workbook examples/channels.xlsx instead."; \
	  $(BUILD_DIR)/cli/zembra-tp build examples/channels.xlsx -o $(BUILD_DIR)/channels.bin; \
	  echo "On a desktop, 'make run' (or $(BUILD_DIR)/app/zembra-tool) starts the dialog."; \
	fi

# Every fuzz target for FUZZ_SECONDS seconds (clang, libFuzzer, ASan+UBSan).
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRA_FUZZ=ON \
	  -DZEMBRA_XLSXWRITER_PREFIX=$$(scripts/install-xlsxwriter)
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

package: build
	cd $(BUILD_DIR) && cpack -G DEB

bench: build web
	bench/run_bench.sh $(BUILD_DIR)
	ZEMBRA_SITE=$(CURDIR)/$(WEB_DIR)/site ZEMBRA_TP=$(CURDIR)/$(BUILD_DIR)/cli/zembra-tp \
	  node bench/web_bench.mjs $(CURDIR)/$(BUILD_DIR)/bench-wb/big.xlsx

SOURCES = $(shell git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')

format:
	clang-format -i $(SOURCES)

format-check: deps
	clang-format --dry-run -Werror $(SOURCES)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(WEB_DIR)
