#pragma once
// The export error codes live with the block they describe.
#include "console/export/ExportBlock.h"
