#include "edid/api/ECStandardRecognisers.h"

#include "edid/blocks/KeptExtension.h"
#include "edid/blocks/VesaEdid.h"
#include "edid/blockmap/VESA_BME.h"
#include "edid/cea/CEA861.h"

const ECRecogniserList& ECStandardRecognisers()
{
    // Each block codec adds its recogniser here, in the order blocks are tried.
    // The kept extension takes what the others left, so it stays last.
    static const ECRecogniserList list{&IsVesaEdidBlock, &IsCEA861Block, &IsVesaBmeBlock, &IsKeptExtensionBlock};
    return list;
}
