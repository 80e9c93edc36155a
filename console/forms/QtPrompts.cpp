#include "console/forms/QtPrompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "console/forms/ClassColors.h"

namespace trv::console {
namespace {

QMessageBox::Icon IconOf(PromptIcon icon)
{
    switch (icon) {
        case PromptIcon::Error:
            return QMessageBox::Critical;
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString TitleOf(PromptIcon icon)
{
    switch (icon) {
        case PromptIcon::Error:
            return QStringLiteral("Error");
        case PromptIcon::Warning:
            return QStringLiteral("Warning");
        case PromptIcon::Information:
            return QStringLiteral("Information");
        case PromptIcon::Question:
            return QStringLiteral("Confirm");
    }
    return QString();
}

QMessageBox::StandardButton Ask(PromptIcon icon, const std::string& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton escape)
{
    QMessageBox box(IconOf(icon), TitleOf(icon), BoxText(text), buttons, QApplication::activeWindow());
    box.setEscapeButton(escape);
    int result = box.exec();
    return result == 0 ? escape : static_cast<QMessageBox::StandardButton>(result);
}

}  // namespace

QString NameFilter(const FileFilter& filter)
{
    QStringList patterns;
    for (const std::string& p : filter.patterns) {
        QString pattern = QString::fromStdString(p);
        for (const QString& variant : {pattern, pattern.toLower(), pattern.toUpper()})
            if (!patterns.contains(variant))
                patterns << variant;
    }
    return QString::fromStdString(filter.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

QtPrompts::QtPrompts(std::function<void()> terminate) : terminate_(std::move(terminate)) {}

void QtPrompts::ShowMessage(PromptIcon icon, const std::string& text)
{
    Ask(icon, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPrompts::AskYesNo(PromptIcon icon, const std::string& text)
{
    return Ask(icon, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void QtPrompts::TerminateApplication()
{
    if (terminate_)
        terminate_();
}

YesNoIgnore QtPrompts::AskYesNoIgnore(PromptIcon icon, const std::string& text)
{
    switch (Ask(icon, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore, QMessageBox::No)) {
        case QMessageBox::Yes:
            return YesNoIgnore::Yes;
        case QMessageBox::Ignore:
            return YesNoIgnore::Ignore;
        default:
            return YesNoIgnore::No;
    }
}

bool QtPrompts::AskYesCancel(PromptIcon icon, const std::string& text)
{
    return Ask(icon, text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Yes;
}

std::optional<FileChoice> QtPrompts::ChooseFile(const FileRequest& request, bool save)
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                       QString::fromStdString(request.folder));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileFilter& f : request.filters)
        filters << NameFilter(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    FileChoice choice;
    choice.path = dialog.selectedFiles().first().toStdString();
    int index = filters.indexOf(dialog.selectedNameFilter());
    choice.filterIndex = index >= 0 ? index + 1 : 1;
    return choice;
}

std::optional<FileChoice> QtPrompts::ChooseOpenFile(const FileRequest& request)
{
    return ChooseFile(request, false);
}

std::optional<FileChoice> QtPrompts::ChooseSaveFile(const FileRequest& request)
{
    return ChooseFile(request, true);
}

std::optional<std::string> QtPrompts::ChooseFolder(const std::string& title, const std::string& start)
{
    QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString::fromStdString(title),
                                                       QString::fromStdString(start));
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

std::optional<uint32_t> QtPrompts::ChooseColor(uint32_t initial)
{
    QColor chosen = QColorDialog::getColor(ToQColor(initial), QApplication::activeWindow());
    if (!chosen.isValid())
        return std::nullopt;
    return FromQColor(chosen);
}

void QtPrompts::OpenUrl(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

bool QtPrompts::OpenFolder(const std::string& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

int QtPrompts::ShowModal(QDialog& form)
{
    return form.exec();
}

}  // namespace trv::console
