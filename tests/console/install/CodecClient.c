/* The EDID codec library through its installed header and pkg-config file. */
#include <stdio.h>

#include <eccodec.h>

int main(void)
{
    EC_HANDLE codec = EC_Create(0);
    if (!codec) {
        fprintf(stderr, "EC_Create failed\n");
        return 1;
    }
    EC_Destroy(codec);
    return 0;
}
