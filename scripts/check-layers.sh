#!/usr/bin/env bash
# Checks the include arrows the compiler cannot see (CONTRIBUTING.md, "Layers"):
#  - inside device/, a folder includes only its own folder and the folders
#    below it, in the order listed here;
#  - the engine, the console and the preview element (and their benchmarks)
#    include nothing of device/ but the bridge-kit interface (device/plx),
#    which puts the card model behind the library: they use the library
#    through include/.
#  - the connections and the virtual devices above device/hardware reach a
#    card through the operations of its hardware object and StreamArbiter,
#    never through a register block or a field of the hardware object.
#  - test doubles (the testing/ folders) are for tests, benchmarks and fuzz
#    targets: no product source includes one.
#  - the console reaches the engine through the views of console/app
#    (EngineViews): only console/app includes what runs the engine, that is
#    the workers (engine/grab, save, compare, display, audio, events), the
#    thread framework and the queues between the workers (GenericThread,
#    ScopedPause, PauseMutex, ThreadResourceQueue), the engine object and its
#    binding of the device library (TRVCore, TRVAPI32LIB) and the preview
#    graph (GraphHandler). A window may include the engine's records and
#    value types (engine/records, Descriptors.h, ConsoleStatus.h, ...).
# The build itself keeps device internals out of every other layer
# (cmake/TrvLayers.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."

# device/ bottom up.
order=(plx core kernels hwio update pci hardware physical connection virtual system api)

bad=0
# file:line:#include "device/<folder>/..." for every include inside device/.
if ! git grep -nE '^#include "device/[a-z]+/' -- 'device/*.h' 'device/*.cpp' |
  awk -v order="${order[*]}" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; ++i) rank[names[i]] = i }
    {
      split($0, path, "/"); from = path[2]
      match($0, /#include "device\/[a-z]+\//); to = substr($0, RSTART + 17, RLENGTH - 18)
      if (!(from in rank)) { print $0 ": device/" from " is not in the folder order of scripts/check-layers.sh"; bad = 1 }
      else if (!(to in rank) || rank[to] > rank[from]) { print $0 ": device/" to " is above device/" from; bad = 1 }
    }
    END { exit bad }'; then
  bad=1
fi

while IFS= read -r hit; do
  echo "$hit: the device library is used through include/ only"
  bad=1
done < <(git grep -n '#include "device/' -- engine console filter bench/engine bench/console bench/filter |
  grep -v '#include "device/plx/' || true)

blocks='arb|smux|sync|irq|i2c0|i2c1|nios|imf|crc|awd|audIn|df|eventLog|timer|owd|hwio|vidIn|lvdsMux|edidEeprom'
fields='pixelsPerClock|wideComponents|systemDevice|windowBase|crop'
while IFS= read -r hit; do
  echo "$hit: a connection calls the card's operations, not its register blocks or fields"
  bad=1
done < <(git grep -nE "(\.|->)($blocks|$fields)\b" -- device/connection device/virtual device/system device/api \
  ':!device/connection/testing' || true)

while IFS= read -r hit; do
  echo "$hit: a test double is for tests, benchmarks and fuzz targets only"
  bad=1
done < <(git grep -nE '^#include "([a-z_]+/)+testing/' -- include platform device sim engine filter edid updater console \
  ':!*/testing/*' || true)

workers='engine/(grab|save|compare|display|audio|events)/|engine/core/(GenericThread|ScopedPause|PauseMutex|ThreadResourceQueue)\.h|engine/trvcore/(TRVCore|TRVAPI32LIB)\.h|engine/preview/GraphHandler\.h'
while IFS= read -r hit; do
  echo "$hit: a window reaches the engine through the views of console/app, not through the workers"
  bad=1
done < <(git grep -nE "^#include \"($workers)" -- console ':!console/app' || true)

[[ $bad -eq 0 ]] && echo "layers: every include points down"
exit $bad
