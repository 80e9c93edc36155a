#include "device/discovery/CardVersions.h"

#include <map>
#include <mutex>

#include "device/hwio/HWIO_NiosCMD.h"

std::shared_ptr<HWIO_NiosCMD> CardMailbox(const std::shared_ptr<RegisterWindow>& bar2)
{
    static std::mutex mutex;
    static std::map<const RegisterWindow*, std::weak_ptr<HWIO_NiosCMD>> mailboxes;
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = mailboxes.begin(); it != mailboxes.end();) {
        if (it->second.expired())
            it = mailboxes.erase(it);
        else
            ++it;
    }
    std::weak_ptr<HWIO_NiosCMD>& slot = mailboxes[bar2.get()];
    if (auto existing = slot.lock())
        return existing;
    auto mailbox = std::make_shared<HWIO_NiosCMD>(bar2);
    slot = mailbox;
    return mailbox;
}

int QueryCardVersions(const std::shared_ptr<RegisterWindow>& bar2, int32_t* fpgaVersion, int32_t* firmwareVersion)
{
    std::shared_ptr<HWIO_NiosCMD> mailbox = CardMailbox(bar2);
    uint32_t versions[2] = {};
    int rc = mailbox->GetVersions(versions);
    if (rc < 0)
        return rc;
    *fpgaVersion = static_cast<int32_t>(versions[0]);
    *firmwareVersion = static_cast<int32_t>(versions[1]);
    return 0;
}
