#include "console/settings/Autoconfig.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>

#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/forms/TRadioGroup.h"
#include "console/settings/FitRectToMonitors.h"
#include "platform/file/RegularFile.h"
#include "platform/ipc/IpcName.h"

namespace trv::console {
namespace {

// The kept classes by exact class name; a subclass of one of them is not kept
// (except forms, which are index 0 whatever their class).
constexpr const char* kClassNames[] = {
    "TForm",   "QLineEdit",   "QComboBox", "QCheckBox",   "QRadioButton", "trv::console::TRadioGroup",
    "QAction", "QToolButton", "QFrame",    "QTreeWidget", "QHeaderView",
};

enum ClassIndexValue {
    kForm = 0,
    kEdit,
    kCombo,
    kCheckBox,
    kRadio,
    kRadioGroup,
    kMenuItem,
    kSpeedButton,
    kPanel,
    kListView,
    kHeader,
};

// Largest settings file read: the console's own is a few kilobytes.
constexpr qint64 kMaxSettingsFileBytes = qint64{1} << 20;

// One settings store of the process, of the kind its first instance asked for.
// A settings file that cannot be taken (Refusal) is neither read nor written:
// the values then live in memory for the run.
class Store {
public:
    Store(int type, const std::string& name) : type_(type)
    {
        for (const QString& file : FilesRead(type, name)) {
            refusal_ = RefusalOf(file);
            if (!refusal_.empty())
                return;
        }
        settings_ = Open(type, name);
    }

    // Why the settings file is not used; empty when it is.
    const std::string& Refusal() const { return refusal_; }
    // The file the values come from; empty when they live in memory.
    std::string FileName() const { return settings_ ? settings_->fileName().toStdString() : std::string(); }

    bool Contains(const std::string& section, const std::string& key) const
    {
        return settings_ ? settings_->contains(Path(section, key)) : memory_.contains(Path(section, key));
    }

    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const
    {
        QVariant v = Value(section, key);
        if (!v.isValid())
            return defaultValue;
        bool ok = false;
        qlonglong n = v.toLongLong(&ok);
        // Registry integers are 32-bit words: read either way round.
        if (!ok || n < INT32_MIN || n > UINT32_MAX)
            return defaultValue;
        return static_cast<int32_t>(static_cast<uint32_t>(n));
    }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const
    {
        QVariant v = Value(section, key);
        if (!v.isValid())
            return defaultValue;
        // An unquoted comma in a hand-edited file reads as a list.
        if (v.typeId() == QMetaType::QStringList)
            return v.toStringList().join(QStringLiteral(", ")).toStdString();
        return v.toString().toStdString();
    }

    void WriteInteger(const std::string& section, const std::string& key, int value) { SetValue(section, key, value); }

    void WriteString(const std::string& section, const std::string& key, const std::string& value)
    {
        SetValue(section, key, QString::fromStdString(value));
    }

    // After a save or a program write: the registry and the plain INI file
    // take the values at once; the in-memory file waits for UpdateFile.
    void Written()
    {
        if (settings_ && type_ != INITYPE_MEMINIFILE)
            settings_->sync();
    }
    void UpdateFile()
    {
        if (settings_)
            settings_->sync();
    }

private:
    static QString Path(const std::string& section, const std::string& key)
    {
        return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
    }

    QVariant Value(const std::string& section, const std::string& key) const
    {
        return settings_ ? settings_->value(Path(section, key)) : memory_.value(Path(section, key));
    }

    void SetValue(const std::string& section, const std::string& key, const QVariant& value)
    {
        if (settings_)
            settings_->setValue(Path(section, key), value);
        else
            memory_.insert(Path(section, key), value);
    }

    static QString Slashed(const std::string& name)
    {
        QString text = QString::fromStdString(name);
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return text;
    }

    // "Software\<organisation>\<program>[\...]": the organisation and the program.
    static std::pair<QString, QString> RegistryNames(const std::string& name)
    {
        QStringList parts = Slashed(name).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
            parts.removeFirst();
        QString organisation = parts.isEmpty() ? QString() : parts.takeFirst();
        return {organisation, parts.join(QLatin1Char('/'))};
    }

    // A relative INI file name is taken in the user's configuration folder.
    static QString IniFileName(const std::string& name)
    {
        QString text = Slashed(name);
        if (QDir::isRelativePath(text))
            text = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + text;
        return text;
    }

    // The files of the user's own that QSettings reads for this store: the
    // program's and, for the registry, the organisation's.
    static QStringList FilesRead(int type, const std::string& name)
    {
        if (type != INITYPE_REGISTRY)
            return {IniFileName(name)};
        const auto [organisation, application] = RegistryNames(name);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (organisation.isEmpty())
            return {};
        return {folder + QLatin1Char('/') + organisation + QLatin1Char('/') + application + QLatin1String(".ini"),
                folder + QLatin1Char('/') + organisation + QLatin1String(".ini")};
    }

    // A named pipe would hold the reader for good and a device never end; a
    // file far larger than the console writes is not its settings either.
    static std::string RefusalOf(const QString& file)
    {
        const std::string path = file.toStdString();
        FileRefusal refusal;
        const int fd = OpenRegularFile(path, refusal);
        if (refusal == FileRefusal::NotRegular)
            return "Settings file " + NotRegularFileText(path) + ".";
        if (fd < 0)
            return {};  // missing, or not ours to read: QSettings copes
        struct stat st {};
        const bool tooLarge = fstat(fd, &st) == 0 && st.st_size > kMaxSettingsFileBytes;
        ::close(fd);
        if (tooLarge)
            return "Settings file '" + path + "' is larger than " + std::to_string(kMaxSettingsFileBytes >> 20) +
                   " MB.";
        return {};
    }

    static std::unique_ptr<QSettings> Open(int type, const std::string& name)
    {
        if (type == INITYPE_REGISTRY) {
            const auto [organisation, application] = RegistryNames(name);
            return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, organisation, application);
        }
        return std::make_unique<QSettings>(IniFileName(name), QSettings::IniFormat);
    }

    int type_;
    std::string refusal_;
    std::unique_ptr<QSettings> settings_;
    QMap<QString, QVariant> memory_;
};

// Says that the settings file is not used, in a box when the console's boxes
// are up. Once for each store the forms share: the main window's lives for the
// whole run.
void ReportRefusal(const Store& store)
{
    if (store.Refusal().empty())
        return;
    const std::string text = store.Refusal() + "\r\n\r\nThe settings of this run are not read from it or kept in it.";
    if (CurrentPrompts())
        ShowError(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

struct SharedState {
    int count = 0;
    std::unique_ptr<Store> store;
    int centreX = 0;
    int centreY = 0;
};

SharedState& Shared()
{
    static SharedState state;
    return state;
}

// Program values outside any instance's life use a store of their own.
template <typename Fn>
auto WithProgramStore(Fn fn)
{
    if (Shared().store)
        return fn(*Shared().store);
    Store store(INITYPE_REGISTRY, kConsoleStoreName);
    return fn(store);
}

class MutexHold {
public:
    explicit MutexHold(Autoconfig& owner) : owner_(owner) { owner_.Lock(); }
    ~MutexHold() { owner_.Unlock(); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    Autoconfig& owner_;
};

std::string ProgramBaseName()
{
    QString path;
    if (QCoreApplication::instance()) {
        path = QCoreApplication::applicationFilePath();
    } else {
        char buf[4096];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0)
            path = QString::fromLocal8Bit(buf, static_cast<int>(n));
    }
    return QFileInfo(path).completeBaseName().toStdString();
}

bool IsFixedSize(const QWidget* form)
{
    return form->minimumSize() == form->maximumSize();
}

QHeaderView* HeaderOf(QObject* component, int classIndex)
{
    if (classIndex == kListView)
        return static_cast<QTreeWidget*>(component)->header();
    return static_cast<QHeaderView*>(component);
}

// A column of a list view or a section of a header, with its two keys: the
// width under "Col" + caption and the image index under "Img" + caption.
struct HeaderSection {
    int index;
    std::string widthKey;
    std::string imageKey;
    int image;  // -1 for none
};

std::vector<HeaderSection> SectionsOf(const QObject* component, QHeaderView* header)
{
    std::vector<HeaderSection> out;
    QAbstractItemModel* model = header->model();
    for (int i = 0; model && i < header->count(); ++i) {
        QString text = model->headerData(i, header->orientation(), Qt::DisplayRole).toString();
        QVariant image = model->headerData(i, header->orientation(), Qt::UserRole);
        out.push_back({i, Autoconfig::KeyName(component, ("Col" + text).toStdString()),
                       Autoconfig::KeyName(component, ("Img" + text).toStdString()),
                       image.isValid() ? image.toInt() : -1});
    }
    return out;
}

}  // namespace

Autoconfig::Autoconfig(QWidget* form, bool autoLoadSave, int lowTag, int highTag, const std::string& storeName,
                       int storeType)
    : form_(form),
      section_(form->objectName().toStdString()),
      lowTag_(lowTag),
      highTag_(highTag),
      autoLoadSave_(autoLoadSave)
{
    SharedState& shared = Shared();
    if (shared.count == 0) {
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            QRect g = primary->geometry();
            shared.centreX = g.left() + g.width() / 2;
            shared.centreY = g.top() + g.height() / 2;
        }
    }
    if (!mutex_.open(ipc::ObjectPath(MutexName()))) {
        // A refused object (another user's) says whose it is and what to do.
        const std::string& why = mutex_.refusal();
        throw std::runtime_error("Failed to create synchronization object for Autoconfig" +
                                 (why.empty() ? std::string() : ": " + why));
    }
    bool made = false;
    {
        MutexHold hold(*this);
        if (!shared.store) {
            if (storeType < INITYPE_INIFILE || storeType > INITYPE_REGISTRY)
                throw std::runtime_error("Unknown IniType");
            shared.store = std::make_unique<Store>(storeType, storeName);
            made = true;
        }
        ++shared.count;
    }
    try {
        if (made)
            ReportRefusal(*shared.store);
        entries_ = CollectComponents(form_);
        if (autoLoadSave_)
            LoadAll(true);
    } catch (...) {
        ReleaseShare();
        throw;
    }
}

std::unique_ptr<Autoconfig> Autoconfig::ForForm(QWidget* form)
{
    return std::make_unique<Autoconfig>(form, true, 1, 1000, kConsoleStoreName, INITYPE_REGISTRY);
}

Autoconfig::~Autoconfig()
{
    try {
        if (autoLoadSave_)
            SaveAll();
    } catch (...) {
        // A destructor has nobody to tell; the store is still released.
    }
    entries_.clear();
    ReleaseShare();
}

void Autoconfig::ReleaseShare() noexcept
{
    SharedState& shared = Shared();
    try {
        MutexHold hold(*this);
        if (--shared.count == 0 && shared.store) {
            shared.store->UpdateFile();
            shared.store.reset();
        }
    } catch (...) {
        if (--shared.count == 0)
            shared.store.reset();
    }
}

std::string Autoconfig::MutexName()
{
    return ProgramBaseName() + "_autoconfig";
}

int Autoconfig::InstanceCount()
{
    return Shared().count;
}

void Autoconfig::Lock()
{
    ipc::NamedMutex::LockResult r = mutex_.lock(-1);
    // An abandoned mutex is ours now; only a broken one is a failure.
    if (r == ipc::NamedMutex::LockResult::Failed || r == ipc::NamedMutex::LockResult::TimedOut)
        throw std::runtime_error("Failed to create synchronization object for Autoconfig");
}

void Autoconfig::Unlock()
{
    mutex_.unlock();
}

std::string Autoconfig::KeyName(const QObject* component, const std::string& property)
{
    return component->objectName().toStdString() + "_" + property;
}

int Autoconfig::ClassIndex(const QObject* component, const QObject* root)
{
    if (component == root || qobject_cast<const QDialog*>(component) || qobject_cast<const QMainWindow*>(component))
        return kForm;
    const char* name = component->metaObject()->className();
    for (int i = 1; i < static_cast<int>(std::size(kClassNames)); ++i)
        if (std::strcmp(name, kClassNames[i]) == 0)
            return i;
    return -1;
}

std::vector<AutoconfigEntry> Autoconfig::CollectComponents(QObject* root) const
{
    std::vector<QObject*> all{root};
    for (size_t i = 0; i < all.size(); ++i)
        for (QObject* child : all[i]->children())
            all.push_back(child);
    std::vector<AutoconfigEntry> out;
    for (QObject* c : all) {
        int tag = TagOf(c);
        if (tag == 0 || tag < lowTag_ || tag > highTag_)
            continue;
        out.push_back({c, tag, ClassIndex(c, form_)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const AutoconfigEntry& a, const AutoconfigEntry& b) { return a.tag < b.tag; });
    return out;
}

void Autoconfig::SaveAll()
{
    SaveEntries(entries_);
}

void Autoconfig::LoadAll(bool fireEvents)
{
    LoadEntries(entries_, fireEvents);
}

void Autoconfig::SaveHeaderControl(QObject* header)
{
    SaveEntries(CollectComponents(header));
}

void Autoconfig::LoadHeaderControl(QObject* header, bool fireEvents)
{
    LoadEntries(CollectComponents(header), fireEvents);
}

void Autoconfig::SaveEntries(const std::vector<AutoconfigEntry>& entries)
{
    {
        MutexHold hold(*this);
        for (const AutoconfigEntry& e : entries)
            SaveComponent(e);
    }
    Shared().store->Written();
}

void Autoconfig::LoadEntries(const std::vector<AutoconfigEntry>& entries, bool fireEvents)
{
    struct LoadingFlag {
        bool& flag;
        explicit LoadingFlag(bool& f) : flag(f) { flag = true; }
        ~LoadingFlag() { flag = false; }
    } loading(loading_);
    MutexHold hold(*this);
    for (const AutoconfigEntry& e : entries)
        LoadComponent(e, fireEvents);
}

void Autoconfig::WriteProgramInteger(const std::string& key, int value)
{
    WithProgramStore([&](Store& s) {
        s.WriteInteger(kProgramSection, key, value);
        s.Written();
    });
}

int Autoconfig::ReadProgramInteger(const std::string& key, int defaultValue)
{
    return WithProgramStore([&](Store& s) { return s.ReadInteger(kProgramSection, key, defaultValue); });
}

void Autoconfig::WriteProgramString(const std::string& key, const std::string& value)
{
    WithProgramStore([&](Store& s) {
        s.WriteString(kProgramSection, key, value);
        s.Written();
    });
}

std::string Autoconfig::ReadProgramString(const std::string& key, const std::string& defaultValue)
{
    return WithProgramStore([&](Store& s) { return s.ReadString(kProgramSection, key, defaultValue); });
}

void Autoconfig::SaveComponent(const AutoconfigEntry& e)
{
    Store& s = *Shared().store;
    QObject* c = e.component;
    auto writeInt = [&](const char* prop, int v) { s.WriteInteger(section_, KeyName(c, prop), v); };
    auto writeText = [&](const char* prop, const QString& v) {
        s.WriteString(section_, KeyName(c, prop), v.toStdString());
    };
    switch (e.classIndex) {
        case kForm:
            SaveForm(static_cast<QWidget*>(c));
            break;
        case kEdit:
            writeText("Text", static_cast<QLineEdit*>(c)->text());
            break;
        case kCombo: {
            auto* combo = static_cast<QComboBox*>(c);
            writeInt("ItemIndex", combo->currentIndex());
            writeText("Text", combo->currentText());
            break;
        }
        case kCheckBox:
        case kRadio:
            writeInt("Checked", static_cast<QAbstractButton*>(c)->isChecked() ? 1 : 0);
            break;
        case kRadioGroup:
            writeInt("ItemIndex", static_cast<TRadioGroup*>(c)->ItemIndex());
            break;
        case kMenuItem:
            writeInt("Checked", static_cast<QAction*>(c)->isChecked() ? 1 : 0);
            break;
        case kSpeedButton: {
            auto* button = static_cast<QToolButton*>(c);
            if (button->isCheckable())
                writeInt("Down", button->isChecked() ? 1 : 0);
            break;
        }
        case kPanel: {
            auto* panel = static_cast<QWidget*>(c);
            PanelAlign align = AlignOf(panel);
            if (align == PanelAlign::Top || align == PanelAlign::Bottom)
                writeInt("Height", panel->height());
            else if (align == PanelAlign::Left || align == PanelAlign::Right)
                writeInt("Width", panel->width());
            break;
        }
        case kListView:
        case kHeader: {
            QHeaderView* header = HeaderOf(c, e.classIndex);
            for (const HeaderSection& h : SectionsOf(c, header)) {
                s.WriteInteger(section_, h.widthKey, header->sectionSize(h.index));
                s.WriteInteger(section_, h.imageKey, h.image);
            }
            break;
        }
        default:
            break;
    }
}

void Autoconfig::LoadComponent(const AutoconfigEntry& e, bool fireEvents)
{
    Store& s = *Shared().store;
    QObject* c = e.component;
    EventTable* table = EventTable::Of(form_);
    // A box that a handler shows about a restored value names the setting,
    // so that a value edited by hand can be found.
    auto origin = [&](const char* prop) {
        std::string text = "Setting: " + KeyName(c, prop) + " in [" + section_ + "]";
        if (const std::string file = s.FileName(); !file.empty())
            text += " of '" + file + "'";
        return text;
    };
    auto fireFor = [&](const char* prop, FormEvent event) {
        if (fireEvents && table) {
            ScopedBoxOrigin named(origin(prop));
            table->Fire(c, event);
        }
    };
    auto readInt = [&](const char* prop, int current) { return s.ReadInteger(section_, KeyName(c, prop), current); };
    switch (e.classIndex) {
        case kForm:
            LoadForm(static_cast<QWidget*>(c), fireEvents);
            break;
        case kEdit: {
            auto* edit = static_cast<QLineEdit*>(c);
            edit->setText(
                QString::fromStdString(s.ReadString(section_, KeyName(c, "Text"), edit->text().toStdString())));
            fireFor("Text", FormEvent::Change);
            break;
        }
        case kCombo: {
            auto* combo = static_cast<QComboBox*>(c);
            QString style = combo->property("Style").toString();
            // Simple and owner-drawn lists are saved but never restored.
            if (style != QLatin1String("Simple") && style != QLatin1String("OwnerDraw")) {
                combo->setCurrentIndex(readInt("ItemIndex", combo->currentIndex()));
                if (combo->isEditable())
                    combo->setEditText(QString::fromStdString(
                        s.ReadString(section_, KeyName(c, "Text"), combo->currentText().toStdString())));
            }
            const char* prop = combo->isEditable() ? "Text" : "ItemIndex";
            fireFor(prop, FormEvent::Change);
            fireFor(prop, FormEvent::Click);
            break;
        }
        case kCheckBox: {
            auto* box = static_cast<QCheckBox*>(c);
            box->setChecked(readInt("Checked", box->isChecked() ? 1 : 0) == 1);
            fireFor("Checked", FormEvent::Click);
            break;
        }
        case kRadio: {
            auto* radio = static_cast<QRadioButton*>(c);
            bool checked = readInt("Checked", radio->isChecked() ? 1 : 0) == 1;
            // A radio button may be cleared by itself, as the class library allows.
            bool exclusive = radio->autoExclusive();
            radio->setAutoExclusive(checked && exclusive);
            radio->setChecked(checked);
            radio->setAutoExclusive(exclusive);
            fireFor("Checked", FormEvent::Click);
            break;
        }
        case kRadioGroup: {
            auto* group = static_cast<TRadioGroup*>(c);
            group->SetItemIndex(readInt("ItemIndex", group->ItemIndex()));
            fireFor("ItemIndex", FormEvent::Click);
            break;
        }
        case kMenuItem: {
            auto* action = static_cast<QAction*>(c);
            action->setChecked(readInt("Checked", action->isChecked() ? 1 : 0) == 1);
            if (fireEvents && table && table->Has(c, FormEvent::Click)) {
                bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
                if (!radio) {
                    // The handler inverts it back, so its side effects happen.
                    action->setChecked(!action->isChecked());
                    fireFor("Checked", FormEvent::Click);
                } else if (action->isChecked()) {
                    fireFor("Checked", FormEvent::Click);
                }
            }
            break;
        }
        case kSpeedButton: {
            auto* button = static_cast<QToolButton*>(c);
            if (button->isCheckable()) {
                button->setChecked(readInt("Down", button->isChecked() ? 1 : 0) == 1);
                if (button->isChecked())
                    fireFor("Down", FormEvent::Click);
            }
            break;
        }
        case kPanel: {
            auto* panel = static_cast<QWidget*>(c);
            PanelAlign align = AlignOf(panel);
            bool vertical = align == PanelAlign::Top || align == PanelAlign::Bottom;
            bool horizontal = align == PanelAlign::Left || align == PanelAlign::Right;
            if (!vertical && !horizontal)
                break;
            int size = vertical ? readInt("Height", panel->height()) : readInt("Width", panel->width());
            if (auto* splitter = qobject_cast<QSplitter*>(panel->parentWidget())) {
                QList<int> sizes = splitter->sizes();
                int index = splitter->indexOf(panel);
                if (index >= 0 && index < sizes.size()) {
                    int total = 0;
                    for (int v : sizes)
                        total += v;
                    int others = sizes.size() - 1;
                    sizes[index] = size;
                    for (int i = 0; i < sizes.size(); ++i)
                        if (i != index && others > 0)
                            sizes[i] = std::max(0, (total - size) / others);
                    splitter->setSizes(sizes);
                }
            } else if (vertical) {
                panel->resize(panel->width(), size);
            } else {
                panel->resize(size, panel->height());
            }
            break;
        }
        case kListView:
        case kHeader: {
            QHeaderView* header = HeaderOf(c, e.classIndex);
            for (const HeaderSection& h : SectionsOf(c, header)) {
                int width = s.ReadInteger(section_, h.widthKey, header->sectionSize(h.index));
                header->resizeSection(h.index, std::max(0, width));
                header->model()->setHeaderData(h.index, header->orientation(),
                                               s.ReadInteger(section_, h.imageKey, h.image), Qt::UserRole);
            }
            break;
        }
        default:
            break;
    }
}

void Autoconfig::SaveForm(QWidget* form)
{
    Store& s = *Shared().store;
    bool fixed = IsFixedSize(form);
    bool maximized = form->isMaximized();
    // The bounds of the normal state, so a maximised window comes back as it was.
    QRect normal = maximized ? form->normalGeometry() : form->geometry();
    QPoint frameOffset = form->geometry().topLeft() - form->frameGeometry().topLeft();
    QPoint position = maximized ? normal.topLeft() - frameOffset : form->pos();
    if (!fixed)
        s.WriteInteger(section_, KeyName(form, "Maximize"), maximized ? 1 : 0);
    s.WriteInteger(section_, KeyName(form, "Left"), position.x());
    s.WriteInteger(section_, KeyName(form, "Top"), position.y());
    if (!fixed) {
        s.WriteInteger(section_, KeyName(form, "Width"), normal.width());
        s.WriteInteger(section_, KeyName(form, "Height"), normal.height());
    }
}

void Autoconfig::LoadForm(QWidget* form, bool fireEvents)
{
    Store& s = *Shared().store;
    const SharedState& shared = Shared();
    int width = s.ReadInteger(section_, KeyName(form, "Width"), form->width());
    std::string leftKey = KeyName(form, "Left");
    int left = s.Contains(section_, leftKey) ? s.ReadInteger(section_, leftKey, form->x()) : shared.centreX - width / 2;
    int height = s.ReadInteger(section_, KeyName(form, "Height"), form->height());
    std::string topKey = KeyName(form, "Top");
    int top = s.Contains(section_, topKey) ? s.ReadInteger(section_, topKey, form->y()) : shared.centreY - height / 2;
    FitRectToMonitors(left, top, height, width);
    form->move(left, top);
    form->resize(width, height);
    bool maximize = s.ReadInteger(section_, KeyName(form, "Maximize"), form->isMaximized() ? 1 : 0) == 1;
    Qt::WindowStates state = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    form->setWindowState(maximize ? state | Qt::WindowMaximized : state);
    if (fireEvents)
        if (EventTable* table = EventTable::Of(form_))
            table->Fire(form, FormEvent::Resize);
}

}  // namespace trv::console
