/* A client built against an installed prefix with nothing but pkg-config:
 * the library answers its version and an error text. */
#include <stdio.h>
#include <string.h>

#include <trvapi32.h>

int main(void)
{
    int major = 0, minor = 0, build = 0;
    char text[69];
    if (GetDLLVersion(&major, &minor, &build) != 0 || major != TRV_EXPECTED_MAJOR) {
        fprintf(stderr, "GetDLLVersion: %d.%d.%d\n", major, minor, build);
        return 1;
    }
    if (TRVAPI_VerboseError(-8, text) != 0 || strcmp(text, "Device already open.") != 0) {
        fprintf(stderr, "TRVAPI_VerboseError(-8): \"%s\"\n", text);
        return 1;
    }
    printf("TRVAPI32 %d.%d.%d\n", major, minor, build);
    return 0;
}
