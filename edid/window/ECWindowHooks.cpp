/*
 * Puts every prompt of the codec window behind a replaceable hook object: a built-in Qt
 * implementation shows real message boxes and file dialogs, and an atomic pointer can hold a
 * caller's replacement. ECCurrentWindowHooks returns the replacement when one is set and the Qt
 * hooks otherwise, so passing null to ECSetWindowHooks brings the Qt ones back.
 */
#include "edid/window/ECWindowHooks.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include <atomic>

namespace {

// Builds the label Qt shows in a type list, e.g. {"Binary EDID files", {"*.BIN", "*.bin"}} gives
// "Binary EDID files (*.BIN *.bin)".
QString NameFilter(const ECFileFilter& filter)
{
    QStringList patterns;
    for (const std::string& p : filter.Patterns)
        patterns << QString::fromStdString(p);
    return QString::fromStdString(filter.Description) + " (" + patterns.join(' ') + ")";
}

QString BoxText(const std::string& text)
{
    QString out = QString::fromStdString(text);
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return out;
}

class QtWindowHooks final : public ECWindowHooks {
public:
    void ShowMessage(Box box, const std::string& text) override
    {
        QMessageBox message(box == Box::Error ? QMessageBox::Critical : QMessageBox::Warning,
                            QApplication::applicationDisplayName(), BoxText(text), QMessageBox::Ok,
                            QApplication::activeWindow());
        message.exec();
    }

    std::optional<ECFileChoice> ChooseOpenFile(const ECFileRequest& request) override
    {
        return Run(request, QFileDialog::AcceptOpen);
    }

    std::optional<ECFileChoice> ChooseSaveFile(const ECFileRequest& request) override
    {
        return Run(request, QFileDialog::AcceptSave);
    }

    int ShowModal(QDialog& dialog) override { return dialog.exec(); }

private:
    static std::optional<ECFileChoice> Run(const ECFileRequest& request, QFileDialog::AcceptMode mode)
    {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setAcceptMode(mode);
        // Open dialogs accept only existing files; save dialogs accept any name.
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!request.Folder.empty())
            dialog.setDirectory(QString::fromStdString(request.Folder));
        QStringList filters;
        for (const ECFileFilter& f : request.Filters)
            filters << NameFilter(f);
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1; a value outside 1 to the filter count leaves Qt's own choice
        // in place.
        if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
            dialog.selectNameFilter(filters[request.FilterIndex - 1]);
        // Qt wants the suffix without its dot: ".ECD" becomes "ECD", and an empty extension stays
        // empty.
        auto suffix = [](const std::string& ext) { return QString::fromStdString(ext).remove(0, ext.empty() ? 0 : 1); };
        dialog.setDefaultSuffix(suffix(request.DefaultExtension));
        if (request.TypeChange)
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
                dialog.setDefaultSuffix(suffix(request.TypeChange(static_cast<int>(filters.indexOf(filter)) + 1)));
            });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return ECFileChoice{dialog.selectedFiles().first().toStdString(),
                            static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
    }
};

QtWindowHooks g_qtHooks;
std::atomic<ECWindowHooks*> g_hooks{nullptr};

}  // namespace

// Returns the replacement installed before (null if none), never the Qt hooks.
ECWindowHooks* ECSetWindowHooks(ECWindowHooks* hooks)
{
    return g_hooks.exchange(hooks);
}

ECWindowHooks& ECCurrentWindowHooks()
{
    ECWindowHooks* hooks = g_hooks.load();
    return hooks ? *hooks : g_qtHooks;
}

std::string ECWithDefaultExtension(const std::string& path, const std::string& extension)
{
    // Only a dot after the last '/' counts: "dir.x/name" with ".ECD" gives "dir.x/name.ECD", while
    // "name.bin" stays as it is; an empty extension leaves every path unchanged.
    const size_t slash = path.find_last_of('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    if (extension.empty() || path.find('.', name) != std::string::npos)
        return path;
    return path + extension;
}
