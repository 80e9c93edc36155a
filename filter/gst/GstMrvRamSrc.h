#pragma once
#include "filter/core/CVCamStream.h"
#include "filter/core/FilterInterfaces.h"

#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>

#include <mutex>

G_BEGIN_DECLS

#define GST_TYPE_MRV_RAM_SRC (gst_mrv_ram_src_get_type())
G_DECLARE_FINAL_TYPE(GstMrvRamSrc, gst_mrv_ram_src, GST, MRV_RAM_SRC, GstPushSrc)

G_END_DECLS

// The frame source element (the filter): one output pin, whose logic lives in
// CVCamStream, behind a GstPushSrc.
struct _GstMrvRamSrc {
    GstPushSrc parent;
    trv::filter::CVCamStream* stream;
    trv::filter::FilterInterfaces interfaces;
    guint64 frames;

    // Late copy (see GstMrvRamSrc.cpp); the fields below belong to the
    // streaming thread, except those under waitLock. The wait's fields have a
    // lock of their own rather than the object lock: the producer's hand-over
    // takes it on every frame, and a standard mutex is one that the thread
    // checker sees.
    gboolean lateCopy;
    GstClockTime nextPts;    // of the next sample
    GstClockTime copyTime;   // the last copy's duration
    guint64 seenDeliveries;  // the producer's count at the last copy
    std::mutex* waitLock;
    GstClockID waitId;        // waitLock: the wait in progress
    gboolean wakeOnDelivery;  // waitLock: a hand-over ends that wait
    gboolean flushing;        // waitLock: unlock called, no new wait

    // Repeats (streaming thread): the pool's buffer of the last copy, whose
    // bytes later samples share while the picture stays the same, and older
    // ones kept until nothing downstream shares their bytes any more.
    GstBuffer* shown;
    guint64 shownPicture;
    guint64 filledPicture;  // of the copy just made
    GPtrArray* retired;
};

// Name of the read-only pointer property that hands out the interfaces.
#define MRV_RAM_SRC_INTERFACES_PROPERTY "interfaces"
// Boolean property: copy each sample just before it is due (late copy).
#define MRV_RAM_SRC_LATE_COPY_PROPERTY "late-copy"
