# Installing, packaging and release archives. Included by the top-level Makefile.
#
#   make install   [PREFIX=/usr/local] [DESTDIR=]   program, served files, desktop entry, icons, metainfo
#   make uninstall [PREFIX=/usr/local] [DESTDIR=]
#   make deb                                         build/velmar_<version>-1_<arch>.deb, checked by lintian
#   make update-archive                              build/dist/velmar-<version>-linux-<arch>.tar.gz for the update feed

APP_ID  := app.velmar.Velmar
VERSION := $(shell sed -n 's/.*kAppVersion = "\(.*\)";/\1/p' host/src/core/app_identity.h)
PREFIX  ?= /usr/local
DESTDIR ?=
ICON_SIZES := 16 24 32 48 64 128 256 512
DEB_ARCH := $(shell dpkg --print-architecture 2>/dev/null || echo amd64)

bindir   = $(DESTDIR)$(PREFIX)/bin
datadir  = $(DESTDIR)$(PREFIX)/share
appdir   = $(datadir)/velmar
icondir  = $(datadir)/icons/hicolor

.PHONY: icons install install-files uninstall deb update-archive

# PNG sizes of the icon, drawn from the SVG source.
ICON_PNGS := $(foreach s,$(ICON_SIZES),$(BUILD)/icons/$(s)x$(s)/$(APP_ID).png)
icons: $(ICON_PNGS)
$(BUILD)/icons/%/$(APP_ID).png: packaging/$(APP_ID).svg
	@mkdir -p $(dir $@)
	rsvg-convert -w $(firstword $(subst x, ,$*)) -h $(firstword $(subst x, ,$*)) $< -o $@

# Files the program serves from disk (fonts, licence list) sit next to it in the build tree.
SERVED_FILES = $(wildcard $(BUILD)/third-party-licenses.json)
SERVED_DIRS = $(wildcard $(BUILD)/fonts)

install: host icons
	@$(MAKE) --no-print-directory install-files

# The copying alone, from a finished build (the package and the release archive stage with it).
install-files:
	install -Dm755 $(BUILD)/velmar $(bindir)/velmar
	install -d $(appdir)
	$(if $(SERVED_FILES),install -m644 $(SERVED_FILES) $(appdir)/)
	$(foreach d,$(SERVED_DIRS),cp -r --no-preserve=ownership $(d) $(appdir)/ && chmod -R u=rwX,go=rX $(appdir)/$(notdir $(d));)
	install -Dm644 packaging/$(APP_ID).desktop $(datadir)/applications/$(APP_ID).desktop
	install -Dm644 packaging/$(APP_ID).metainfo.xml $(datadir)/metainfo/$(APP_ID).metainfo.xml
	install -Dm644 packaging/$(APP_ID).svg $(icondir)/scalable/apps/$(APP_ID).svg
	$(foreach s,$(ICON_SIZES),install -Dm644 $(BUILD)/icons/$(s)x$(s)/$(APP_ID).png $(icondir)/$(s)x$(s)/apps/$(APP_ID).png;)
	@if [ -z "$(DESTDIR)" ]; then packaging/refresh-desktop-caches.sh $(PREFIX); fi

uninstall:
	rm -f $(bindir)/velmar
	rm -rf $(appdir)
	rm -f $(datadir)/applications/$(APP_ID).desktop $(datadir)/metainfo/$(APP_ID).metainfo.xml
	rm -f $(icondir)/scalable/apps/$(APP_ID).svg
	$(foreach s,$(ICON_SIZES),rm -f $(icondir)/$(s)x$(s)/apps/$(APP_ID).png;)
	@if [ -z "$(DESTDIR)" ]; then packaging/refresh-desktop-caches.sh $(PREFIX); fi

DEB_FILE := $(BUILD)/velmar_$(VERSION)-1_$(DEB_ARCH).deb
deb: host icons
	packaging/build-deb.sh $(BUILD) $(VERSION) $(DEB_ARCH) $(DEB_FILE)

# The per-user install's archive: VERSION, bin/ and share/ as installed with PREFIX=/.
update-archive: host icons
	rm -rf $(BUILD)/dist/tree
	$(MAKE) --no-print-directory install-files DESTDIR=$(abspath $(BUILD)/dist/tree) PREFIX=
	echo $(VERSION) > $(BUILD)/dist/tree/VERSION
	tar --owner=0 --group=0 -czf $(BUILD)/dist/velmar-$(VERSION)-linux-$(DEB_ARCH).tar.gz -C $(BUILD)/dist/tree .
	@echo "sign it with: node packaging/sign-update.mjs <secret key file> $(BUILD)/dist/velmar-$(VERSION)-linux-$(DEB_ARCH).tar.gz <download url>"
