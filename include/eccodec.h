/* Flat interface of the EDID codec. Every function takes the handle that
 * EC_Create returned, never throws, and gives a fixed result for a null
 * handle. Blocks cross the interface by copy. */
#ifndef EDID_API_ECCODEC_H
#define EDID_API_ECCODEC_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ECCodec* EC_HANDLE;

/* Receives the codec's messages and the window's requests. text may be NULL
 * and is valid only during the call. */
typedef void (*ECOwnerCallback)(void* owner, int code, int value, const char* text);

/* Codes (code & EC_NOTIFY_MASK). */
#define EC_NOTIFY_MESSAGE    0x100 /* value: EC_MSG_* bits, text: the message */
#define EC_NOTIFY_WRITE_EDID 0x200 /* value: block count, text: NULL */
#define EC_NOTIFY_READ_EDID  0x400 /* value: 0, text: NULL */
#define EC_NOTIFY_MASK       0x700

/* Severity bits of a message's value. */
#define EC_MSG_INFORMATION 0x10
#define EC_MSG_WARNING     0x20
#define EC_MSG_ERROR       0x40
#define EC_MSG_SHOW        0x80 /* show the text to the user at once */

/* View flags of EC_SetViewFlags. */
#define EC_VIEW_WRITE_BUTTON 0x1
#define EC_VIEW_READ_BUTTON  0x2
#define EC_VIEW_SHOW         0x20000000
#define EC_VIEW_HIDE         0x40000000

/* Bit 31 of flags asks for the codec window. */
EC_HANDLE EC_Create(int flags);
void EC_Destroy(EC_HANDLE handle);
void EC_SetOwner(EC_HANDLE handle, void* owner, ECOwnerCallback callback);
int EC_SetEditable(EC_HANDLE handle, int editable);
int EC_GetCodecVersion(int* major, int* minor, int* build);
int EC_EmbedInWindow(EC_HANDLE handle, void* host);
int EC_SetViewFlags(EC_HANDLE handle, int flags);
void EC_FitToParent(EC_HANDLE handle);
int EC_ClearBlocks(EC_HANDLE handle);
/* Index of the new block, or -1 (all zero, unrecognised, null handle). */
int EC_AddBlock(EC_HANDLE handle, const unsigned char* bytes, int length);
/* With no buffer or size 0: the block length; else the bytes copied, or 0. */
int EC_GetBlock(EC_HANDLE handle, int index, unsigned char* buffer, int size);
int EC_GetBlockCount(EC_HANDLE handle, int* count);

#ifdef __cplusplus
}
#endif

#endif
