#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ipc/NamedMutex.h"

class QObject;
class QWidget;

namespace trv::console {

// Kinds of settings store.
enum : int {
    INITYPE_INIFILE = 1,     // an INI file, written as values change
    INITYPE_MEMINIFILE = 2,  // an INI file, written when the last instance ends
    INITYPE_REGISTRY = 3,    // the user's settings of the program named by the store name
};

// The store every console form uses.
constexpr const char* kConsoleStoreName = "Software\\Marovek\\TRV_Console";
constexpr const char* kProgramSection = "_ProgramConfig_";

struct AutoconfigEntry {
    QObject* component = nullptr;
    int tag = 0;
    int classIndex = -1;  // -1: kept in the list, never saved or loaded
};

// Remembers the tagged controls of one form under a section named after the
// form, and gives the program named values in "_ProgramConfig_". Every
// instance in the process shares one store; saves and loads of control state
// are serialised, across processes too, by a named mutex. GUI thread only.
class Autoconfig {
public:
    // Throws with "Failed to create synchronization object for Autoconfig" or
    // "Unknown IniType"; nothing is left held then.
    Autoconfig(QWidget* form, bool autoLoadSave, int lowTag, int highTag, const std::string& storeName, int storeType);
    // The store as every console form makes it: the console's registry
    // settings, tags 1 to 1000, loaded now and saved when it goes.
    static std::unique_ptr<Autoconfig> ForForm(QWidget* form);
    // Saves every entry when autoLoadSave is set, then gives up this
    // instance's share of the store.
    ~Autoconfig();
    Autoconfig(const Autoconfig&) = delete;
    Autoconfig& operator=(const Autoconfig&) = delete;

    void SaveAll();
    void LoadAll(bool fireEvents);
    // For a header that rebuilds its sections at run time.
    void SaveHeaderControl(QObject* header);
    void LoadHeaderControl(QObject* header, bool fireEvents);

    // Program-wide values; a missing or unreadable value gives the default.
    static void WriteProgramInteger(const std::string& key, int value);
    static int ReadProgramInteger(const std::string& key, int defaultValue);
    static void WriteProgramString(const std::string& key, const std::string& value);
    static std::string ReadProgramString(const std::string& key, const std::string& defaultValue);

    void Lock();
    void Unlock();
    // True while a load runs; handlers read it to ignore what a load sets off.
    bool Loading() const { return loading_; }

    const std::vector<AutoconfigEntry>& Entries() const { return entries_; }
    const std::string& Section() const { return section_; }

    static std::string KeyName(const QObject* component, const std::string& property);
    // The position of the component's exact class in the list of kept
    // classes; 0 for the form itself, -1 for anything else.
    static int ClassIndex(const QObject* component, const QObject* root);
    // The root and everything it owns, breadth first, tagged in the range and
    // sorted by Tag.
    std::vector<AutoconfigEntry> CollectComponents(QObject* root) const;

    static int InstanceCount();
    // The named mutex's name for this program.
    static std::string MutexName();

private:
    void SaveEntries(const std::vector<AutoconfigEntry>& entries);
    void LoadEntries(const std::vector<AutoconfigEntry>& entries, bool fireEvents);
    void SaveComponent(const AutoconfigEntry& entry);
    void LoadComponent(const AutoconfigEntry& entry, bool fireEvents);
    void SaveForm(QWidget* form);
    void LoadForm(QWidget* form, bool fireEvents);
    void ReleaseShare() noexcept;

    QWidget* form_;
    std::string section_;
    int lowTag_;
    int highTag_;
    bool autoLoadSave_;
    bool loading_ = false;
    ipc::NamedMutex mutex_;
    std::vector<AutoconfigEntry> entries_;
};

}  // namespace trv::console
