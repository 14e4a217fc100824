#include <QApplication>

#include "TestMain.h"

// Widget tests need one QApplication for the whole run.
int main(int argc, char** argv) { return tessik::testing::RunTests<QApplication>(argc, argv); }
