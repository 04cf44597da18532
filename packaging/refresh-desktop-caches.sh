#!/bin/sh
# After a system-wide install or removal: let menus and icon lookups see the change at once.
prefix=$1
command -v update-desktop-database >/dev/null && update-desktop-database -q "$prefix/share/applications" || true
command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t -f "$prefix/share/icons/hicolor" || true
