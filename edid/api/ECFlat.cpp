// The flat EC_ functions: a null handle gives the fixed result, and no
// exception ever reaches the host.
#include "edid/api/ECPrimary.h"
#include "eccodec.h"

#include <new>

namespace {

template <class F, class R>
R Guard(R failure, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

template <class F>
void GuardVoid(F&& body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

}  // namespace

extern "C" {

EC_HANDLE EC_Create(int flags)
{
    return Guard(static_cast<EC_HANDLE>(nullptr), [&] { return (new ECPrimary(flags))->Handle(); });
}

void EC_Destroy(EC_HANDLE handle)
{
    if (handle)
        GuardVoid([&] { delete ECPrimary::FromHandle(handle); });
}

void EC_SetOwner(EC_HANDLE handle, void* owner, ECOwnerCallback callback)
{
    if (handle)
        ECPrimary::FromHandle(handle)->SetOwner(owner, callback);
}

int EC_SetEditable(EC_HANDLE handle, int editable)
{
    if (!handle)
        return 0;
    return Guard(0, [&] {
        ECPrimary::FromHandle(handle)->SetEditable(editable != 0);
        return 1;
    });
}

int EC_GetCodecVersion(int* major, int* minor, int* build)
{
    if (major)
        *major = EC_VERSION_MAJOR;
    if (minor)
        *minor = EC_VERSION_MINOR;
    if (build)
        *build = EC_VERSION_BUILD;
    return 1;
}

int EC_EmbedInWindow(EC_HANDLE handle, void* host)
{
    ECSetPublishedCodecVersion(EC_VERSION_MAJOR, EC_VERSION_MINOR, EC_VERSION_BUILD);
    if (!handle)
        return 0;
    return Guard(0, [&] { return ECPrimary::FromHandle(handle)->EmbedInWindow(host) ? 1 : 0; });
}

int EC_SetViewFlags(EC_HANDLE handle, int flags)
{
    if (!handle)
        return 0;
    return Guard(0, [&] { return ECPrimary::FromHandle(handle)->SetViewFlags(flags) ? 1 : 0; });
}

void EC_FitToParent(EC_HANDLE handle)
{
    if (handle)
        GuardVoid([&] { ECPrimary::FromHandle(handle)->FitToParent(); });
}

int EC_ClearBlocks(EC_HANDLE handle)
{
    if (!handle)
        return 0;
    return Guard(0, [&] {
        ECPrimary::FromHandle(handle)->ClearBlocks();
        return 1;
    });
}

int EC_AddBlock(EC_HANDLE handle, const unsigned char* bytes, int length)
{
    if (!handle || !bytes || length <= 0)
        return -1;
    return Guard(-1, [&] { return ECPrimary::FromHandle(handle)->AddBlock(bytes, length); });
}

int EC_GetBlock(EC_HANDLE handle, int index, unsigned char* buffer, int size)
{
    if (!handle)
        return 0;
    return Guard(0, [&] { return ECPrimary::FromHandle(handle)->GetBlock(index, buffer, size); });
}

int EC_GetBlockCount(EC_HANDLE handle, int* count)
{
    if (!handle || !count)
        return 0;
    *count = ECPrimary::FromHandle(handle)->GetBlockCount();
    return 1;
}

}  // extern "C"
