#!/bin/sh
# Prints the Windows architecture that the build targets: x86_64, or i686
# where VANTOREL_ARCH asks for it.
. "$(dirname "$0")/wine-env.sh"
echo "$VANTOREL_ARCH"
