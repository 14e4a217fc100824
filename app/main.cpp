#include "app/Program.h"

int main(int argc, char** argv) { return tessik::RunProgram(argc, argv); }
