#!/bin/sh
# Strips a program as Debian's own packaging does: no symbols, and no
# compiler's comment or notes section beyond the build id.
exec strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"
