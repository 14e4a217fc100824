#include "Application.h"
#include "FormatSettings.h"
#include "MainForm.h"
#include "NumericEditGroup.h"
#include "Randomize.h"

int main(int argc, char** argv) {
    // Modules' start-up: the generator is seeded once for the whole run; the
    // edit-group registry reference starts empty (it is made on first use).
    tessik::SeedGenerator();

    int exitCode = 0;
    {
        tessik::Application app(argc, argv);
        tessik::LoadFormatSettingsFromLocale();

        tessik::TForm2 form;
        form.show();
        exitCode = app.exec();

        // Modules' shut-down, before the window and the application go.
        tessik::ReleaseGroupRegistry();
    }
    return exitCode;
}
