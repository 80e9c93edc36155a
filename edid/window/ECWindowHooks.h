#pragma once
#include "edid/api/ECPrompts.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;

// One entry of a file dialog's type list; patterns match either letter case.
struct ECFileFilter {
    std::string description;
    std::vector<std::string> patterns;
};

struct ECFileRequest {
    std::string folder;  // empty: the dialog's default
    std::vector<ECFileFilter> filters;
    int filterIndex = 1;           // counts from 1
    std::string defaultExtension;  // with its dot; added to a name without one
    // Save dialogs: the default extension when the user picks another type.
    std::function<std::string(int filterIndex)> typeChange;
};

struct ECFileChoice {
    std::string path;
    int filterIndex = 1;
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
