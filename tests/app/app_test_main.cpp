#include "TestMain.h"
#include "app/Application.h"

// The program's own Application: it installs the error box as the reporter,
// so errors from handlers take the same road as in the program.
int main(int argc, char** argv) {
    return tessik::testing::RunTests<tessik::Application>(argc, argv);
}
