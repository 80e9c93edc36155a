#pragma once
#include <functional>
#include <memory>
#include <string>

#include "console/mainform/ConsoleForms.h"

namespace trv {
class ConsoleStatus;
class GuiDispatcher;
class TRVCore;
}  // namespace trv

namespace trv::console {

class EngineAbout;
class EngineCompareResults;
class EngineControls;
class EngineEventLog;
class EngineLinkStatus;
class EnginePreview;
class EngineSettings;
class Prompts;
class ScopedPrompts;
class ScreenSaver;

// What the console is started with; tests replace the outside parts.
struct ConsoleAppOptions {
    // The imaging libraries' self-test: empty when they work, else the text to show.
    std::function<std::string()> checkImaging;
    std::function<std::unique_ptr<ScreenSaver>()> screenSaver;
    // Not owned; none: Qt's boxes and dialogs.
    Prompts* prompts = nullptr;
};

// The console program from its start to its end, without the message loop
// itself, so a test can run it in its own process and drive the windows:
// Start creates the status holder, the engine and the nine forms and starts
// the engine's initialisation; Run runs the loop until the application ends;
// Shutdown closes the device, stops the workers and destroys the forms in
// reverse order, the preview window last and the engine after it.
class ConsoleApp {
public:
    explicit ConsoleApp(ConsoleAppOptions options = {});
    // Shuts down what Start made, if Shutdown has not run.
    ~ConsoleApp();
    ConsoleApp(const ConsoleApp&) = delete;
    ConsoleApp& operator=(const ConsoleApp&) = delete;

    // False when the program must end at once (the imaging libraries failed
    // their test; the box has been shown and nothing else made).
    bool Start();
    // Returns when the application has ended (at once if it already has).
    void Run();
    // Never throws: a worker that cannot pause in time fails only its own
    // step of the shutdown, and one whose step does not return is given up on.
    void Shutdown();

    // Ends the message loop; before it runs, Run returns at once.
    void EndApplication();
    bool Ended() const { return ended_; }

    TRVCore* Core() const { return core_; }
    ConsoleForms& Forms() { return forms_; }
    GuiDispatcher* Gui() const;

private:
    void ShutdownConsole();

    ConsoleAppOptions options_;
    std::unique_ptr<GuiDispatcher> gui_;
    std::unique_ptr<Prompts> ownPrompts_;
    Prompts* prompts_ = nullptr;
    GuiDispatcher* oldGui_ = nullptr;
    std::unique_ptr<ScopedPrompts> scopedPrompts_;
    std::function<void()> oldEnd_;
    ConsoleStatus* status_ = nullptr;
    TRVCore* core_ = nullptr;
    std::unique_ptr<EngineAbout> aboutView_;
    std::unique_ptr<EngineCompareResults> compareView_;
    std::unique_ptr<EngineEventLog> eventLogView_;
    std::unique_ptr<EngineLinkStatus> linkStatusView_;
    std::unique_ptr<EnginePreview> previewView_;
    std::unique_ptr<EngineSettings> settingsView_;
    std::unique_ptr<EngineControls> controlsView_;
    ConsoleForms forms_;
    bool started_ = false;
    bool shutDown_ = false;
    bool ended_ = false;
};

}  // namespace trv::console
