#include "app/Program.h"

#include "app/Application.h"
#include "platform/FormatSettings.h"
#include "app/MainForm.h"
#include "app/ProgramInfo.h"
#include "numeric_edit/NumericEditGroup.h"
#include "app/Randomize.h"

#include <string_view>

namespace tessik {

int RunProgram(int argc, char** argv, const std::function<void(TForm2&)>& onShown) {
    // Modules' start-up: the generator is seeded once for the whole run; the
    // edit-group registry reference starts empty (it is made on first use).
    SeedGenerator();

    int exitCode = 0;
    {
        Application app(argc, argv);
        SetDesktopIdentity();
        LoadFormatSettingsFromLocale();

        TForm2 form;
        form.show();
        for (int i = 1; i < argc; ++i)
            if (std::string_view(argv[i]) == "--watch") form.btnWatchClick(nullptr);
        if (onShown) onShown(form);
        exitCode = app.exec();

        // Modules' shut-down, before the window and the application go.
        ReleaseGroupRegistry();
    }
    return exitCode;
}

}  // namespace tessik
