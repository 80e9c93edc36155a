// The capture console.
#include <clocale>
#include <filesystem>

#include "console/app/ConsoleApp.h"
#include "console/app/ConsoleApplication.h"
#include "console/app/ExitSignals.h"
#include "console/app/InstalledFolders.h"
#include "platform/thread/NamedThread.h"

int main(int argc, char** argv)
{
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        trv::console::UseFoldersBesideProgram(self.parent_path().string());

    {
        trv::console::ConsoleApplication application(argc, argv);
        // Numbers in files and texts are written the same whatever the desktop's language.
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setQuitOnLastWindowClosed(false);

        trv::console::ConsoleApp console;
        trv::console::ExitSignals exitSignals([&console] { console.EndApplication(); });
        if (console.Start())
            console.Run();
        console.Shutdown();
    }
    // The application has waited for the pooled workers its painting used;
    // they finish leaving before the process ends.
    trv::WaitForThreadsNamed("Thread (pooled)", 2000);
    return 0;
}
