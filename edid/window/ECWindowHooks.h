#pragma once
#include "edid/api/ECPrompts.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;

// One entry of a file dialog's type list; patterns match either letter case.
struct ECFileFilter {
    std::string Description;
    std::vector<std::string> Patterns;
};

struct ECFileRequest {
    std::string Folder;  // empty: the dialog's default
    std::vector<ECFileFilter> Filters;
    int FilterIndex = 1;           // counts from 1
    std::string DefaultExtension;  // with its dot; added to a name without one
    // Save dialogs: the default extension when the user picks another type.
    std::function<std::string(int filterIndex)> TypeChange;
};

struct ECFileChoice {
    std::string Path;
    int FilterIndex = 1;
};

// Everything the codec window asks the user: boxes, file dialogs and modal
// forms. The Qt hooks show real ones; tests install scripted hooks.
class ECWindowHooks : public ECPrompts {
public:
    virtual std::optional<ECFileChoice> ChooseOpenFile(const ECFileRequest& request) = 0;
    virtual std::optional<ECFileChoice> ChooseSaveFile(const ECFileRequest& request) = 0;
    // Shows the dialog modally; returns its result code.
    virtual int ShowModal(QDialog& dialog) = 0;

protected:
    ~ECWindowHooks() = default;
};

// The process's hooks (the Qt ones unless replaced); returns the previous
// replacement. The caller keeps ownership.
ECWindowHooks* ECSetWindowHooks(ECWindowHooks* hooks);
ECWindowHooks& ECCurrentWindowHooks();

// A name without an extension gets the default one, as a file dialog adds it.
std::string ECWithDefaultExtension(const std::string& path, const std::string& extension);

// Installs the Qt codec window as the one EC_Create with bit 31 makes.
void ECRegisterQtWindow();
