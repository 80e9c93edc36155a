/* A plain C host of the shared codec library: the header is C, the library
 * exports the EC_ functions and they behave through it as documented. */
#include "eccodec.h"

#include <stdio.h>
#include <string.h>

static int messages;

static void Owner(void* owner, int code, int value, const char* text)
{
    (void)owner;
    (void)value;
    (void)text;
    if ((code & EC_NOTIFY_MASK) == EC_NOTIFY_MESSAGE)
        ++messages;
}

int main(void)
{
    int major = 0, minor = 0, build = 0, count = -1;
    unsigned char block[128];
    unsigned char out[128];
    unsigned sum = 0;
    int i;
    EC_HANDLE h;

    if (EC_GetCodecVersion(&major, &minor, &build) != 1 || major != 1 || minor != 0 || build != 20)
        return 1;
    h = EC_Create(3);
    if (!h)
        return 2;
    EC_SetOwner(h, &count, Owner);
    memset(block, 0, sizeof block);
    memcpy(block, "\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00", 8);
    block[18] = 1;
    block[19] = 3;
    for (i = 0; i < 127; ++i)
        sum += block[i];
    block[127] = (unsigned char)(0u - sum);
    if (EC_AddBlock(h, block, 128) != 0 || EC_GetBlockCount(h, &count) != 1 || count != 1)
        return 3;
    if (EC_GetBlock(h, 0, NULL, 0) != 128 || EC_GetBlock(h, 0, out, 128) != 128 || memcmp(out, block, 128) != 0)
        return 4;
    if (EC_EmbedInWindow(h, NULL) != 0 || EC_ClearBlocks(h) != 1)
        return 5;
    EC_Destroy(h);
    if (EC_AddBlock(NULL, block, 128) != -1)
        return 6;
    printf("ok\n");
    return 0;
}
