/*
 * Answers the codec window's modal forms and file dialogs from queues of scripted steps, one step
 * per call in the order they were scripted, and counts in unexpected each call that finds its
 * queue empty. It also saves widget grabs as PNG files, sets and checks the 128-byte block
 * checksum, and makes a private folder that is removed with its contents when the object goes.
 */
#include "WindowTestSupport.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace edidwin {

int ScriptedHooks::ShowModal(QDialog& dialog)
{
    if (modals_.empty()) {
        ++unexpected;
        dialog.reject();
        return QDialog::Rejected;
    }
    auto drive = std::move(modals_.front());
    modals_.pop_front();
    // Preset to Rejected so a step that closes the form without accepting it returns Rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    drive(dialog);
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

std::optional<ECFileChoice> ScriptedHooks::File(const ECFileRequest& request)
{
    fileRequests.push_back(request);
    if (files_.empty()) {
        ++unexpected;
        return std::nullopt;
    }
    auto step = std::move(files_.front());
    files_.pop_front();
    return step(request);
}

void SaveScreenshot(QWidget& widget, const std::string& name)
{
    QDir().mkpath(TRV_EDID_ARTIFACTS);
    const QString path = QString(TRV_EDID_ARTIFACTS) + "/" + QString::fromStdString(name) + ".png";
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

void FixChecksum(uint8_t* block)
{
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += block[i];
    // 0u - sum wraps, and its low byte makes the total 0 modulo 256; for a sum of 0x1A3, byte 127
    // becomes 0x5D and the total is 0x200.
    block[127] = static_cast<uint8_t>(0u - sum);
}

bool ChecksumGood(const uint8_t* block)
{
    unsigned sum = 0;
    for (int i = 0; i < 128; ++i)
        sum += block[i];
    return sum % 256 == 0;
}

TempDir::TempDir()
{
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    std::string templ = std::string(base ? base : "/tmp") + "/edidwinXXXXXX";
    if (::mkdtemp(templ.data()))
        dir_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!dir_.empty())
        std::filesystem::remove_all(dir_, ec);
}

}  // namespace edidwin
